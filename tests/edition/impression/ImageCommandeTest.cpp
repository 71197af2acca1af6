// Image fields placed in their frame while it prints and taken out again;
// command sheets run instead of printed, their values kept inside arguments.

#include "document/ClaCadre.h"
#include "document/ClaChamp.h"
#include "document/ClaPage.h"
#include "document/ColCadres.h"
#include "platform/richtext/TXContentBlock.h"
#include "platform/AppError.h"
#include "rules/ClaExpr.h"
#include "services/ModJournal.h"
#include "tests/common/InChild.h"
#include "tests/edition/impression/ImpressionSupport.h"

#include <QImage>
#include <QTextDocument>
#include <QtEndian>
#include <QTextStream>
#include <sys/stat.h>

using namespace imptest;

namespace {

QStringList g_lignes;
void capter(const QString& line) { g_lignes << line; }

class ImageCommande : public FenetresImprimees
{
protected:
    void SetUp() override
    {
        FenetresImprimees::SetUp();
        g_lignes.clear();
        fa_App_Enregistrer_trace(capter);
        g_Trace_console = 1;
    }
    void TearDown() override
    {
        g_Trace_console = 0;
        fa_App_Enregistrer_trace(nullptr);
        FenetresImprimees::TearDown();
    }
    frmDoc* modele()
    {
        frmDoc* w = nouveau();
        w->fa_Doc_Zoomer_document(QStringLiteral("100"));
        return w;
    }
    // The field of a frame made with ajouterCadre(..., true).
    static ClaChamp* champ(frmDoc* w, int idx) { return w->x_Doc->Cadres().Item(idx)->Champs.Item(1); }
    // Writes a value into the frame's field as the filling does.
    static void valeur(frmDoc* w, int idx, const QString& v)
    {
        TXTextControl* tx = w->TX_Cadre[idx];
        tx->setProgramEditing(true);
        tx->setFieldCurrent(champ(w, idx)->TxFieldIndex());
        tx->setFieldText(v);
        tx->setProgramEditing(false);
    }
    static QStringList images(int page)
    {
        QStringList out;
        for (const QString& l : JobPropre::apercu()->vp->Page(page)->describe())
            if (l.startsWith(QLatin1String("image ")))
                out << l;
        return out;
    }
    QString fichier(const QString& nom) { return dir("fichiers") + QLatin1Char('/') + nom; }
    // A bitmap of that many pixels at 96 per inch, written under the name.
    QString bitmap(const QString& nom, int largeur = 200, int hauteur = 100)
    {
        QImage bmp(largeur, hauteur, QImage::Format_RGB32);
        bmp.fill(Qt::red);
        bmp.setDotsPerMeterX(3780);
        bmp.setDotsPerMeterY(3780);
        const QString chemin = fichier(nom);
        EXPECT_TRUE(bmp.save(chemin, "BMP"));
        return chemin;
    }
    // An image field at the end of frame idx's text, labelled "[label]" and
    // bound to a fixed picture path.
    static ClaExpr* champImage(frmDoc* w, int idx, const QString& label, const QString& chemin)
    {
        TXTextControl* tx = w->TX_Cadre[idx];
        tx->setProgramEditing(true);
        tx->setFieldCurrent(0);
        tx->setSelStart(tx->TextLength());
        const int n = tx->FieldInsert(QStringLiteral("[") + label + QStringLiteral("]"));
        tx->setFieldCurrent(0);
        tx->setProgramEditing(false);
        ClaCadre* F = w->x_Doc->Cadres().Item(idx);
        ClaChamp* c = F->Champs.Add(int16_t(n), QStringLiteral("Image"));
        c->setLabel(label);
        c->setDataType(QStringLiteral("I"));
        ClaExpr* e = F->Exprs.Add(c->Key());
        e->setDataType(QStringLiteral("I"));
        e->setParamExpr(chemin);
        if (w->x_Doc->Catalogue().isEmpty())
            w->x_Doc->setCatalogue(QStringLiteral("Essai"));
        return e;
    }
    void sauver(frmDoc* w, const QString& nom)
    {
        w->x_Doc->FilePath = g_Racine_Documents + QLatin1Char('/') + nom + QStringLiteral(".dbn");
        w->x_Doc->FileName = nom;
        w->fm_Ecrire_document();
        ASSERT_TRUE(QFile::exists(w->x_Doc->FilePath));
    }
    // Saves the model "Cmd": a sheet with a field, a command sheet that adds
    // a line to the returned file each time it runs, a last sheet with a field.
    QString modeleCommande()
    {
        const QString trace = fichier(QStringLiteral("runs.txt"));
        const QString script = fichier(QStringLiteral("compte.sh"));
        QFile f(script);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("echo run >> \"$1\"\n");
        f.close();
        frmDoc* w = modele();
        w->fm_Ajouter_feuille(false);
        w->fm_Ajouter_feuille(false);
        ajouterCadre(w, 1, 1000, 1000, 4000, 500, QStringLiteral("Avant "), true);
        ajouterCadre(w, 2, 1000, 1000, 8000, 500, QStringLiteral("/bin/sh \"%1\" %2").arg(script, trace));
        ajouterCadre(w, 3, 1000, 1000, 4000, 500, QStringLiteral("Après "), true);
        w->x_Doc->Pages().Item(2)->setIsCmd(true);
        sauver(w, QStringLiteral("Cmd"));
        fermer(w);
        return trace;
    }
    // The pictures of a frame's control.
    static int nbImages(const TXTextControl* tx)
    {
        int n = 0;
        for (int id = tx->ObjectNext(0); id > 0; id = tx->ObjectNext(id))
            ++n;
        return n;
    }
    // The content block with the picture counter an older save left.
    static QByteArray avecCompteur(const QByteArray& block, qint32 compteur)
    {
        QTextDocument doc;
        txblock::Properties p;
        EXPECT_EQ(txblock::decode(block, doc, p, false), txblock::Status::Ok);
        p.nextObject = compteur;
        return txblock::encode(doc, p);
    }
    // Whether a sheet of the preview window shows a text.
    static bool montre(int page, const QString& texte)
    {
        for (const QString& l : JobPropre::apercu()->vp->Page(page)->describe())
            if (l.startsWith(QLatin1String("text ")) && l.contains(texte))
                return true;
        return false;
    }
    testsupport::MsgBoxRecorder boxes;
};

} // namespace

TEST_F(ImageCommande, ImageFieldIsPlacedScaledAndRemovedAfterPrinting)
{
    // 200 x 100 pixels at 96 per inch: 3000 x 1500 twips, twice the frame.
    QImage bmp(200, 100, QImage::Format_RGB32);
    bmp.fill(Qt::red);
    bmp.setDotsPerMeterX(3780);
    bmp.setDotsPerMeterY(3780);
    const QString chemin = fichier(QStringLiteral("logo.BMP"));
    ASSERT_TRUE(bmp.save(chemin, "BMP"));

    frmDoc* w = modele();
    const int idx = ajouterCadre(w, 1, 1000, 1000, 1500, 750, QString(), true);
    ClaCadre* F = w->x_Doc->Cadres().Item(idx);
    ClaChamp* c = champ(w, idx);
    c->setDataType(QStringLiteral("I"));
    ClaExpr* e = F->Exprs.Add(c->Key());
    ASSERT_NE(e, nullptr);
    e->setDataType(QStringLiteral("I"));
    c->setCondExpr(chemin);
    TXTextControl* tx = w->TX_Cadre[idx];
    const QString avant = tx->Text();

    for (int fois = 1; fois <= 2; ++fois) {
        w->mnu_Apercu_Click();
        const QStringList im = images(1);
        ASSERT_EQ(im.size(), 1) << fois;
        const QStringList v = im.first().split(u' ');
        EXPECT_NEAR(v.value(3).toInt(), 1470, 2);   // 49 %
        EXPECT_NEAR(v.value(4).toInt(), 735, 2);
        EXPECT_EQ(tx->ObjectNext(0), 0);
        EXPECT_EQ(e->ObjectIndex(), 0);
        EXPECT_EQ(tx->Text(), avant);
        EXPECT_EQ(e->FinalExpr(), chemin);
    }

    // Hidden by its conditions: no picture.
    c->setCondSelect(false);
    w->mnu_Apercu_Click();
    EXPECT_TRUE(images(1).isEmpty());

    // A missing file stops the sheet with its message: the frame is not printed.
    c->setCondSelect(true);
    c->setCondExpr(fichier(QStringLiteral("absent.bmp")));
    w->mnu_Apercu_Click();
    EXPECT_TRUE(images(1).isEmpty());
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Fonction : fm_Imprimer_Page_Statique"));
    EXPECT_TRUE(boxes.boxes[0].prompt.contains(QStringLiteral("absent.bmp"))) << qPrintable(boxes.boxes[0].prompt);
    EXPECT_FALSE(montre(1, QStringLiteral("Client")));
    EXPECT_EQ(tx->Text(), avant);
}

// A picture file is read once for the window's editions, and read again
// when the host writes another picture under the same name: the sheet then
// shows the new picture at the new picture's size.
TEST_F(ImageCommande, PictureFileReadOnceAndAgainWhenItChanges)
{
    const QString chemin = fichier(QStringLiteral("photo.bmp"));
    auto ecrire = [&](int largeur, int hauteur) {
        QImage bmp(largeur, hauteur, QImage::Format_RGB32);
        bmp.fill(Qt::blue);
        bmp.setDotsPerMeterX(3780);
        bmp.setDotsPerMeterY(3780);
        return bmp.save(chemin, "BMP");
    };
    ASSERT_TRUE(ecrire(200, 100));   // 3000 x 1500 twips: 49 % of it fits the frame

    frmDoc* w = modele();
    const int idx = ajouterCadre(w, 1, 1000, 1000, 1500, 750, QString(), true);
    ClaCadre* F = w->x_Doc->Cadres().Item(idx);
    ClaChamp* c = champ(w, idx);
    c->setDataType(QStringLiteral("I"));
    F->Exprs.Add(c->Key())->setDataType(QStringLiteral("I"));
    c->setCondExpr(chemin);
    auto taille = [&] {
        const QStringList im = images(1);
        if (im.size() != 1)
            return QSize();
        const QStringList v = im.first().split(u' ');
        return QSize(v.value(3).toInt(), v.value(4).toInt());
    };

    for (int fois = 0; fois < 3; ++fois) {
        w->mnu_Apercu_Click();
        EXPECT_NEAR(taille().width(), 1470, 2) << fois;
    }
    EXPECT_EQ(w->x_Images.lectures(), 1);

    // 100 x 40 pixels: 1500 x 600 twips, printed at 99 %.
    ASSERT_TRUE(ecrire(100, 40));
    w->mnu_Apercu_Click();
    EXPECT_NEAR(taille().width(), 1485, 2);
    EXPECT_NEAR(taille().height(), 594, 15);   // within a pixel of the screen
    EXPECT_EQ(w->x_Images.lectures(), 2);
    EXPECT_TRUE(g_lignes.filter(QStringLiteral("Image non imprimée")).isEmpty());
}

TEST_F(ImageCommande, PictureScaleAndSize)
{
    struct Cas { int fh, fw, ph, pw, s; };
    const Cas cas[] = {
        {1000, 1000, 500, 500, 99},     // fits: 99 %
        {750, 1500, 1500, 3000, 49},    // twice as small: 49 %
        {1000, 2000, 4000, 2000, 24},   // the height decides
        {1000, 1000, 0, 0, 99},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(frmDoc::fm_Calculer_echelle_image(c.fh, c.fw, c.ph, c.pw), c.s) << c.ph;
    frmDoc* w = modele();
    QImage img(96, 48, QImage::Format_RGB32);
    int32_t lw = 0, lh = 0;
    w->GetStdScaleSize(img, lw, lh, 1);
    EXPECT_EQ(lw, 1440);
    EXPECT_EQ(lh, 720);
    w->GetStdScaleSize(img, lw, lh, 7);
    EXPECT_EQ(lw, 3);
    try {
        w->GetStdScaleSize(img, lw, lh, 8);
        ADD_FAILURE();
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), 2);
        EXPECT_EQ(e.description(), QStringLiteral("Echelle incorrecte"));
    }
    EXPECT_FALSE(frmDoc::fm_Fichier_image_existe(QString()));
    EXPECT_FALSE(frmDoc::fm_Fichier_image_existe(dir("fichiers")));
}

TEST_F(ImageCommande, CommandSheetRunsBetweenTwoJobsWithValuesInsideArguments)
{
    const QString script = fichier(QStringLiteral("args.sh"));
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("out=\"$1\"; shift; printf '%s\\n' \"$@\" > \"$out\"\n");
    }
    const QString sortie = fichier(QStringLiteral("args.txt"));

    frmDoc* w = modele();
    w->fm_Ajouter_feuille(false);
    w->fm_Ajouter_feuille(false);
    ajouterCadre(w, 1, 1000, 1000, 4000, 500, QStringLiteral("Avant"));
    const int cmd = ajouterCadre(w, 2, 1000, 1000, 8000, 500,
                                 QStringLiteral("/bin/sh \"%1\" %2 fixe ").arg(script, sortie), true);
    ajouterCadre(w, 3, 1000, 1000, 4000, 500, QStringLiteral("Après"));
    w->x_Doc->Pages().Item(2)->setIsCmd(true);
    valeur(w, cmd, QStringLiteral("a b;c >d \"e\" $(rm x)"));

    // In a model the command sheet neither prints nor runs.
    w->mnu_Apercu_Click();
    EXPECT_EQ(job->apercu()->vp->PageCount(), 2);
    EXPECT_FALSE(QFile::exists(sortie));

    // In an edition it ends the job (printed directly), runs, then a new job follows.
    w->x_Doc->setEdition(2);
    w->fm_Imprimer_document(true, false);
    QFile f(sortie);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              QStringLiteral("fixe\na b;c >d \"e\" $(rm x)\n"));
    const QString pdf = job->pdf(w->x_Doc->FileName);
    EXPECT_EQ(pagesPdf(pdf), 1);
    EXPECT_TRUE(textePages(pdf).value(1).contains(QStringLiteral("Avant")));
    ASSERT_EQ(job->apercu()->vp->PageCount(), 1);
    EXPECT_TRUE(job->apercu()->isVisible());
    bool apres = false;
    for (const QString& l : job->apercu()->vp->Page(1)->describe())
        apres = apres || l.contains(QStringLiteral("Après"));
    EXPECT_TRUE(apres);
    EXPECT_EQ(job->apercu()->x_Page1, -1);
    w->x_Doc->setEdition(0);
}

// A host edition of two headers through a model whose second of three sheets
// is a command sheet prints four pages in three jobs: each job writes its own
// PDF (the first under the spool name, the others numbered after it), in a
// direct print and in a preview printed with "Imprimer tout". Without a spool
// name, the name of the first file (the model and the headers so far) becomes
// the edition's spool name.
TEST_F(ImageCommande, EveryJobOfAHostEditionSplitByCommandSheetsWritesItsOwnPdf)
{
    const QString trace = modeleCommande();
    struct Cas {
        int16_t mode;
        const char* spool;   // "" : none given
        const char* premier; // the name of the first file, read back as the spool name
    };
    const Cas cas[] = {{3, "Lot", "Lot"}, {2, "Lot", "Lot"}, {3, "", "Cmd_H1-H2"}};
    for (const Cas& c : cas) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " spool \"" << c.spool << "\"");
        QFile::remove(trace);
        nouveauJob();
        frmDoc* w = ouvrir(g_Racine_Documents + QStringLiteral("/Cmd.dbn"), c.mode);
        ASSERT_NE(w, nullptr);
        if (*c.spool)
            w->x_Doc->setSpoolName(QString::fromUtf8(c.spool));
        w->fa_Doc_Charger_1ere_entete_auto(QStringLiteral("H1"), 0);
        w->fa_Doc_Valoriser_champ_edition(QStringLiteral("Client"), 0, QStringLiteral("Un"));
        w->fa_Doc_Changer_entete_auto(QStringLiteral("H2"), 0, true);
        w->fa_Doc_Valoriser_champ_edition(QStringLiteral("Client"), 0, QStringLiteral("Deux"));
        w->fa_Doc_Lancer_impression_auto();
        if (c.mode == 2) {
            ASSERT_TRUE(job->apercu()->isVisible());
            job->apercu()->btn_ImprimerTout_Click();
        }
        const QString premier = QString::fromUtf8(c.premier);
        EXPECT_EQ(w->x_Doc->SpoolName().toStdString(), premier.toStdString());
        EXPECT_EQ(job->apercu()->x_EchecImpression, false);
        const QStringList attendus = {premier, premier + QStringLiteral("-2"), premier + QStringLiteral("-3")};
        QStringList ecrits = QDir(job->dossier->path()).entryList({QStringLiteral("*.pdf")}, QDir::Files);
        ecrits.sort();
        QStringList noms;
        for (const QString& n : attendus)
            noms << n + QStringLiteral(".pdf");
        noms.sort();
        EXPECT_EQ(ecrits.join(u' ').toStdString(), noms.join(u' ').toStdString());
        // Every page of the edition, in order, across the three files.
        QStringList textes;
        int pages = 0;
        for (const QString& n : attendus) {
            const QString pdf = job->pdf(n);
            pages += std::max(0, pagesPdf(pdf));
            const QStringList t = textePages(pdf);
            for (int p = 1; p < t.size(); ++p)
                textes << t[p].simplified();
        }
        EXPECT_EQ(pages, 4);
        EXPECT_EQ(textes.join(u'|').toStdString(), "Avant Un|Après Un|Avant Deux|Après Deux");
        QFile f(trace);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("run\nrun\n"));
        // With BRIVALIN_CAPTURE_COMMANDES set to a folder, the files of the
        // first case and the model are kept there.
        if (const QString garde = qEnvironmentVariable("BRIVALIN_CAPTURE_COMMANDES"); !garde.isEmpty() && &c == cas) {
            QDir().mkpath(garde);
            for (const QString& n : noms)
                QFile::copy(job->dossier->path() + QLatin1Char('/') + n, garde + QLatin1Char('/') + n);
            QFile::copy(g_Racine_Documents + QStringLiteral("/Cmd.dbn"), garde + QStringLiteral("/Cmd.dbn"));
            QFile::copy(g_Racine_Catalogues + QStringLiteral("/Essai.cbn"), garde + QStringLiteral("/Essai.cbn"));
        }
        fermer(w);
    }
}

// A job of the edition that could not be written (its file's name is taken
// by a folder) fails the whole direct print, though the jobs after it print.
TEST_F(ImageCommande, AFailedJobBeforeACommandSheetFailsTheEdition)
{
    modeleCommande();
    ASSERT_TRUE(QDir().mkpath(job->dossier->path() + QStringLiteral("/Lot.pdf")));
    frmDoc* w = ouvrir(g_Racine_Documents + QStringLiteral("/Cmd.dbn"), 3);
    ASSERT_NE(w, nullptr);
    w->x_Doc->setSpoolName(QStringLiteral("Lot"));
    w->fa_Doc_Charger_1ere_entete_auto(QStringLiteral("H1"), 0);
    w->fa_Doc_Changer_entete_auto(QStringLiteral("H2"), 0, true);
    w->fa_Doc_Lancer_impression_auto();
    EXPECT_TRUE(job->apercu()->x_EchecImpression);
    EXPECT_EQ(pagesPdf(job->pdf(QStringLiteral("Lot-2"))), 2);
    EXPECT_EQ(pagesPdf(job->pdf(QStringLiteral("Lot-3"))), 1);
    fermer(w);
}

// A picture before a field takes one place in the frame's text: the value
// stays inside its word all the same, and its first character (a quote
// here) is never read as the model's own syntax. Model kept in the fault
// fixtures: a command frame holding a picture, then a shell line whose
// output file and value come from two fields.
TEST_F(ImageCommande, APictureBeforeAFieldKeepsTheValueInsideItsWord)
{
    for (const char* nom : {"commande-image.dbn", "commande-image.png"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(BRIVALIN_FIXTURES "/faults/") + QString::fromLatin1(nom),
                                g_Racine_Documents + QLatin1Char('/') + QString::fromLatin1(nom)));
    const QString sortie = fichier(QStringLiteral("valeurs.txt"));
    frmDoc* w = ouvrir(g_Racine_Documents + QStringLiteral("/commande-image.dbn"), 3);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->TX_Cadre[1]->document()->toPlainText().startsWith(QChar::ObjectReplacementCharacter));
    w->fa_Doc_Charger_1ere_entete_auto(QStringLiteral("C1"), 0);
    w->fa_Doc_Valoriser_champ_edition(QStringLiteral("Sortie"), 0, sortie);
    w->fa_Doc_Valoriser_champ_edition(QStringLiteral("Valeur"), 0, QStringLiteral("\"a b"));
    w->fa_Doc_Lancer_impression_auto();
    QFile f(sortie);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(g_lignes.join(u'\n'));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("\"a b\nfixe\n"));
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// An empty command frame is an error of the start, shown in its box; the
// frame after it still runs.
TEST_F(ImageCommande, AnEmptyCommandFrameIsReportedAndTheNextOneRuns)
{
    const QString trace = fichier(QStringLiteral("trace"));
    frmDoc* w = modele();
    ajouterCadre(w, 1, 1000, 1000, 8000, 500, QString());
    ajouterCadre(w, 1, 1000, 2000, 8000, 500, QStringLiteral("/usr/bin/touch ") + trace);
    w->x_Doc->Pages().Item(1)->setIsCmd(true);
    w->x_Doc->setEdition(3);
    w->fm_Imprimer_document(false, false);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Fonction : fc_Executer_commande ()"));
    EXPECT_EQ(boxes.boxes[0].prompt, QStringLiteral("Argument ou appel de procédure incorrect"));
    EXPECT_EQ(boxes.boxes[0].style & 0xF0, int(msgbox::Information));
    EXPECT_TRUE(QFile::exists(trace));
    w->x_Doc->setEdition(0);
}

TEST_F(ImageCommande, ProgramTakenFromAValueIsRefused)
{
    frmDoc* w = modele();
    const int cmd = ajouterCadre(w, 1, 1000, 1000, 8000, 500, QString(), true);
    w->x_Doc->Pages().Item(1)->setIsCmd(true);
    const QString trace = fichier(QStringLiteral("trace"));
    valeur(w, cmd, QStringLiteral("/usr/bin/touch ") + trace);
    w->x_Doc->setEdition(3);
    w->fm_Imprimer_document(false, false);
    EXPECT_FALSE(QFile::exists(trace));
    EXPECT_EQ(g_lignes.filter(QStringLiteral("ANOMALIE commande refusée")).size(), 1);
    EXPECT_EQ(job->apercu()->x_Page1, -1);
    w->x_Doc->setEdition(0);
}

// An image field whose path names a FIFO, a link to one or /dev/stdin is a
// missing picture, at once: its message, and nothing waits on the file.
TEST_F(ImageCommande, AnImageFieldNamingNoRegularFilePrintsAsAMissingPicture)
{
    const QString fifo = fichier(QStringLiteral("tube.bmp"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString lien = fichier(QStringLiteral("lien.png"));
    ASSERT_TRUE(QFile::link(fifo, lien));
    EXPECT_FALSE(frmDoc::fm_Fichier_image_existe(fifo));
    EXPECT_FALSE(frmDoc::fm_Fichier_image_existe(lien));

    frmDoc* w = modele();
    const int idx = ajouterCadre(w, 1, 1000, 1000, 1500, 750, QString(), true);
    ClaCadre* F = w->x_Doc->Cadres().Item(idx);
    ClaChamp* c = champ(w, idx);
    c->setDataType(QStringLiteral("I"));
    F->Exprs.Add(c->Key())->setDataType(QStringLiteral("I"));
    for (const QString& path : {fifo, lien, QStringLiteral("/dev/stdin")}) {
        c->setCondExpr(path);
        const testsupport::ChildRun run = testsupport::runInChild([&] {
            boxes.boxes.clear();
            w->mnu_Apercu_Click();
            return images(1).isEmpty() && boxes.boxes.size() == 1
                           && boxes.boxes[0].title == QStringLiteral("Fonction : fm_Imprimer_Page_Statique")
                       ? 0
                       : 1;
        });
        EXPECT_TRUE(run.ended) << qPrintable(path);
        EXPECT_EQ(run.code, 0) << qPrintable(path);
    }
}

// The picture stands where the label's leading blank stands: two places
// before the field's first character, counted from 1. A label that starts
// its paragraph takes the picture at that start, never on the line above.
TEST_F(ImageCommande, ThePictureTakesThePlaceOfTheBlankBeforeItsField)
{
    const QString chemin = bitmap(QStringLiteral("logo.bmp"));
    const QChar image = QChar::ObjectReplacementCharacter;
    struct Cas { const char* texte; QString attendu; };
    const Cas cas[] = {
        {"Logo ", QStringLiteral("Logo") + image + QStringLiteral(" [Logo]")},
        {"Société : ", QStringLiteral("Société :") + image + QStringLiteral(" [Logo]")},
        {" ", image + QStringLiteral(" [Logo]")},
        {"", image + QStringLiteral("[Logo]")},
        {"Ligne\n", QStringLiteral("Ligne\n") + image + QStringLiteral("[Logo]")},
        {"Ligne\n ", QStringLiteral("Ligne\n") + image + QStringLiteral(" [Logo]")},
    };
    frmDoc* w = modele();
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.texte);
        const int idx = ajouterCadre(w, 1, 1000, 1000, 4000, 2000, QString::fromUtf8(c.texte));
        champImage(w, idx, QStringLiteral("Logo"), chemin);
        TXTextControl* tx = w->TX_Cadre[idx];
        QString vu;
        const auto lien = QObject::connect(tx, &TXTextControl::Change, [&] {
            const QString t = tx->document()->toPlainText();
            if (t.contains(image))
                vu = t;
        });
        w->mnu_Apercu_Click();
        QObject::disconnect(lien);
        EXPECT_EQ(vu.toStdString(), c.attendu.toStdString());
        EXPECT_EQ(images(1).size(), 1);
        EXPECT_EQ(nbImages(tx), 0);
        w->fm_Supprimer_cadre(tx, true);
    }
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// A frame whose control has given out picture numbers up to the end of a
// 16-bit Integer (a frame kept by an older save after 32,760 prints): each
// further print still places exactly one picture and takes it out again,
// and saving the model after its previews writes the bytes it wrote before.
TEST_F(ImageCommande, PicturesNeverPileUpPastTheEndOfTheNumbers)
{
    const QString chemin = bitmap(QStringLiteral("logo.bmp"));
    frmDoc* w = modele();
    const int idx = ajouterCadre(w, 1, 1000, 1000, 4000, 2000, QStringLiteral("Logo "));
    ClaExpr* e = champImage(w, idx, QStringLiteral("Logo"), chemin);
    ajouterCadre(w, 1, 1000, 4000, 4000, 500, QStringLiteral("Après"));
    TXTextControl* tx = w->TX_Cadre[idx];
    ASSERT_TRUE(tx->LoadFromMemory(avecCompteur(tx->SaveToMemory(), 32760)));
    sauver(w, QStringLiteral("logo"));
    QFile f(w->x_Doc->FilePath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray avant = f.readAll();
    f.close();

    for (int fois = 1; fois <= 12; ++fois) {
        SCOPED_TRACE(fois);
        w->mnu_Apercu_Click();
        ASSERT_EQ(images(1).size(), 1);
        EXPECT_TRUE(montre(1, QStringLiteral("Après")));
        EXPECT_EQ(nbImages(tx), 0);
        EXPECT_EQ(e->ObjectIndex(), 0);
    }
    sauver(w, QStringLiteral("logo"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), avant);
    EXPECT_TRUE(boxes.boxes.isEmpty());
}

// A host's previewed edition of a model saved by an older program with its
// frame's picture counter at 32,760 (the file patched as that program wrote
// it): every one of its series prints one logo.
TEST_F(ImageCommande, AnOlderModelWithAnAdvancedCounterPrintsOneLogoPerSeries)
{
    const QString chemin = bitmap(QStringLiteral("logo.bmp"));
    QString path;
    {
        frmDoc* m = modele();
        const int idx = ajouterCadre(m, 1, 1000, 1000, 4000, 2000, QStringLiteral("Logo "));
        champImage(m, idx, QStringLiteral("Logo"), chemin);
        sauver(m, QStringLiteral("ancien"));
        path = m->x_Doc->FilePath;
        m->x_Doc->setLocked(true);
        fermer(m);
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray octets = f.readAll();
    const qsizetype at = octets.indexOf(QByteArray(txblock::Magic, 4));
    ASSERT_GE(at, 0);
    const quint32 longueur = qFromBigEndian<quint32>(octets.constData() + at + 8);
    const QByteArray bloc = octets.mid(at, txblock::HeaderSize + longueur);
    const QByteArray ancien = avecCompteur(bloc, 32760);
    ASSERT_EQ(ancien.size(), bloc.size());
    octets.replace(at, bloc.size(), ancien);
    ASSERT_TRUE(f.seek(0));
    ASSERT_EQ(f.write(octets), octets.size());
    f.close();

    frmDoc* w = ouvrir(path, 2);
    ASSERT_NE(w, nullptr);
    const int series = 12;
    for (int s = 1; s <= series; ++s) {
        if (s == 1)
            w->fa_Doc_Charger_1ere_entete_auto(QStringLiteral("S1"), 0);
        else
            w->fa_Doc_Changer_entete_auto(QStringLiteral("S%1").arg(s), 0, true);
    }
    w->fa_Doc_Lancer_impression_auto();
    ASSERT_EQ(job->apercu()->vp->PageCount(), series);
    for (int page = 1; page <= series; ++page)
        EXPECT_EQ(images(page).size(), 1) << page;
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_TRUE(g_lignes.filter(QStringLiteral("Image non imprimée")).isEmpty());
}

// A picture that cannot be placed stops its sheet with its message, and the
// pictures already placed in that frame leave its text. In a host's edition
// that nobody watches (a print-server station here) it is logged instead,
// and the sheet goes on without that picture.
TEST_F(ImageCommande, APictureThatCannotBePlacedStopsTheSheetUnlessNobodyWatches)
{
    const QString chemin = bitmap(QStringLiteral("logo.bmp"));
    const QString absent = fichier(QStringLiteral("absent.bmp"));
    frmDoc* m = modele();
    const int idx = ajouterCadre(m, 1, 1000, 1000, 4000, 2000, QStringLiteral("Logo "));
    champImage(m, idx, QStringLiteral("Logo"), chemin);
    {
        TXTextControl* tx = m->TX_Cadre[idx];
        tx->setProgramEditing(true);
        tx->setFieldCurrent(0);
        tx->setSelStart(tx->TextLength());
        tx->setSelText(QStringLiteral(" "));
        tx->setProgramEditing(false);
    }
    champImage(m, idx, QStringLiteral("Photo"), absent);
    ajouterCadre(m, 1, 1000, 4000, 4000, 500, QStringLiteral("Après"));

    // The model's own preview: someone is at the screen.
    m->mnu_Apercu_Click();
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Fonction : fm_Imprimer_Page_Statique"));
    EXPECT_TRUE(boxes.boxes[0].prompt.contains(absent)) << qPrintable(boxes.boxes[0].prompt);
    EXPECT_TRUE(images(1).isEmpty());
    EXPECT_FALSE(montre(1, QStringLiteral("Après")));
    EXPECT_EQ(nbImages(m->TX_Cadre[idx]), 0);
    for (const auto& x : m->x_Doc->Cadres().Item(idx)->Exprs)
        EXPECT_EQ(x->ObjectIndex(), 0);
    EXPECT_TRUE(g_lignes.filter(QStringLiteral("Image non imprimée")).isEmpty());
    sauver(m, QStringLiteral("photo"));
    const QString path = m->x_Doc->FilePath;

    struct Cas { int16_t poste; bool boite; };
    for (const Cas& c : {Cas{20, false}, Cas{100, true}}) {
        SCOPED_TRACE(c.poste);
        g_DefPoste = c.poste;
        boxes.boxes.clear();
        g_lignes.clear();
        frmDoc* w = ouvrir(path, 2);
        ASSERT_NE(w, nullptr);
        w->fa_Doc_Charger_1ere_entete_auto(QStringLiteral("S1"), 0);
        w->fa_Doc_Lancer_impression_auto();
        ASSERT_EQ(job->apercu()->vp->PageCount(), 1);
        if (c.boite) {
            ASSERT_EQ(boxes.boxes.size(), 1);
            EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Fonction : fm_Imprimer_Page_Statique"));
            EXPECT_TRUE(images(1).isEmpty());
            EXPECT_FALSE(montre(1, QStringLiteral("Après")));
        } else {
            EXPECT_TRUE(boxes.boxes.isEmpty());
            EXPECT_EQ(images(1).size(), 1);
            EXPECT_TRUE(montre(1, QStringLiteral("Après")));
            const QStringList l = g_lignes.filter(QStringLiteral("Image non imprimée"));
            ASSERT_EQ(l.size(), 1);
            EXPECT_TRUE(l[0].contains(absent)) << qPrintable(l[0]);
        }
        job->apercu()->vp->KillDoc();
        job->apercu()->hide();
        job->apercu()->Form_Load();
    }
    g_DefPoste = 100;
}

// A picture file is checked before it is read: a file above the size bound
// of 256 MiB (even one whose first bytes are a picture's) or whose first bytes are no
// picture's is refused at once, unread, with the message of any other
// unreadable picture of that name. Both are sparse files here: reading them
// would take their whole size in memory.
TEST_F(ImageCommande, APictureIsCheckedBeforeItIsRead)
{
    frmDoc* w = modele();
    const int idx = ajouterCadre(w, 1, 1000, 1000, 1500, 750, QString(), true);
    ClaCadre* F = w->x_Doc->Cadres().Item(idx);
    ClaChamp* c = champ(w, idx);
    c->setDataType(QStringLiteral("I"));
    F->Exprs.Add(c->Key())->setDataType(QStringLiteral("I"));
    auto ecrire = [](const QString& chemin, const QByteArray& debut, qint64 taille) {
        QFile f(chemin);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(debut);
        EXPECT_TRUE(f.resize(taille));
    };
    // The message of the picture field, shown alone, and the files read.
    auto message = [&](const QString& chemin) {
        c->setCondExpr(chemin);
        boxes.boxes.clear();
        w->mnu_Apercu_Click();
        EXPECT_EQ(boxes.boxes.size(), 1) << qPrintable(chemin);
        return boxes.boxes.isEmpty() ? QString() : QString(boxes.boxes[0].prompt).replace(chemin, QStringLiteral("<>"));
    };
    const QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    for (const char* suffixe : {".png", ".bmp"}) {
        SCOPED_TRACE(suffixe);
        const QString texte = fichier(QStringLiteral("texte") + QLatin1String(suffixe));
        const QString zeros = fichier(QStringLiteral("zeros") + QLatin1String(suffixe));
        const QString geant = fichier(QStringLiteral("geant") + QLatin1String(suffixe));
        ecrire(texte, "Ceci n'est pas une image.\n", 26);
        ecrire(zeros, QByteArray(), 100LL * 1024 * 1024);
        ecrire(geant, png, 256LL * 1024 * 1024 + 1);   // one byte above the bound
        const QString attendu = message(texte);
        EXPECT_FALSE(attendu.isEmpty());
        EXPECT_EQ(message(zeros), attendu);
        EXPECT_EQ(message(geant), attendu);
        EXPECT_EQ(w->x_Images.lectures(), 0);
        EXPECT_TRUE(images(1).isEmpty());
    }
    // A picture within the bound is read as before.
    c->setCondExpr(bitmap(QStringLiteral("logo.bmp")));
    boxes.boxes.clear();
    w->mnu_Apercu_Click();
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_EQ(images(1).size(), 1);
    EXPECT_EQ(w->x_Images.lectures(), 1);
}
