// A field coded "codeDataMatrix" prints, through a whole edition driven by
// orders, a symbol that a reader (dmtxread) decodes on the printed page,
// wherever the field stands on its line: at its start, after a text, after
// a tab, in a centred paragraph.

#include "PiloteSupport.h"

#include "platform/barcode/BarcodeFonts.h"
#include "shell/frmMain.h"
#include "tests/edition/EditionSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QStandardPaths>

using namespace pilotetest;

namespace {

class CodeBarre : public PiloteTest
{
protected:
    void SetUp() override
    {
        PiloteTest::SetUp();
        main = std::make_unique<frmMain>();
        main->resize(1000, 800);
        main->show();
    }
    void TearDown() override
    {
        for (QMdiSubWindow* w : main->mdiArea()->subWindowList())
            delete w;
        main.reset();
        PiloteTest::TearDown();
    }
    // A model of one frame: the text before the field, the field in the
    // Data Matrix font at a size in points, the paragraph's alignment (0
    // left, 2 centre).
    void modele(const QString& nom, const QString& avant, int taille, int alignement,
                const char* codage = "codeDataMatrix", int largeur = 9000)
    {
        edtest::Modele m;
        const int c = m.cadre(1, 1440, 1440, largeur, 6000, avant);
        ClaChamp* champ = m.champ(c, QStringLiteral("CodeClient"));
        const bool matrice = QLatin1String(codage) == QLatin1String("codeDataMatrix");
        champ->setCodage(QString::fromLatin1(codage));
        TXTextControl* t = m.tx(c);
        t->setProgramEditing(true);
        t->setFieldCurrent(champ->TxFieldIndex());
        t->setSelStart(t->FieldStart() - 1);
        t->setSelLength(t->FieldEnd() - t->FieldStart() + 1);
        t->setFontName(QString::fromLatin1(matrice ? barcode::PoliceDataMatrix : barcode::PoliceCode128));
        t->setFontSize(taille);
        t->setSelStart(0);
        t->setSelLength(t->TextLength());
        t->setAlignment(alignement);
        t->setSelLength(0);
        t->setFieldCurrent(0);
        t->setProgramEditing(false);
        m.sauver(g_Racine_Documents + QLatin1Char('/') + nom + QStringLiteral(".dbn"));
    }
    // The first page of a PDF as a picture at 300 dots per inch.
    QImage page(const QString& pdf)
    {
        const QString base = root->path() + QStringLiteral("/page");
        QFile::remove(base + QStringLiteral(".png"));
        QProcess p;
        p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                             QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                             QStringLiteral("1"), QStringLiteral("-singlefile"), pdf, base});
        EXPECT_TRUE(p.waitForFinished(testsupport::kGarde));
        return QImage(base + QStringLiteral(".png"));
    }
    // What dmtxread reads in a picture.
    QString lire(const QImage& img)
    {
        const QString chemin = root->path() + QStringLiteral("/lu.png");
        EXPECT_TRUE(img.save(chemin));
        QProcess p;
        p.start(QStringLiteral("dmtxread"), {QStringLiteral("-m"), QStringLiteral("20000"), QStringLiteral("-N"),
                                             QStringLiteral("1"), chemin});
        EXPECT_TRUE(p.waitForFinished(testsupport::kGarde));
        return QString::fromLatin1(p.readAllStandardOutput());
    }
    // What zbarimg reads in a picture, one "type:text" a symbol.
    QString lireLineaire(const QImage& img)
    {
        const QString chemin = root->path() + QStringLiteral("/lu.png");
        EXPECT_TRUE(img.save(chemin));
        QProcess p;
        p.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), chemin});
        EXPECT_TRUE(p.waitForFinished(testsupport::kGarde));
        return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
    }
    std::unique_ptr<frmMain> main;
};

} // namespace

TEST_F(CodeBarre, ADataMatrixFieldPrintsReadableWhereverItStandsOnItsLine)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("dmtxread")).isEmpty())
        GTEST_SKIP() << "pdftoppm or dmtxread is not installed";
    ASSERT_TRUE(barcode::registerBarcodeFonts());
    testsupport::MsgBoxRecorder boxes;
    struct Cas { const char* nom; QString avant; int taille; int alignement; QString valeur; };
    const Cas cas[] = {
        {"Debut", QString(), 12, 0, QStringLiteral("CLI-2026-0042")},
        {"Apres", QStringLiteral("Code : "), 12, 0, QStringLiteral("CLI-2026-0042")},
        {"Tabulation", QStringLiteral("Code client :\t"), 12, 0, QStringLiteral("Client 7 / commande 2026-118")},
        {"Centre", QStringLiteral("Référence : "), 12, 2, QStringLiteral("REF-000123-B")},
        {"Deuxieme", QStringLiteral("Facture 2026-0042\nCode : "), 12, 0, QStringLiteral("CLI-9")},
        // smaller than the 10-point text before it, and at sizes the
        // screen's whole pixels do not measure exactly
        {"Apres9", QStringLiteral("Code : "), 9, 0, QStringLiteral("CLI-2026-0042")},
        {"Debut11", QString(), 11, 0, QStringLiteral("CLI-2026-0042")},
        {"Apres11", QStringLiteral("Code : "), 11, 0, QStringLiteral("CLI-2026-0042")},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const QString nom = QString::fromLatin1(c.nom);
        modele(nom, c.avant, c.taille, c.alignement);
        ordres({QStringLiteral("SETDEVICE(PDF)"), QStringLiteral("STARTPRINT(%1,,x,3)").arg(nom),
                QStringLiteral("SETSPOOLNAME(%1)").arg(nom), QStringLiteral("NEWHEADER(H1)"),
                QStringLiteral("SETFIELD(CodeClient,0,%1)").arg(c.valeur), QStringLiteral("ENDPRINT")});
        const QString pdf = g_Racine_Editions + QLatin1Char('/') + nom + QStringLiteral(".pdf");
        ASSERT_TRUE(QFile::exists(pdf)) << lignes().join(u'\n').toStdString();
        const QImage img = page(pdf);
        ASSERT_FALSE(img.isNull());
        EXPECT_EQ(lire(img), c.valeur);
    }
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// A Code 128 field's text is never broken across lines: the symbol of a
// value with blanks prints whole on the line after the text before it and
// scans. A symbol wider than its frame cannot scan: the host reads
// "INCOMPLET", not "OK", and the log names the field.
TEST_F(CodeBarre, ACode128SymbolPrintsWholeOrTheHostIsTold)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        GTEST_SKIP() << "pdftoppm or zbarimg is not installed";
    ASSERT_TRUE(barcode::registerBarcodeFonts());
    testsupport::MsgBoxRecorder boxes;
    g_Journal = 1;
    // 8.8 cm frames: 4990 twips.
    struct Cas { const char* nom; QString avant; int taille; int largeur; QString valeur; bool entier; };
    // At 14 points the symbol of "Dupont Jean Pierre" fits the frame but not
    // the rest of a line after "Client : "; at 24 points it fits no line.
    const Cas cas[] = {
        {"Seul", QString(), 14, 4990, QStringLiteral("Dupont Jean Pierre"), true},
        {"ApresTexte", QStringLiteral("Client : "), 14, 4990, QStringLiteral("Dupont Jean Pierre"), true},
        {"SansBlanc", QStringLiteral("Client : "), 14, 4990, QStringLiteral("DupontXJean"), true},
        {"TropLarge", QString(), 24, 4990, QStringLiteral("Dupont Jean Pierre"), false},
        {"TropLargeApresTexte", QStringLiteral("Client : "), 24, 4990, QStringLiteral("Dupont Jean Pierre"), false},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const QString nom = QString::fromLatin1(c.nom);
        modele(nom, c.avant, c.taille, 0, "code128auto", c.largeur);
        lignes().clear();
        ordres({QStringLiteral("SETDEVICE(PDF)"), QStringLiteral("STARTPRINT(%1,,x,3)").arg(nom),
                QStringLiteral("SETSPOOLNAME(%1)").arg(nom), QStringLiteral("NEWHEADER(H1)"),
                QStringLiteral("SETFIELD(CodeClient,0,%1)").arg(c.valeur), QStringLiteral("ENDPRINT")});
        const QString pdf = g_Racine_Editions + QLatin1Char('/') + nom + QStringLiteral(".pdf");
        ASSERT_TRUE(QFile::exists(pdf)) << lignes().join(u'\n').toStdString();
        const QString journal = lignes().join(u'\n');
        const bool signale = journal.contains(QStringLiteral("CodeClient"))
                             && journal.contains(QStringLiteral("code-barres"));
        // For pictures: the model and its printed page.
        if (const QString d = qEnvironmentVariable("BRIVALIN_CAPTURES"); !d.isEmpty() && QDir().mkpath(d)) {
            QFile::copy(g_Racine_Documents + QLatin1Char('/') + nom + QStringLiteral(".dbn"),
                        d + QStringLiteral("/code128-") + nom + QStringLiteral(".dbn"));
            page(pdf).save(d + QStringLiteral("/code128-") + nom + QStringLiteral(".png"));
        }
        if (c.entier) {
            const QImage img = page(pdf);
            ASSERT_FALSE(img.isNull());
            EXPECT_EQ(lireLineaire(img), QStringLiteral("CODE-128:") + c.valeur);
            EXPECT_EQ(panneau->execOk(), QStringLiteral("OK"));
            EXPECT_FALSE(signale) << journal.toStdString();
        } else {
            EXPECT_EQ(panneau->execOk(), QStringLiteral("INCOMPLET"));
            EXPECT_TRUE(signale) << journal.toStdString();
        }
    }
    EXPECT_TRUE(boxes.boxes.isEmpty());
}
