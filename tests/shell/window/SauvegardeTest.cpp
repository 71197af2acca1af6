// Saving from the document window: save and save-as with their refusals,
// the replace question of an on-screen edition, the closing question, and
// the copies of page settings and sheets.

#include "WindowSupport.h"

#include "document/ModFichierDoc.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

using namespace wintest;

namespace {

// Empty fixture: each test below runs with WindowTest's setup and teardown under its own suite
// name, and reaches the window helpers (nouveau, ouvrir, fermer, creerModele, main) through it or
// the wintest namespace.
class Sauvegarde : public WindowTest {};

// Reads a whole file as bytes, so a test can compare contents before and after a save; a file that
// cannot be opened gives an empty array, which makes a contents check fail instead of throwing.
QByteArray fichier(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST_F(Sauvegarde, ANewModelAsksForItsNameInTheModelsFolder)
{
    // A new window's document has FilePath "+" (checked at the end of this block), so Save goes to
    // the save dialog as Save As would.
    frmDoc* w = nouveau();
    ASSERT_NE(w, nullptr);
    // The name is read before the save so the suggested file name can be checked as that name plus
    // ".dbn".
    const QString nom = w->x_Doc->FileName;
    // With nothing queued by choose, the script cancels the dialog; each dialog shown is still
    // recorded in requests.
    DialogScript dlg;   // cancelled
    w->mnu_Sauver_Click();
    // Exactly one request: a cancelled dialog is not shown again.
    ASSERT_EQ(dlg.requests.size(), 1u);
    const commondialog::Request& r = dlg.requests[0];
    EXPECT_EQ(r.kind, commondialog::Kind::Save);
    EXPECT_EQ(r.title, QStringLiteral("Sauvegarder le modèle de document"));
    EXPECT_EQ(r.folder, g_Racine_Documents);
    EXPECT_EQ(r.fileName, nom + QStringLiteral(".dbn"));
    EXPECT_EQ(r.filter, QStringLiteral("Modèles de document Brivalin (*.dbn)|*.dbn"));
    EXPECT_FALSE(r.overwritePrompt);   // the program asks itself, once the name passed its rules
    EXPECT_EQ(w->x_Doc->FilePath, QStringLiteral("+")) << "cancelling changes nothing";

    // With a catalogue in a sub-folder that exists, the dialog starts there.
    QDir().mkpath(g_Racine_Documents + "/Ventes");
    // Only Ventes exists on disk, not Ventes/Clients, and the dialog is expected to start in
    // Ventes.
    w->x_Doc->setCatalogue(QStringLiteral("Ventes\\Clients"));
    // The same DialogScript is still alive, so this second dialog is recorded at index 1.
    w->mnu_SauverSous_Click();
    ASSERT_EQ(dlg.requests.size(), 2u);
    EXPECT_EQ(dlg.requests[1].folder, g_Racine_Documents + "/Ventes");
}

TEST_F(Sauvegarde, SaveAsRulesOnNameLengthExtensionAndFilesInUse)
{
    const QString ouvert = g_Racine_Documents + "/Ouvert.dbn";
    creerModele(ouvert, 1);
    const QString hote = g_Racine_Documents + "/Hote.dbn";
    creerModele(hote, 1);
    ASSERT_NE(ouvrir(ouvert), nullptr);
    // Hote is opened with a second argument of 2; its case in the table treats it as open only in
    // a host window, which is replaced rather than refused.
    ASSERT_NE(ouvrir(hote, 2), nullptr);
    // A symbolic link to the open file: its refusal below shows the open-file check goes through
    // the link and not by the path's text.
    ASSERT_TRUE(QFile::link(ouvert, g_Racine_Documents + "/Lien.dbn"));

    // The refusal message names 30 as the limit: a 30-letter name passes, a 31-letter one is
    // refused.
    const QString n30 = QString(30, QLatin1Char('a'));
    const QString n31 = QString(31, QLatin1Char('b'));
    // saved: the file written, when the dialog added the extension.
    struct Case { QString chosen; QString refusal; QString name; QString saved = {}; bool replaces = false; };
    const Case cases[] = {
        {g_Racine_Documents + "/" + n31 + ".dbn", "Le nom du fichier ne doit pas dépasser 30 caractères", {}},
        {g_Racine_Documents + "/Note.txt", "Le fichier n'a pas l'extension .dbn", {}},
        {ouvert, "Ce fichier est déjà ouvert", {}},
        // The same file by another path; a name in other letter case is another file.
        {g_Racine_Documents + "/Sous/../Ouvert.dbn", "Ce fichier est déjà ouvert", {}},
        {g_Racine_Documents + "/Lien.dbn", "Ce fichier est déjà ouvert", {}},
        {g_Racine_Documents + "/OUVERT.DBN", {}, "OUVERT"},
        {g_Racine_Documents + "/" + n30 + ".dbn", {}, n30},
        {g_Racine_Documents + "/Majuscules.DBN", {}, "Majuscules"},
        {hote, {}, "Hote", {}, true},   // open only in a host window; replaced once confirmed
        {g_Racine_Documents + "/Sans extension", {}, "Sans extension", g_Racine_Documents + "/Sans extension.dbn"},
    };
    // Each case starts from a fresh window so that a save made by one case cannot change the next;
    // fermer closes it at the end.
    for (const Case& c : cases) {
        frmDoc* w = nouveau();
        // Kept so a refusal can be shown to leave the window's title as it was.
        const QString avant = w->caption();
        testsupport::MsgBoxRecorder boxes;
        if (c.replaces)
            boxes.answer(msgbox::Yes);
        DialogScript dlg;
        dlg.choose(c.chosen);
        w->mnu_SauverSous_Click();
        if (c.replaces) {
            ASSERT_EQ(boxes.boxes.size(), 1);
            EXPECT_EQ(boxes.boxes[0].prompt, c.chosen + QStringLiteral(" existe déjà.\r\nVoulez-vous le remplacer ?"));
            // Cleared so that the hote case then takes the success branch, which expects no box at
            // all after the replace question.
            boxes.boxes.clear();
        }
        if (!c.refusal.isEmpty()) {
            ASSERT_EQ(boxes.boxes.size(), 1) << qPrintable(c.chosen);
            EXPECT_EQ(boxes.boxes[0].prompt, c.refusal);
            // The style is masked before the comparison so only the icon is checked against
            // Critical, whatever the buttons.
            EXPECT_EQ(boxes.boxes[0].style & 0x70, msgbox::Critical);
            EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Brivalin"));
            EXPECT_EQ(w->x_Doc->FilePath, QStringLiteral("+"));
            EXPECT_EQ(w->caption(), avant);
        } else {
            // For the "Sans extension" case the file written is "Sans extension.dbn" while
            // FileName stays "Sans extension"; the other cases write the chosen path itself.
            const QString saved = c.saved.isEmpty() ? c.chosen : c.saved;
            EXPECT_TRUE(boxes.boxes.isEmpty()) << qPrintable(boxes.boxes.value(0).prompt);
            EXPECT_EQ(w->x_Doc->FilePath, saved);
            // x_Amorce_FilePath must follow FilePath on every successful save.
            EXPECT_EQ(w->x_Amorce_FilePath, saved);
            EXPECT_EQ(w->x_Doc->FileName, c.name);
            EXPECT_EQ(w->caption(), QStringLiteral("Construction ") + c.name);
            EXPECT_TRUE(QFileInfo::exists(saved));
            EXPECT_FALSE(w->x_Doc->Modified());
            // A successful save puts the written path first in g_DocRecents.
            EXPECT_EQ(g_DocRecents[0].rep, saved);
        }
        fermer(w);
    }
}

// A name that the rules refuse is refused at once, never first offered for
// replacement; an existing file that passes them is replaced only on "Oui",
// and "Non" goes back to the dialog.
TEST_F(Sauvegarde, SaveAsRefusesAnOpenFileBeforeAskingToReplaceOne)
{
    const QString ouvert = g_Racine_Documents + "/Ouvert.dbn";
    creerModele(ouvert, 1);
    const QString ancien = g_Racine_Documents + "/Ancien.dbn";
    creerModele(ancien, 1);
    ASSERT_NE(ouvrir(ouvert), nullptr);
    const qint64 taille = QFileInfo(ancien).size();
    frmDoc* w = nouveau();
    // A frame with 400 characters of text makes the document written later differ in size from
    // Ancien, created by creerModele with one page; the size check at the end rests on this.
    ajouterCadre(w, 1, 1000, 1000, 6000, 1500, QString(400, QLatin1Char('x')));
    {
        testsupport::MsgBoxRecorder boxes;
        DialogScript dlg;
        // The open file: exactly one box, the refusal, and the dialog is not shown a second time.
        dlg.choose(ouvert);
        w->mnu_SauverSous_Click();
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_EQ(boxes.boxes[0].prompt, QStringLiteral("Ce fichier est déjà ouvert"));
        EXPECT_EQ(dlg.requests.size(), 1u);
        EXPECT_FALSE(dlg.requests[0].overwritePrompt) << "the dialog itself asks nothing";
    }
    {
        testsupport::MsgBoxRecorder boxes;
        // Answers are consumed in order: No for the first replace question, Yes for the second.
        boxes.answer(msgbox::No);
        boxes.answer(msgbox::Yes);
        DialogScript dlg;
        // Two choices are queued because No reopens the dialog; the same file is chosen both
        // times.
        dlg.choose(ancien);
        dlg.choose(ancien);
        w->mnu_SauverSous_Click();
        ASSERT_EQ(boxes.boxes.size(), 2);
        for (const msgbox::Request& b : boxes.boxes) {
            EXPECT_EQ(b.prompt, ancien + QStringLiteral(" existe déjà.\r\nVoulez-vous le remplacer ?"));
            EXPECT_EQ(b.title, QStringLiteral("Sauvegarder le modèle de document"));
            EXPECT_EQ(b.style & 0x0F, msgbox::YesNo);
            EXPECT_EQ(b.style & 0x70, msgbox::Exclamation);
        }
        ASSERT_EQ(dlg.requests.size(), 2u) << "Non opens the dialog again";
        // The reopened dialog suggests the name just chosen.
        EXPECT_EQ(dlg.requests[1].fileName, QStringLiteral("Ancien.dbn"));
        EXPECT_EQ(w->x_Doc->FilePath, ancien);
        // A different size shows the file now holds w's document and not the one creerModele
        // wrote.
        EXPECT_NE(QFileInfo(ancien).size(), taille);
    }
    fermer(w);
}

TEST_F(Sauvegarde, AModelIsWrittenOverItsOwnFileAndAMissingFolderAsksAgain)
{
    const QString path = g_Racine_Documents + "/Sous/Bon.dbn";
    QDir().mkpath(g_Racine_Documents + "/Sous");
    creerModele(path, 1);
    frmDoc* w = ouvrir(path);
    ASSERT_NE(w, nullptr);
    // The title change plus NeedUpdate(true) marks the document modified, so Save has something to
    // write.
    w->x_Doc->setTitle(QStringLiteral("Titre changé"));
    w->x_Doc->NeedUpdate(true);
    {
        testsupport::MsgBoxRecorder boxes;
        DialogScript dlg;
        w->mnu_Sauver_Click();
        // A document with a path that exists is written in place: no dialog, no box, and Modified
        // is cleared.
        EXPECT_TRUE(dlg.requests.empty());
        EXPECT_TRUE(boxes.boxes.isEmpty());
        EXPECT_FALSE(w->x_Doc->Modified());
    }
    // The folder went away: the dialog opens instead of failing.
    w->x_Doc->FilePath = g_Racine_Documents + "/Parti/Bon.dbn";
    // The folder Parti does not exist, so Save falls back to the dialog, which is answered with
    // Bon2.dbn.
    DialogScript dlg;
    dlg.choose(g_Racine_Documents + "/Bon2.dbn");
    w->mnu_Sauver_Click();
    ASSERT_EQ(dlg.requests.size(), 1u);
    EXPECT_TRUE(QFileInfo::exists(g_Racine_Documents + "/Bon2.dbn"));
    fermer(w);
    // Reopening Bon2.dbn shows the changed title reached the written file and not only the window.
    frmDoc* r = ouvrir(g_Racine_Documents + "/Bon2.dbn");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->x_Doc->Title(), QStringLiteral("Titre changé"));
}

// Two users open the same model from a shared folder; A (another program,
// another process) saves it, then B saves from the window: B is asked before
// A's file is replaced, told when it changed. "Non" leaves A's file and B's
// document modified; "Oui" replaces it, A's version kept as the backup. A
// file the window itself wrote last is written again without a question.
TEST_F(Sauvegarde, AFileSavedElsewhereSinceTheWindowReadItIsReplacedOnlyOnceConfirmed)
{
    const QString path = g_Racine_Documents + "/Partage.dbn";
    creerModele(path, 1);
    frmDoc* b = ouvrir(path);
    ASSERT_NE(b, nullptr);
    b->x_Doc->setTitle(QStringLiteral("Version de B"));
    b->x_Doc->NeedUpdate(true);
    // The program named by BRIVALIN_AUTRE_POSTE runs as a separate process, must exit with 0, and
    // writes path with the title "Version de A", as another user's program would.
    ASSERT_EQ(QProcess::execute(QStringLiteral(BRIVALIN_AUTRE_POSTE),
                                {QStringLiteral("modele"), path, QStringLiteral("Version de A")}),
              0);
    const QByteArray deA = fichier(path);
    ASSERT_TRUE(deA.contains("Version de A"));
    // The date is taken from the file after A's write and formatted the way the question shows it.
    const QString date = QFileInfo(path).lastModified().toString(QStringLiteral("dd/MM/yyyy 'à' HH:mm:ss"));

    struct Case { int answer; bool replaced; };
    // No runs first: it leaves A's file and B's document modified, so the Yes case still meets the
    // same question.
    for (const Case c : {Case{msgbox::No, false}, Case{msgbox::Yes, true}}) {
        SCOPED_TRACE(c.replaced ? "Oui" : "Non");
        testsupport::MsgBoxRecorder boxes;
        boxes.answer(c.answer);
        DialogScript dlg;
        b->mnu_Sauver_Click();
        EXPECT_TRUE(dlg.requests.empty());
        ASSERT_EQ(boxes.boxes.size(), 1);
        const msgbox::Request& q = boxes.boxes[0];
        EXPECT_EQ(q.title, QStringLiteral("Sauvegarder le modèle de document"));
        EXPECT_EQ(q.prompt, path + QStringLiteral(" a été modifié depuis que vous l'avez ouvert ou enregistré (le ")
                                + date
                                + QStringLiteral(") : un autre utilisateur l'a peut-être enregistré entre-temps.\r\n"
                                                 "Voulez-vous le remplacer par votre version ?"));
        // The whole style is compared: Yes and No buttons, the exclamation icon, and the second
        // button, No, as default.
        EXPECT_EQ(q.style, msgbox::YesNo | msgbox::Exclamation | msgbox::DefaultButton2);
        EXPECT_EQ(b->x_Doc->Modified(), !c.replaced);
        if (c.replaced) {
            EXPECT_TRUE(fichier(path).contains("Version de B"));
            // The backup sits next to the file under the .bak extension and holds A's bytes as
            // they were before the overwrite.
            EXPECT_EQ(fichier(g_Racine_Documents + "/Partage.bak"), deA);
        } else {
            EXPECT_EQ(fichier(path), deA);
        }
    }
    // The window's own last save is no change: no question.
    testsupport::MsgBoxRecorder boxes;
    // After Yes the window wrote the file last, so this new change is saved with no question.
    b->x_Doc->setTitle(QStringLiteral("Encore B"));
    b->x_Doc->NeedUpdate(true);
    b->mnu_Sauver_Click();
    EXPECT_TRUE(boxes.boxes.isEmpty());
    EXPECT_FALSE(b->x_Doc->Modified());
    EXPECT_TRUE(fichier(path).contains("Encore B"));
}

// A copy written elsewhere (a recovery copy at a signal's end) is not the
// document's file: a change made to its own file afterwards is still asked
// about at its next save.
TEST_F(Sauvegarde, ACopyWrittenElsewhereKeepsTheQuestionAboutTheDocumentsOwnFile)
{
    const QString path = g_Racine_Documents + "/Copie.dbn";
    creerModele(path, 1);
    frmDoc* b = ouvrir(path);
    ASSERT_NE(b, nullptr);
    b->x_Doc->setTitle(QStringLiteral("Version de B"));
    b->x_Doc->NeedUpdate(true);
    const QString copie = g_Racine_Documents + "/Copie ailleurs.dbn";
    // The copy goes to another path: FilePath is unchanged and the document stays modified, as the
    // next checks require.
    ASSERT_TRUE(b->fa_Doc_Ecrire_copie(copie));
    ASSERT_TRUE(QFileInfo(copie).isFile());
    EXPECT_EQ(b->x_Doc->FilePath, path);
    EXPECT_TRUE(b->x_Doc->Modified());
    // A writes the document's own file after the copy; the save below must still ask, since the
    // copy did not touch path.
    ASSERT_EQ(QProcess::execute(QStringLiteral(BRIVALIN_AUTRE_POSTE),
                                {QStringLiteral("modele"), path, QStringLiteral("Version de A")}),
              0);
    const QByteArray deA = fichier(path);
    ASSERT_TRUE(deA.contains("Version de A"));

    testsupport::MsgBoxRecorder boxes;
    boxes.answer(msgbox::No);
    DialogScript dlg;
    b->mnu_Sauver_Click();
    EXPECT_TRUE(dlg.requests.empty());
    ASSERT_EQ(boxes.boxes.size(), 1);
    // Only the start of the prompt is compared; the rest holds a date.
    EXPECT_TRUE(boxes.boxes[0].prompt.startsWith(path + QStringLiteral(" a été modifié depuis")))
        << boxes.boxes[0].prompt.toStdString();
    EXPECT_EQ(fichier(path), deA);
    EXPECT_TRUE(b->x_Doc->Modified());
}

TEST_F(Sauvegarde, AnOnScreenEditionAsksBeforeReplacingAFile)
{
    const QString modele = g_Racine_Documents + "/Ed.dbn";
    creerModele(modele, 1);
    // The existing edition file holds "ancien", which does not start with "[Edition Brivalin]";
    // the contents check in the loop tells on this whether it was replaced.
    const QString existant = g_Racine_Editions + "/Ed.ebn";
    QFile f(existant);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("ancien");
    f.close();

    struct Case { int answer; bool dialog; bool replaced; };
    // Cancel neither writes nor shows the dialog; No shows the dialog, which the script cancels;
    // only Yes replaces the file and moves Edition from 1 to 4.
    const Case cases[] = {
        {msgbox::Cancel, false, false},
        {msgbox::No, true, false},
        {msgbox::Yes, false, true},
    };
    for (const Case& c : cases) {
        frmDoc* w = ouvrir(modele, 1);
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->x_Doc->Edition(), 1);
        // These two calls make the on-screen edition; FilePath is then pointed at the existing
        // file so Save meets it.
        w->fa_Doc_Charger_1ere_entete_auto(QStringLiteral("E"), 0);
        w->fa_Doc_Lancer_impression_auto();
        w->x_Doc->FilePath = existant;
        testsupport::MsgBoxRecorder boxes;
        boxes.answer(c.answer);
        DialogScript dlg;   // cancelled when it shows
        w->mnu_Sauver_Click();
        // At least one box is required; only the first, the replace question, is checked.
        ASSERT_GE(boxes.boxes.size(), 1);
        EXPECT_EQ(boxes.boxes[0].prompt, existant + QStringLiteral(" existe déjà.\r\nVoulez-vous le remplacer ?"));
        EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Sauvegarder l'édition"));
        EXPECT_EQ(boxes.boxes[0].style & 0x0F, msgbox::YesNoCancel);
        EXPECT_EQ(boxes.boxes[0].style & 0x70, msgbox::Exclamation);
        EXPECT_EQ(dlg.requests.size(), c.dialog ? 1u : 0u) << c.answer;
        if (c.dialog) {
            EXPECT_EQ(dlg.requests[0].title, QStringLiteral("Sauvegarder l'édition"));
            EXPECT_EQ(dlg.requests[0].folder, g_Racine_Editions);
            EXPECT_EQ(dlg.requests[0].fileName, QStringLiteral("Ed_E.ebn"));   // the edition's print name
        }
        QFile r(existant);
        ASSERT_TRUE(r.open(QIODevice::ReadOnly));
        EXPECT_EQ(r.readAll().startsWith("[Edition Brivalin]"), c.replaced) << c.answer;
        EXPECT_EQ(w->x_Doc->Edition(), c.replaced ? 4 : 1);
        fermer(w);
    }
    // An edition name has no length limit; an edition file shown in a
    // window opened from the menus is refused.
    frmDoc* e = ouvrir(modele, 1);
    e->x_Doc->setEdition(1);
    e->x_Doc->FilePath = QStringLiteral("+");
    // The existing edition file is now shown in a window opened from the menus.
    ASSERT_NE(ouvrir(existant), nullptr);
    testsupport::MsgBoxRecorder boxes;
    DialogScript dlg;
    const QString longue = g_Racine_Editions + "/" + QString(40, QLatin1Char('x')) + ".ebn";
    dlg.choose(existant);
    dlg.choose(g_Racine_Editions + "/Ed.dbn");
    dlg.choose(longue);
    // First call: the file shown elsewhere, refused with the first box; second: a .dbn name,
    // refused for its extension; third: a 40-letter name, accepted.
    EXPECT_FALSE(fa_Fic_Demander_Nom_Fichier(*e));
    EXPECT_FALSE(fa_Fic_Demander_Nom_Fichier(*e));
    EXPECT_TRUE(fa_Fic_Demander_Nom_Fichier(*e));
    ASSERT_EQ(boxes.boxes.size(), 2);
    EXPECT_EQ(boxes.boxes[0].prompt, QStringLiteral("Ce modèle de document est en construction"));
    EXPECT_EQ(boxes.boxes[1].prompt, QStringLiteral("Le fichier n'a pas l'extension .ebn"));
    EXPECT_EQ(e->x_Doc->FilePath, longue);
    // The caption is "Prévisualisation " followed by the name without its folder or extension.
    EXPECT_EQ(e->caption(), QStringLiteral("Prévisualisation ") + QString(40, QLatin1Char('x')));
}

// A window never writes over a file another window shows. The user opened an
// edition file; a host's on-screen edition of the same name then comes: it
// takes the next free name, and its Ctrl+S writes that file, leaving the
// other window's file as it was. A window whose own file another window
// shows all the same asks for a name instead of replacing that file, which
// the other window would in turn write over unseen.
TEST_F(Sauvegarde, AWindowNeverSavesOverAFileShownInAnother)
{
    const QString modele = g_Racine_Documents + "/Ed.dbn";
    creerModele(modele, 1);
    frmDoc* premiere = editionEcran(modele);
    // The first edition is saved under its suggested name, then closed; that file is then opened
    // in another window that stays open.
    premiere->mnu_Sauver_Click();
    const QString fichier = premiere->x_Doc->FilePath;
    ASSERT_TRUE(QFileInfo::exists(fichier));
    fermer(premiere);
    ASSERT_NE(ouvrir(fichier), nullptr);
    QFile f(fichier);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Kept to show that neither of the later saves changes the file shown in the other window.
    const QByteArray contenu = f.readAll();
    f.close();

    frmDoc* seconde = editionEcran(modele);
    // The name taken is the next free one, " (2)" before the extension, while SpoolName stays
    // Ed_E.
    const QString libre = g_Racine_Editions + "/Ed_E (2).ebn";
    ASSERT_EQ(seconde->x_Doc->FilePath, libre);
    EXPECT_EQ(seconde->x_Doc->FileName, QStringLiteral("Ed_E (2)"));
    EXPECT_EQ(seconde->x_Doc->SpoolName(), QStringLiteral("Ed_E"));
    {
        testsupport::MsgBoxRecorder boxes;
        DialogScript dlg;
        seconde->mnu_Sauver_Click();
        EXPECT_TRUE(boxes.boxes.isEmpty()) << qPrintable(boxes.boxes.value(0).prompt);
        EXPECT_TRUE(dlg.requests.empty());
        EXPECT_TRUE(QFileInfo::exists(libre));
        // After the save Edition is 4, as after the confirmed replacement in the earlier test.
        EXPECT_EQ(seconde->x_Doc->Edition(), 4);
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), contenu);
    f.close();

    frmDoc* troisieme = editionEcran(modele);
    ASSERT_EQ(troisieme->x_Doc->FilePath, g_Racine_Editions + "/Ed_E (3).ebn");
    // The third window's path is forced onto the file the other window shows.
    troisieme->x_Doc->FilePath = fichier;
    testsupport::MsgBoxRecorder boxes;
    // Yes is queued but no box is expected: the window asks for a name instead of asking to
    // replace, and the queued answer would catch a question if one came.
    boxes.answer(msgbox::Yes);
    DialogScript dlg;   // cancelled when it shows
    troisieme->mnu_Sauver_Click();
    EXPECT_TRUE(boxes.boxes.isEmpty()) << qPrintable(boxes.boxes.value(0).prompt);
    ASSERT_EQ(dlg.requests.size(), 1u);
    EXPECT_EQ(dlg.requests[0].title, QStringLiteral("Sauvegarder l'édition"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), contenu);
    // The cancelled dialog leaves Edition at 1 and FilePath as it was.
    EXPECT_EQ(troisieme->x_Doc->Edition(), 1);
    EXPECT_EQ(troisieme->x_Doc->FilePath, fichier);
}

TEST_F(Sauvegarde, TheClosingQuestion)
{
    // modified sets the document's state; answer is queued for the question; closes and asked are
    // the expected outcome.
    struct Case { bool modified; int answer; bool closes; bool asked; };
    const Case cases[] = {
        {false, msgbox::Yes, true, false},
        {true, msgbox::No, true, true},
        {true, msgbox::Cancel, false, true},
    };
    for (const Case& c : cases) {
        frmDoc* w = nouveau();
        w->x_Doc->NeedUpdate(c.modified);
        const QString nom = w->x_Doc->FileName;
        testsupport::MsgBoxRecorder boxes;
        boxes.answer(c.answer);
        // The QPointer turns null once the window is deleted, which tells whether the close went
        // through.
        QPointer<frmDoc> garde(w);
        QMdiSubWindow* sub = main->mdiArea()->activeSubWindow();
        ASSERT_EQ(sub->widget(), w);
        sub->close();
        // Posted deferred deletions are run now, so a window closed by the subwindow is gone
        // before the QPointer is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(garde.isNull(), c.closes) << c.answer;
        EXPECT_EQ(boxes.boxes.size(), c.asked ? 1 : 0);
        if (c.asked) {
            EXPECT_EQ(boxes.boxes[0].prompt, QStringLiteral("Sauvegarder les modications apportées à : ")
                                                 + nom + QStringLiteral(" ?"));
            EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Brivalin"));
        }
        // A cancelled close leaves the window open; fermer closes it so the next case starts from
        // a clean main window.
        if (garde)
            fermer(w);
    }
    // Closing the main window puts the question; a cancel keeps everything open.
    QPointer<frmDoc> w = nouveau();
    w->x_Doc->NeedUpdate(true);
    testsupport::MsgBoxRecorder boxes;
    boxes.answer(msgbox::Cancel);
    // close() returns false because Cancel refused the close of the modified document.
    EXPECT_FALSE(main->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w.isNull());
    EXPECT_EQ(boxes.boxes.size(), 1);
}

TEST_F(Sauvegarde, CopiesOfPageSettingsAndSheets)
{
    ClaDoc source;
    source.setUnits(1);
    source.setZoomCode(QStringLiteral("50"));
    source.setWidth(16837);
    source.setHeight(11906);
    source.setTopBody(1000);
    source.setBottomBody(9000);
    source.setCatalogue(QStringLiteral("Cat"));
    source.NewPage(false);
    source.NewPage(false);
    // Pages().Item(2) is the second page made by the two NewPage calls; the copies below refuse
    // index 0.
    ClaPage* s = source.Pages().Item(2);
    s->setOrientation(1);
    s->setIsCmd(true);
    s->setTitle(QStringLiteral("Annexe"));
    s->setNbCopy(3);
    // One frame on page 1 and two on page 2, with lefts 700 and 900; only the two on page 2 are
    // expected in the copy.
    source.Cadres().Add(1, QString());
    source.Cadres().Add(2, QString())->setLeft(700);
    source.Cadres().Add(2, QString())->setLeft(900);

    ClaDoc cible;
    // Units keep the target's 0 and ZoomCode ends at 100, not the source's 50, while width, bottom
    // body and catalogue come from the source.
    fa_Fic_Copier_Proprietes_Document(source, cible);
    EXPECT_EQ(cible.Units(), 0) << "the units stay the target's";
    EXPECT_EQ(cible.ZoomCode(), QStringLiteral("100"));
    EXPECT_EQ(cible.Width(), 16837);
    EXPECT_EQ(cible.BottomBody(), 9000);
    EXPECT_EQ(cible.Catalogue(), QStringLiteral("Cat"));

    // The target needs a page 1 before a sheet can be copied onto it.
    cible.NewPage(false);
    // Page index 0 is refused on either side, source or target.
    EXPECT_FALSE(fa_Fic_Copier_Page(source, cible, 0, 1));
    EXPECT_FALSE(fa_Fic_Copier_Page(source, cible, 2, 0));
    ASSERT_TRUE(fa_Fic_Copier_Page(source, cible, 2, 1));
    const ClaPage* t = cible.Pages().Item(1);
    EXPECT_EQ(t->Orientation(), 1);
    EXPECT_FALSE(t->IsCmd()) << "a command sheet copies as an ordinary sheet";
    EXPECT_EQ(t->Title(), QStringLiteral("Annexe"));
    EXPECT_EQ(t->nbCopy(), 3);
    // Only page 2's frames are copied: the first keeps its left of 700, and the second is placed
    // on target page 1.
    ASSERT_EQ(cible.Cadres().Count(), 2);
    EXPECT_EQ(cible.Cadres().Item(1)->Left(), 700);
    EXPECT_EQ(cible.Cadres().Item(2)->PageIdx(), 1);
}
