// Opening documents into document windows: new models, stored models,
// editions and backups, refusals by station role, sheet pictures and frame
// controls with their name tags.

#include "WindowSupport.h"

#include "tests/common/ModalScript.h"

#include "document/ClaChamp.h"
#include "shell/frmCarnet.h"

#include <QFileInfo>
#include <QCoreApplication>
#include <QGraphicsView>
#include <QLabel>

using namespace wintest;

namespace {

class Ouverture : public WindowTest {};

// Reads the whole file as Latin-1, and gives an empty string if the file cannot be opened.
QString lireTout(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

// Writes Latin-1, the same encoding lireTout reads, so that a read, edit and write cycle changes
// only the edited characters. The ASSERT leaves this helper only, not the test.
void ecrireTout(const QString& path, const QString& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toLatin1());
}

} // namespace

TEST_F(Ouverture, NewModelsAreNumberedForTheRunAndNeverReuseANumber)
{
    // The counter is read first, because earlier tests in the same run may already have used some
    // numbers.
    const int16_t avant = g_CompteurNouveauxModeles;
    frmDoc* a = nouveau();
    frmDoc* b = nouveau();
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->caption(), QStringLiteral("Construction Modèle de document %1").arg(avant + 1));
    EXPECT_EQ(b->caption(), QStringLiteral("Construction Modèle de document %1").arg(avant + 2));
    fermer(a);
    // Window a was closed, but c still gets avant + 3, so a number is never reused.
    frmDoc* c = nouveau();
    EXPECT_EQ(c->x_Doc->FileName, QStringLiteral("Modèle de document %1").arg(avant + 3));

    // A4 portrait, margins 567, one sheet shown, unlocked and unmodified.
    const ClaDoc& d = *c->x_Doc;
    EXPECT_EQ(d.FilePath, QStringLiteral("+"));
    EXPECT_EQ(d.Width(), 11906);
    EXPECT_EQ(d.Height(), 16837);
    EXPECT_EQ(d.LeftMargin() + d.RightMargin() + d.TopMargin() + d.BottomMargin(), 4 * 567);
    EXPECT_EQ(d.Pages().Count(), 1);
    // Sheets are counted from 1: with a single sheet, the current index is 1 and pic_Page[1] is
    // the shown picture.
    EXPECT_EQ(d.CurrentPageIdx(), 1);
    EXPECT_TRUE(c->pic_Page[1]->isVisible());
    EXPECT_FALSE(d.Locked());
    EXPECT_FALSE(d.Modified());
    ASSERT_NE(c->x_Cat, nullptr);
    EXPECT_EQ(g_DocRecents[0].doc, QString()) << "a new model is not a recent file";
}

TEST_F(Ouverture, CaptionsAndLocksByKindOfFile)
{
    const QString modele = g_Racine_Documents + "/Facture.dbn";
    creerModele(modele, 2);
    // An edition: the model's window turned into an on-screen edition and saved.
    frmDoc* w = ouvrir(modele);
    ASSERT_NE(w, nullptr);
    // Edition 1 is set before the save, which turns the model's window into an edition. It is then
    // saved into the editions folder.
    w->x_Doc->setEdition(1);
    const QString edition = g_Racine_Editions + "/Facture.ebn";
    {
        DialogScript dlg;
        dlg.choose(edition);
        w->mnu_SauverSous_Click();
    }
    ASSERT_TRUE(QFile::exists(edition));
    fermer(w);
    // The backup's extension is written ".BAK" here, yet the caption below reads "Copie.bak".
    QFile::copy(modele, g_Racine_Documents + "/Copie.BAK");
    QFile::copy(edition, g_Racine_Editions + "/Ancienne.bak");

    struct Case { QString path; QString caption; bool locked; int16_t edition; };
    const Case cases[] = {
        {modele, "Construction Facture", false, 0},
        {edition, "Prévisualisation Facture", false, 4},
        {g_Racine_Documents + "/Copie.BAK", "Sauvegarde Copie.bak", true, 0},
        {g_Racine_Editions + "/Ancienne.bak", "Sauvegarde Ancienne.bak", true, 4},
    };
    for (const Case& c : cases) {
        testsupport::MsgBoxRecorder boxes;
        frmDoc* d = ouvrir(c.path);
        ASSERT_NE(d, nullptr) << qPrintable(c.path);
        EXPECT_EQ(d->caption(), c.caption);
        EXPECT_EQ(d->x_Doc->Locked(), c.locked) << qPrintable(c.path);
        EXPECT_EQ(d->x_Doc->Edition(), c.edition) << qPrintable(c.path);
        EXPECT_FALSE(d->x_Doc->Modified());
        EXPECT_EQ(d->x_Doc->CurrentPageIdx(), 1);
        // Only windows with Edition() 0 hold a catalogue.
        EXPECT_EQ(d->x_Cat != nullptr, c.edition == 0) << "an edition window holds no catalogue";
        EXPECT_TRUE(boxes.boxes.isEmpty()) << qPrintable(boxes.boxes.value(0).prompt);
        fermer(d);
    }
}

TEST_F(Ouverture, StationRoleDecidesWhatMayOpen)
{
    const QString modele = g_Racine_Documents + "/Devis.dbn";
    creerModele(modele, 1);
    // The backup and the edition are made while the role still allows it, before g_DefPoste is
    // changed below.
    QFile::copy(modele, g_Racine_Documents + "/Devis.bak");
    frmDoc* w = ouvrir(modele);
    w->x_Doc->setEdition(1);
    {
        DialogScript dlg;
        dlg.choose(g_Racine_Editions + "/Devis.ebn");
        w->mnu_SauverSous_Click();
    }
    fermer(w);

    // Role 20 refuses models, New and a model's backup. It still opens an edition, and a model in
    // host mode 2.
    g_DefPoste = 20;
    const QString refus = QStringLiteral("Vous n'êtes pas autorisé à ouvrir ce fichier.");
    struct Case { QString path; int16_t mode; bool opens; };
    const Case cases[] = {
        {modele, 0, false},                                   // a model's extension from the menus
        {QStringLiteral("+"), 0, false},                      // New
        {g_Racine_Documents + "/Devis.bak", 0, false},        // a model's backup: refused on its content
        {g_Racine_Editions + "/Devis.ebn", 0, true},          // an edition
        {modele, 2, true},                                    // the host opens a model for printing
    };
    for (const Case& c : cases) {
        testsupport::MsgBoxRecorder boxes;
        // The window count is taken before each opening, to show that a refused opening leaves no
        // window behind.
        const int avant = main->mdiArea()->subWindowList().size();
        frmDoc* d = ouvrir(c.path, c.mode);
        EXPECT_EQ(d != nullptr, c.opens) << qPrintable(c.path);
        if (!c.opens) {
            ASSERT_EQ(boxes.boxes.size(), 1) << qPrintable(c.path);
            EXPECT_EQ(boxes.boxes[0].prompt, refus);
            EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Ouverture de fichier"));
            EXPECT_EQ(boxes.boxes[0].style & 0x70, msgbox::Critical);
            EXPECT_EQ(main->mdiArea()->subWindowList().size(), avant) << "no window stays";
        } else {
            fermer(d);
        }
    }
}

TEST_F(Ouverture, HostModesOpenMinimisedAndLeaveTheRecentFilesAlone)
{
    const QString modele = g_Racine_Documents + "/Bon.dbn";
    creerModele(modele, 1);
    for (auto& r : g_DocRecents)
        r = DocRecent{};
    // The main window is minimised first, so the check below proves that host mode restored it.
    main->showMinimized();
    frmDoc* d = ouvrir(modele, 2);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->parentWidget()->isMinimized());
    EXPECT_FALSE(main->isMinimized()) << "a host mode restores the main window";
    EXPECT_EQ(g_DocRecents[0].doc, QString());
    // Host windows show frame borders and grid only, whatever the options say.
    const QAction* opts[7] = {d->mnu_CarControle, d->mnu_Marges, d->mnu_Corps, d->mnu_BordCadres,
                              d->mnu_IdCadres, d->mnu_ColorChamps, d->mnu_Grille};
    // The expected states line up with opts: of the seven options, only frame borders and grid are
    // checked.
    const bool attendu[7] = {false, false, false, true, false, false, true};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(opts[i]->isChecked(), attendu[i]) << i;
    EXPECT_EQ(g_Affichage[2], 1) << "the host window's options do not change the shared ones";

    // Mode 0 opens the same model maximised and records it as the head of the recent files.
    frmDoc* m = ouvrir(modele, 0);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->parentWidget()->isMaximized());
    EXPECT_EQ(g_DocRecents[0].rep, modele);
}

TEST_F(Ouverture, AFailedOpeningLeavesNoWindowButStaysInTheRecentFiles)
{
    testsupport::MsgBoxRecorder boxes;
    const QString absent = g_Racine_Documents + "/Absent.dbn";
    EXPECT_EQ(ouvrir(absent), nullptr);
    EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty());
    ASSERT_FALSE(boxes.boxes.isEmpty());
    EXPECT_TRUE(boxes.boxes[0].prompt.startsWith(QStringLiteral("Impossible de lire "))) << qPrintable(boxes.boxes[0].prompt);
    // The path is in the recent files even though reading it failed.
    EXPECT_EQ(g_DocRecents[0].rep, absent);
}

TEST_F(Ouverture, SheetPicturesFrameControlsAndNameTags)
{
    const QString path = g_Racine_Documents + "/Lignes.dbn";
    frmDoc* w = nouveau();
    // A second sheet is added and turned to orientation 1. Its picture then has its width and
    // height swapped.
    w->fm_Ajouter_feuille(false);
    w->x_Doc->Pages().Item(2)->setOrientation(1);
    // ajouterCadre returns the frame's index. The frame added on sheet 2 comes fourth, which is
    // why TX_Cadre[4] is used below.
    const int simple = ajouterCadre(w, 1, 500, 600, 4000, 2000);
    const int premier = ajouterCadre(w, 1, 500, 3000, 4000, 500);
    const int ligne = ajouterCadre(w, 1, 500, 3500, 4000, 500);
    // Frames 2 and 3 share the group "Lignes", as rows 1 and 2. Row 2 is also given its own
    // colour.
    w->x_Doc->Cadres().Item(premier)->setRowGroup(QStringLiteral("Lignes"));
    w->x_Doc->Cadres().Item(premier)->setRowNum(1);
    w->x_Doc->Cadres().Item(ligne)->setRowGroup(QStringLiteral("Lignes"));
    w->x_Doc->Cadres().Item(ligne)->setRowNum(2);
    w->x_Doc->Cadres().Item(ligne)->setBackColor(0x00FF00);
    ajouterCadre(w, 2, 100, 100, 2000, 1000);
    {
        DialogScript dlg;
        dlg.choose(path);
        w->mnu_SauverSous_Click();
    }
    fermer(w);

    frmDoc* d = ouvrir(path);
    ASSERT_NE(d, nullptr);
    // The zoom is set to "100" before the display sizes below are compared with the document's own
    // sizes.
    d->fa_Doc_Zoomer_document(QStringLiteral("100"));
    // Pictures: portrait A4, and the landscape sheet with its sides swapped.
    EXPECT_EQ(d->pic_Page[1]->displayWidth(), 11906);
    EXPECT_EQ(d->pic_Page[1]->displayHeight(), 16837);
    EXPECT_EQ(d->pic_Page[2]->displayWidth(), 16837);
    EXPECT_EQ(d->pic_Page[2]->displayHeight(), 11906);
    EXPECT_TRUE(d->pic_Page[1]->isVisible());
    EXPECT_FALSE(d->pic_Page[2]->isVisible());

    // Controls on their sheets at their geometry; text read back.
    ASSERT_EQ(d->x_Doc->Cadres().Count(), 4);
    TXTextControl* tx = d->TX_Cadre[simple];
    EXPECT_EQ(tx->parentItem(), d->pic_Page[1]);
    EXPECT_EQ(d->TX_Cadre[4]->parentItem(), d->pic_Page[2]);
    EXPECT_EQ(QList<int>({tx->Left(), tx->Top(), tx->Width(), tx->Height()}), QList<int>({500, 600, 4000, 2000}));
    EXPECT_EQ(tx->Text(), QStringLiteral("Texte"));

    // Name tags: key, or key and group for a row frame, twice as wide, on the top right.
    struct Tag { int idx; QString text; int width; };
    const Tag tags[] = {
        {simple, QStringLiteral("Cadre 1"), 1650},
        {premier, QStringLiteral("Cadre 2  (Lignes #1)"), 3300},
        {ligne, QStringLiteral("Cadre 3  (Lignes #2)"), 3300},
    };
    for (const Tag& t : tags) {
        TXTextControl* tag = d->TX_Idcadre[t.idx];
        EXPECT_EQ(tag->Text(), t.text);
        EXPECT_EQ(tag->Width(), t.width) << qPrintable(t.text);
        // The tag is placed at the right edge of its frame: 4000 - 1650 gives a Left of 2350 for
        // the plain frame.
        EXPECT_EQ(tag->Left(), d->TX_Cadre[t.idx]->Width() - t.width);
        EXPECT_EQ(tag->Top(), 0);
        EXPECT_EQ(tag->parentItem(), d->TX_Cadre[t.idx]);
    }
    // In a model the row copies show the row colour; the first row keeps its own.
    EXPECT_EQ(d->TX_Cadre[ligne]->BackColor(), g_CouleurCadreLigne);
    EXPECT_NE(d->TX_Cadre[premier]->BackColor(), g_CouleurCadreLigne);
}

// The frame controls of an opened model keep their blocks: a control makes
// its document when its sheet is drawn (or when it is edited, read or
// printed), a hidden name tag never does, and switching the colouring of
// labels off leaves the frames without fields alone.
TEST_F(Ouverture, ControlsMakeTheirDocumentsWhenTheirSheetIsDrawn)
{
    const QString path = g_Racine_Documents + "/Feuilles.dbn";
    frmDoc* w = nouveau();
    w->fm_Ajouter_feuille(false);
    // This frame has a field, as FieldCount checks below. The frame "simple" has none.
    const int champ = ajouterCadre(w, 1, 500, 600, 4000, 1000, QStringLiteral("Client : "), true);
    const int simple = ajouterCadre(w, 1, 500, 2000, 4000, 1000);
    const int ailleurs = ajouterCadre(w, 2, 500, 600, 4000, 1000, QStringLiteral("Feuille 2"));
    {
        DialogScript dlg;
        dlg.choose(path);
        w->mnu_SauverSous_Click();
    }
    fermer(w);

    struct Case { const char* name; int16_t colouring, identification; };
    const Case cases[] = {{"labels coloured", 1, 0}, {"labels in their own colours", 0, 0}, {"name tags shown", 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // g_Affichage is set before each opening, so every case starts from its own display
        // options. Positions 4 and 5 take the case's name-tag and colouring values.
        g_Affichage = {0, 0, 1, 1, c.identification, c.colouring, 1};
        frmDoc* d = ouvrir(path);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->mnu_ColorChamps->isChecked(), c.colouring != 0);
        // No frame control has a document yet, before any drawing.
        EXPECT_FALSE(d->TX_Cadre[ailleurs]->hasDocument()) << "a frame of a sheet not shown";
        for (int i : {champ, simple, ailleurs})
            EXPECT_EQ(d->TX_Idcadre[i]->hasDocument(), false) << "name tag " << i;
        // Grabbing the workspace draws the shown sheet. Only then do that sheet's controls make
        // their documents.
        d->pic_Espace->grab();
        EXPECT_TRUE(d->TX_Cadre[champ]->hasDocument());
        EXPECT_TRUE(d->TX_Cadre[simple]->hasDocument());
        // The frame on sheet 2 is still without a document, because that sheet is not shown.
        EXPECT_FALSE(d->TX_Cadre[ailleurs]->hasDocument());
        for (int i : {champ, simple})
            EXPECT_EQ(d->TX_Idcadre[i]->hasDocument(), c.identification != 0) << "name tag " << i;
        EXPECT_FALSE(d->TX_Idcadre[ailleurs]->hasDocument());
        // what was kept is what was saved
        EXPECT_EQ(d->TX_Cadre[ailleurs]->Text(), QStringLiteral("Feuille 2"));
        EXPECT_EQ(d->TX_Idcadre[ailleurs]->Text(), d->x_Doc->Cadres().Item(ailleurs)->Key());
        EXPECT_EQ(d->TX_Cadre[champ]->FieldCount(), 1);
        fermer(d);
    }
}

TEST_F(Ouverture, ADamagedFrameBlockIsReportedAndTheModelStillOpens)
{
    const QString path = g_Racine_Documents + "/Abime.dbn";
    creerModele(path, 2);
    QString texte = lireTout(path);
    // The position must be greater than 0 so that the offsets bloc + 12 to bloc + 15 fall inside
    // the text.
    const int bloc = texte.indexOf(QStringLiteral("[TX Cadre]"));
    ASSERT_GT(bloc, 0);
    // Spoil the first block's opening bytes.
    for (int k = 12; k < 16; ++k)
        texte[bloc + k] = QLatin1Char('#');
    ecrireTout(path, texte);
    testsupport::MsgBoxRecorder boxes;
    frmDoc* d = ouvrir(path);
    ASSERT_NE(d, nullptr);
    // Even with the damaged block, both sheets and both frames load, and frame 2 keeps its text.
    EXPECT_EQ(d->x_Doc->Pages().Count(), 2);
    EXPECT_EQ(d->x_Doc->Cadres().Count(), 2);
    EXPECT_NE(d->TX_Cadre[2], nullptr);
    EXPECT_EQ(d->TX_Cadre[2]->Text(), QStringLiteral("Feuille 2[Client]"));
    ASSERT_EQ(boxes.boxes.size(), 1);
    // The one box names frame 1.
    EXPECT_TRUE(boxes.boxes[0].prompt.contains(QStringLiteral("Erreur Chargement Cadre 1")));
}

TEST_F(Ouverture, ACatalogueThatCannotBeFoundAndIsNotReplacedStopsTheOpening)
{
    const QString path = g_Racine_Documents + "/Lie.dbn";
    frmDoc* w = nouveau();
    // The model is saved bound to this catalogue, and the opening below has to look it up.
    w->x_Doc->setCatalogue(QStringLiteral("Ventes\\Clients"));
    {
        DialogScript dlg;
        dlg.choose(path);
        w->mnu_SauverSous_Click();
    }
    fermer(w);
    testsupport::MsgBoxRecorder boxes;
    // The script cancels every modal window. The only one that must appear is the catalogue
    // chooser.
    testsupport::ModalScript script;   // the catalogue chooser is cancelled
    EXPECT_EQ(ouvrir(path), nullptr);
    EXPECT_EQ(script.classes, QStringList({"frmListeCat"}));
    EXPECT_TRUE(main->mdiArea()->subWindowList().isEmpty());
}

TEST_F(Ouverture, RejectsAreShownAtTheFirstActivationOnly)
{
    frmDoc* d = nouveau();
    d->x_Rejets = QStringLiteral("[Cadre 1] La variable n'existe pas dans le catalogue.\r\n");
    // The rejects are shown only when this flag is set at activation.
    d->x_PremiereActivation = true;
    d->fa_Doc_Activer();
    frmCarnet* carnet = frmCarnet::dernier();
    ASSERT_NE(carnet, nullptr);
    EXPECT_EQ(carnet->windowTitle(), d->x_Doc->FileName);
    EXPECT_EQ(carnet->lbl_Titre->text(),
              QStringLiteral("Eléments rejetés ou modifiés à l'ouverture du modèle de document"));
    EXPECT_EQ(d->v_Rejets_Chargement, d->x_Rejets);
    // Showing the rejects marks the document as modified.
    EXPECT_TRUE(d->x_Doc->Modified());
    carnet->close();
    QCoreApplication::processEvents();
    // The modified state is cleared here, so the second activation can show that it neither shows
    // the rejects again nor marks the document.
    d->x_Doc->NeedUpdate(false);
    d->fa_Doc_Activer();
    EXPECT_FALSE(d->x_Doc->Modified());
}

TEST_F(Ouverture, AnOlderModelIsAnnouncedAndItsControlsReset)
{
    // A model read as an older version: its text part is read by the file
    // classes; the window finishes it.
    const QString path = g_Racine_Documents + "/Ancien.dbn";
    ASSERT_TRUE(QFile::copy(QStringLiteral(BRIVALIN_FIXTURES) + "/Facture.dbn", path));
    // The window is built by hand, following the steps of an opening, so that the version can be
    // changed between Load and the reading of the window's part.
    frmDoc d;
    d.x_Amorce_FilePath = path;
    d.x_Doc = std::make_unique<ClaDoc>();
    d.x_Doc->setPageChangeHandler([&d](int16_t a, int16_t b) { d.x_doc_PageChange(a, b); });
    d.x_Doc->FilePath = path;
    d.x_Doc->FileName = QStringLiteral("Ancien");
    d.x_Doc->setLocked(true);
    // Load returns the offset where the window's part starts, and that offset is then passed to
    // fm_Lire_document_construction.
    int32_t offset = d.x_Doc->Load();
    ASSERT_GT(offset, 0);
    // Version 8 makes the reading treat the file as an older model, and that triggers the notice
    // checked below.
    d.x_Doc->setVersion(8);
    testsupport::MsgBoxRecorder boxes;
    ASSERT_TRUE(d.fm_Lire_document_construction(offset));
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].prompt,
              QStringLiteral("Ce modèle de document a été créé avec une version plus ancienne de Brivalin\r\n"
                             "Dès la première sauvegarde, il sera enregistré en version 1.8\r\n"
                             "Il ne pourra alors plus être lu par une version antérieure de Brivalin"));
    EXPECT_EQ(boxes.boxes[0].style & 0x70, msgbox::Exclamation);
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Brivalin"));
    EXPECT_EQ(d.caption(), QStringLiteral("Construction Ancien"));
    // The reading unlocks a document that was locked before it.
    EXPECT_FALSE(d.x_Doc->Locked());
    for (int i = 1; i <= d.x_Doc->Cadres().Count(); ++i) {
        EXPECT_EQ(d.TX_Cadre[i]->SelStart(), 0) << i;
        EXPECT_EQ(d.TX_Cadre[i]->VerticalOffset(), 0) << i;
    }
    // The fixture itself, of the current version, opens without a word,
    // bound to its catalogue: every field kept, nothing rejected.
    testsupport::MsgBoxRecorder calme;
    frmDoc* f = ouvrir(QStringLiteral(BRIVALIN_FIXTURES) + "/Facture.dbn");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(calme.boxes.isEmpty());
    EXPECT_EQ(f->x_Doc->Pages().Count(), 2);
    EXPECT_EQ(f->caption(), QStringLiteral("Construction Facture"));
    EXPECT_EQ(f->x_Doc->Catalogue(), QStringLiteral("Facture"));
    EXPECT_EQ(f->x_Rejets.toStdString(), "");
    // Collects the variable names of every field of every frame, in frame order.
    QStringList variables;
    for (int i = 1; i <= f->x_Doc->Cadres().Count(); ++i)
        for (const auto& c : f->x_Doc->Cadres().Item(i)->Champs)
            variables << c->Variable();
    EXPECT_EQ(variables.join(QLatin1Char(' ')).toStdString(), "Numero Date Nom Adresse Ville Article Quantite Total");
    f->x_Doc->setLocked(true);
}
