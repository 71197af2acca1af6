// A host's editions printed by the program to its PDF printer: a Code 128
// field after a text goes whole to the next line, or stays on that text's
// line when it fits, whatever signs its value holds (a '-', a '/', a '.',
// blanks); its symbol scans, and exec_ok reads "INCOMPLET" only when the
// symbol cannot print whole.

#include "HoteSupport.h"
#include "platform/barcode/BarcodeFonts.h"
#include "tests/edition/EditionSupport.h"

#include <gtest/gtest.h>

using namespace hotetest;

namespace {

// A model of one frame `largeur` twips wide: `avant`, then the field
// CodeClient coded "code128auto" in the Code 128 font at `taille` points.
void modele(const QString& chemin, const QString& avant, int taille, int largeur)
{
    edtest::Modele m;
    const int c = m.cadre(1, 1440, 1440, largeur, 4000, avant);
    ClaChamp* champ = m.champ(c, QStringLiteral("CodeClient"));
    champ->setCodage(QStringLiteral("code128auto"));
    TXTextControl* t = m.tx(c);
    t->setProgramEditing(true);
    t->setFieldCurrent(champ->TxFieldIndex());
    t->setSelStart(t->FieldStart() - 1);
    t->setSelLength(t->FieldEnd() - t->FieldStart() + 1);
    t->setFontName(QString::fromLatin1(barcode::PoliceCode128));
    t->setFontSize(taille);
    t->setSelLength(0);
    t->setFieldCurrent(0);
    t->setProgramEditing(false);
    m.sauver(chemin);
}

// What zbarimg reads on the first page of a PDF drawn at 300 dots per inch,
// one "type:text" a symbol.
QString lu(const QString& pdf, const QString& dossier)
{
    const QString base = dossier + QStringLiteral("/page");
    QFile::remove(base + QStringLiteral(".png"));
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-png"),
                                         QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                         QStringLiteral("1"), QStringLiteral("-singlefile"), pdf, base});
    if (!p.waitForFinished(testsupport::kGarde))
        return QStringLiteral("(pdftoppm)");
    p.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), base + QStringLiteral(".png")});
    if (!p.waitForFinished(testsupport::kGarde))
        return QStringLiteral("(zbarimg)");
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed();
}

// The archived log of the edition of that spool name.
QString journalEdition(const Programme& prog, const QString& spool)
{
    QString t;
    const QDir d(prog.dossier("journaux"));
    for (const QString& n : d.entryList({spool + ".*.log*"}, QDir::Files)) {
        QFile f(d.filePath(n));
        if (f.open(QIODevice::ReadOnly))
            t += QString::fromUtf8(f.readAll());
    }
    return t;
}

} // namespace

TEST(HoteCodeBarre, ACode128ValuePrintsWholeWhateverSignsItHolds)
{
    PROGRAMME_REQUIS();
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        GTEST_SKIP() << "pdftoppm or zbarimg is not installed";
    Programme prog;
    // In a 7 cm frame (3969 twips) a 12-point symbol of most of these values
    // does not fit the rest of the line after "Code client : " but fits a
    // line of its own ("A/12" fits after the text).
    modele(prog.dossier("modeles") + "/Client.dbn", QStringLiteral("Code client : "), 12, 3969);
    // In an 8.7 cm frame the bars of a 14-point "Dupont-Jean" fit after the
    // text, but not its margin after the stop character.
    modele(prog.dossier("modeles") + "/Destinataire.dbn", QStringLiteral("Destinataire du colis : "), 14, 4950);
    // At 24 points no line of a 7 cm frame holds it.
    modele(prog.dossier("modeles") + "/Large.dbn", QStringLiteral("Client : "), 24, 3969);
    struct Cas {
        const char* modele;
        const char* valeur;
        bool entier;
    };
    const Cas cas[] = {
        {"Client", "DUPONTFILS42", true},   {"Client", "DUPONT FILS 42", true}, {"Client", "DUPONT-FILS-42", true},
        {"Client", "DUPONT/FILS/42", true}, {"Client", "DUPONT.FILS.42", true}, {"Client", "REF-2024-001", true},
        {"Client", "A/12", true},           {"Destinataire", "Dupont-Jean", true}, {"Destinataire", "Dupont/Jean", true},
        {"Large", "DUPONT-FILS-42", false},
    };
    HoteTcp h;
    ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
    int n = 0;
    for (const Cas& c : cas) {
        const QString valeur = QString::fromLatin1(c.valeur);
        SCOPED_TRACE(qPrintable(QLatin1String(c.modele) + QLatin1Char(' ') + valeur));
        const QString spool = QStringLiteral("code128-%1").arg(++n);
        ASSERT_TRUE(h.ordres({"SETDEVICE(PDF)", QStringLiteral("STARTPRINT(%1,,x,3)").arg(QLatin1String(c.modele)),
                              "SETSPOOLNAME(" + spool + ")", "NEWHEADER(H1)", "SETFIELD(CodeClient,0," + valeur + ")",
                              "ENDPRINT"}));
        const QString statut = h.envoyer("GETVAR exec_ok");
        const QString pdf = prog.dossier("editions") + "/" + spool + ".pdf";
        ASSERT_TRUE(QFile::exists(pdf)) << journal(prog).toStdString();
        // For pictures: the printed page.
        if (const QString d = qEnvironmentVariable("BRIVALIN_CAPTURES"); !d.isEmpty() && QDir().mkpath(d))
            QFile::copy(pdf, d + "/" + spool + ".pdf");
        const QString j = journalEdition(prog, spool);
        const bool signale = j.contains(QStringLiteral("ANOMALIE code-barres plus large que la ligne de son cadre : "
                                                       "champ CodeClient, Cadre 1"));
        if (c.entier) {
            EXPECT_EQ(lu(pdf, prog.dir.path()), "CODE-128:" + valeur);
            EXPECT_EQ(statut, QStringLiteral("OK"));
            EXPECT_FALSE(signale) << j.toStdString();
        } else {
            EXPECT_EQ(statut, QStringLiteral("INCOMPLET"));
            EXPECT_TRUE(signale) << j.toStdString();
        }
    }
}

// On a system whose fonts lack the word joiner (U+2060) that keeps a Code
// 128 symbol whole on its line, the Liberation and URW fonts alone, without
// DejaVu, the symbol prints the same and scans, whether it goes whole to the
// next line or stays on the text's line.
TEST(HoteCodeBarre, ACode128ValuePrintsWholeWithFontsThatLackTheWordJoiner)
{
    PROGRAMME_REQUIS();
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        GTEST_SKIP() << "pdftoppm or zbarimg is not installed";
    const QStringList dossiers = {QStringLiteral("/usr/share/fonts/truetype/liberation2"),
                                  QStringLiteral("/usr/share/fonts/opentype/urw-base35")};
    for (const QString& d : dossiers)
        if (!QFileInfo(d).isDir())
            GTEST_SKIP() << d.toStdString() << " is missing (fonts-liberation2 and fonts-urw-base35, scripts/setup)";
    QTemporaryDir polices(testsupport::tempRoot() + "/polices-XXXXXX");
    ASSERT_TRUE(polices.isValid());
    const QString conf = polices.path() + "/fonts.conf";
    {
        QFile f(conf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QString t = "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n<fontconfig>\n";
        for (const QString& d : dossiers)
            t += "  <dir>" + d + "</dir>\n";
        // The system's rules (its aliases: sans-serif, Arial...) without its folders.
        t += "  <cachedir>" + polices.path() + "/cache</cachedir>\n"
             "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n</fontconfig>\n";
        f.write(t.toUtf8());
    }
    // None of those fonts has the joiner (else this would show nothing).
    if (const QString fcList = QStandardPaths::findExecutable(QStringLiteral("fc-list")); !fcList.isEmpty()) {
        QProcess fc;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("FONTCONFIG_FILE", conf);
        fc.setProcessEnvironment(env);
        fc.start(fcList, {QStringLiteral(":charset=2060"), QStringLiteral("file")});
        ASSERT_TRUE(fc.waitForFinished(testsupport::kGarde));
        ASSERT_EQ(QString::fromUtf8(fc.readAllStandardOutput()).trimmed(), QString());
        fc.start(fcList, {QStringLiteral(":"), QStringLiteral("family")});
        ASSERT_TRUE(fc.waitForFinished(testsupport::kGarde));
        const QString familles = QString::fromUtf8(fc.readAllStandardOutput());
        ASSERT_TRUE(familles.contains("Liberation Sans")) << familles.toStdString();
        ASSERT_FALSE(familles.contains("DejaVu")) << familles.toStdString();
    }
    Programme prog(10, {}, [&conf](QSettings&, QProcessEnvironment& env) { env.insert("FONTCONFIG_FILE", conf); });
    modele(prog.dossier("modeles") + "/Client.dbn", QStringLiteral("Code client : "), 12, 3969);
    // For pictures: the model, to show on screen.
    if (const QString d = qEnvironmentVariable("BRIVALIN_CAPTURES"); !d.isEmpty() && QDir().mkpath(d))
        QFile::copy(prog.dossier("modeles") + "/Client.dbn", d + "/Client.dbn");
    HoteTcp h;
    ASSERT_TRUE(h.connecter(prog.port)) << journal(prog).toStdString();
    int n = 0;
    for (const char* v : {"DUPONT-FILS-42", "REF/2024.001", "A/12"}) {
        const QString valeur = QString::fromLatin1(v);
        SCOPED_TRACE(v);
        const QString spool = QStringLiteral("sans-joint-%1").arg(++n);
        ASSERT_TRUE(h.ordres({"SETDEVICE(PDF)", "STARTPRINT(Client,,x,3)", "SETSPOOLNAME(" + spool + ")",
                              "NEWHEADER(H1)", "SETFIELD(CodeClient,0," + valeur + ")", "ENDPRINT"}));
        EXPECT_EQ(h.envoyer("GETVAR exec_ok"), QStringLiteral("OK"));
        const QString pdf = prog.dossier("editions") + "/" + spool + ".pdf";
        ASSERT_TRUE(QFile::exists(pdf)) << journal(prog).toStdString();
        if (const QString d = qEnvironmentVariable("BRIVALIN_CAPTURES"); !d.isEmpty() && QDir().mkpath(d))
            QFile::copy(pdf, d + "/" + spool + ".pdf");
        EXPECT_EQ(lu(pdf, prog.dir.path()), "CODE-128:" + valeur);
    }
}
