// Enabled states of the File and Edit menus on a table of window states, the
// undo and redo captions, the commands that test their own conditions, and
// the sheet pop-up's items.

#include "EditorSupport.h"

#include "editor/BarreFormat.h"
#include "editor/ReglePara.h"
#include "platform/FontDialog.h"
#include "tests/captures/CaptureSupport.h"
#include "tests/common/ModalScript.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFontComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <QMap>
#include <QMenu>
#include <QSet>

using namespace edtest;

namespace {

// Fixture for the menu tests: actifs reads the Edit menu's enabled items by fixed names, ens
// builds the expected sets from the same names, and activer gives a frame the keyboard the way the
// window expects.
class Menus : public Editeur
{
protected:
    // Names of the Edit items enabled after the menu opened.
    static QSet<QString> actifs(frmDoc* w)
    {
        // The Edit menu's opening handler runs before any state is read, so each isEnabled
        // reflects the window as it stands now; the undo test calls actifs only for this, to
        // refresh the Annuler and Répéter captions.
        w->mnu_Edition_Click();
        // Each action is paired with a fixed name so that a mismatch prints readable names;
        // "Supprimer" is the submenu's own action, so the submenu counts as one item beside its
        // entries.
        const std::pair<const char*, QAction*> items[] = {
            {"Annuler", w->mnu_Annuler}, {"Repeter", w->mnu_Repeter}, {"CoupTexte", w->mnu_CoupTexte},
            {"CoupChamp", w->mnu_CoupChamp}, {"CoupCadre", w->mnu_CoupCadre}, {"CopTexte", w->mnu_CopTexte},
            {"CopChamp", w->mnu_CopChamp}, {"CopCadre", w->mnu_CopCadre}, {"ColTexte", w->mnu_ColTexte},
            {"ColChamp", w->mnu_ColChamp}, {"ColCondsChamp", w->mnu_ColCondsChamp}, {"ColCadre", w->mnu_ColCadre},
            {"Supprimer", w->mnu_Supprimer->menuAction()}, {"SupTexte", w->mnu_SupTexte},
            {"SupChamp", w->mnu_SupChamp}, {"SupImage", w->mnu_SupImage}, {"SupLigTableau", w->mnu_SupLigTableau},
            {"SupColTableau", w->mnu_SupColTableau}, {"SupCadre", w->mnu_SupCadre}, {"SupPage", w->mnu_SupPage},
            {"InitCoulCadre", w->mnu_InitCoulCadre}, {"Chercher", w->mnu_Chercher},
            {"Remplacer", w->mnu_Remplacer}, {"Selectout", w->mnu_Selectout},
        };
        QSet<QString> s;
        // Only enabled actions enter the set, so comparing it with an expected set fails both on
        // an item wrongly disabled and on one wrongly enabled.
        for (const auto& [name, a] : items)
            if (a->isEnabled())
                s.insert(QString::fromLatin1(name));
        return s;
    }
    // Lets each case write its expectation as a union, for example toujours + ens({"ColCadre"}).
    static QSet<QString> ens(std::initializer_list<const char*> names)
    {
        QSet<QString> s;
        for (const char* n : names)
            s.insert(QString::fromLatin1(n));
        return s;
    }
    // Setting focus is followed by an explicit GotFocus(i), so whatever the window does on that
    // signal runs with the frame's own index in TX_Cadre.
    static void activer(frmDoc* w, int i)
    {
        w->TX_Cadre[i]->setFocus();
        emit w->TX_Cadre[i]->GotFocus(i);
    }
};

} // namespace

// The cases share one window and run in order, each building on what the earlier ones left (a
// second sheet, an unlocked document, a selection), so reordering them changes every later
// expectation.
TEST_F(Menus, EditMenuEnablingFollowsTheWindowState)
{
    frmDoc* w = modele();
    ASSERT_NE(w, nullptr);
    // Frame f, with text and the trailing true, is where the caret, selection and field cases
    // work; the field case finds its field with FieldNext(0).
    const int f = ajouterCadre(w, 1, 500, 500, 3000, 1000, QStringLiteral("Texte "), true);
    const int g = ajouterCadre(w, 1, 500, 3000, 3000, 1000);
    // Frame g becomes row 1 of a group "L" of 3 rows; once the row frames are created, the test
    // takes g + 1 as the second row's frame.
    w->x_Doc->Cadres().Item(g)->setRowGroup(QStringLiteral("L"));
    w->x_Doc->Cadres().Item(g)->setRowNum(1);
    w->x_Doc->Cadres().Item(g)->setRowCount(3);
    w->fm_Creer_cadres_lignes(int16_t(g), 0);
    // Properties are applied once the row frames exist, before any case reads the menu.
    w->fm_Appliquer_proprietes_cadres();
    const int rang2 = g + 1;
    TXTextControl* tx = w->TX_Cadre[f];
    // The system clipboard holds text, which a frame may take.
    QGuiApplication::clipboard()->setText(QStringLiteral("collé"));
    // toujours holds the items expected enabled in every case, even on the bare sheet or a locked
    // document; cadre adds those expected whenever a frame has the keyboard.
    const QSet<QString> toujours = ens({"CoupChamp", "CoupCadre"});
    const QSet<QString> cadre = toujours + ens({"ColTexte", "Chercher", "Remplacer", "Selectout", "Supprimer",
                                                "InitCoulCadre", "SupCadre"});

    struct Case {
        const char* etat;
        std::function<void()> mettre;
        QSet<QString> attendu;
    };
    // SupPage first appears with the second sheet and stays in every later set, since that sheet
    // is never removed; ColCadre needs a held frame (g_Cadre_copie) and stays with it.
    const Case cases[] = {
        {"sheet, one sheet, nothing held", [&] { w->fm_Feuille_active(); }, toujours},
        {"sheet, a frame held",
         [&] { g_Cadre_copie = w->x_Doc->Cadres().Item(f); }, toujours + ens({"ColCadre"})},
        {"two sheets", [&] { w->fm_Ajouter_feuille(false); w->x_Doc->GoPage(1); },
         toujours + ens({"ColCadre", "Supprimer", "SupPage"})},
        {"locked", [&] { w->x_Doc->setLocked(true); }, toujours},
        {"a frame, caret in its text", [&] {
             // The previous case locked the document; without unlocking, this case would see only
             // toujours.
             w->x_Doc->setLocked(false);
             activer(w, f);
             // A caret with an empty selection: copy and cut of text stay disabled until the next
             // case selects three characters.
             tx->setSelStart(1);
             tx->setSelLength(0);
         }, cadre + ens({"CopCadre", "Supprimer", "SupPage"})},
        {"a selection", [&] { tx->setSelLength(3); },
         cadre + ens({"CopCadre", "SupPage", "CoupTexte", "CopTexte", "SupTexte"})},
        {"the caret on a field", [&] {
             // FieldNext(0) gives the first field of the frame, and the caret is put at its start
             // so the field items apply.
             tx->setFieldCurrent(tx->FieldNext(0));
             tx->setSelStart(tx->FieldStart());
         }, cadre + ens({"CopCadre", "SupPage", "CopChamp", "SupChamp"})},
        {"a first row frame", [&] { activer(w, g); }, cadre + ens({"SupPage"})},
        {"a row frame beyond the first", [&] { activer(w, rang2); }, toujours + ens({"Supprimer", "SupPage"})},
        {"a table with two rows", [&] {
             // The 2 by 2 table is inserted under program editing, which is switched off again
             // before the caret goes to 1, inside the table.
             activer(w, g);
             TXTextControl* t = w->TX_Cadre[g];
             t->setProgramEditing(true);
             t->TableInsert(2, 2, 0);
             t->setProgramEditing(false);
             t->setSelStart(1);
         }, cadre + ens({"SupPage", "SupLigTableau", "SupColTableau"})},
    };
    // Each message names the state, since the sets alone do not say which case failed.
    for (const Case& c : cases) {
        c.mettre();
        EXPECT_EQ(actifs(w), c.attendu) << c.etat;
    }
}

// Captions are checked after actifs each time, since the opening handler is what renames the undo
// and redo items.
TEST_F(Menus, UndoAndRedoCaptionsNameTheKind)
{
    frmDoc* w = modele();
    const int f = ajouterCadre(w, 1, 500, 500, 3000, 1000, QStringLiteral("abc"));
    TXTextControl* tx = w->TX_Cadre[f];
    activer(w, f);
    // With nothing typed yet, both captions say nothing can be taken back.
    actifs(w);
    EXPECT_EQ(w->mnu_Annuler->text(), QStringLiteral("Impossible d'annuler"));
    EXPECT_EQ(w->mnu_Repeter->text(), QStringLiteral("Impossible de répéter"));
    tx->setSelStart(3);
    QTest::keyClicks(w->pic_Espace->viewport(), QStringLiteral("de"));
    // Keys sent to the viewport must reach the frame; if "de" did not arrive, the rest would test
    // nothing, so the test is skipped.
    if (tx->Text() != QStringLiteral("abcde"))
        GTEST_SKIP() << "keys do not reach the control here";
    actifs(w);
    EXPECT_EQ(w->mnu_Annuler->text(), QStringLiteral("Annuler la saisie"));
    // One undo must remove both typed characters, "abcde" back to "abc".
    w->mnu_Annuler->trigger();
    EXPECT_EQ(tx->Text(), QStringLiteral("abc")) << "the typing run is undone as one step";
    actifs(w);
    EXPECT_EQ(w->mnu_Repeter->text(), QStringLiteral("Répéter la saisie"));
    tx->setSelStart(0);
    tx->setSelLength(2);
    // Backspace over a two-character selection is recorded as a deletion, which the undo caption
    // names.
    QTest::keyClick(w->pic_Espace->viewport(), Qt::Key_Backspace);
    actifs(w);
    EXPECT_EQ(w->mnu_Annuler->text(), QStringLiteral("Annuler la suppression"));
}

TEST_F(Menus, FileMenuSavesOnlyAnUnlockedDocument)
{
    frmDoc* w = modele();
    // The first menu bar entry is taken as Fichier; the full title list checked at the end
    // confirms that order.
    QMenu* fichier = w->menuBar()->actions().at(0)->menu();
    ASSERT_NE(fichier, nullptr);
    // Emitting aboutToShow runs the menu's enabling update without opening it on screen.
    emit fichier->aboutToShow();
    EXPECT_TRUE(w->mnu_Sauver->isEnabled());
    EXPECT_EQ(w->mnu_MiseEnPage->text(), QStringLiteral("&Propriétés..."));
    EXPECT_EQ(w->mnu_ListePages->text(), QStringLiteral("&Liste des feuilles..."));
    w->x_Doc->setLocked(true);
    emit fichier->aboutToShow();
    EXPECT_FALSE(w->mnu_Sauver->isEnabled());
    EXPECT_FALSE(w->mnu_SauverSous->isEnabled());
    // Saving through the toolbar's entry point does nothing either.
    wintest::DialogScript dlg;
    dlg.choose(g_Racine_Documents + "/Verrou.dbn");
    w->mnu_Sauver_Click();
    EXPECT_TRUE(dlg.requests.empty());
    EXPECT_FALSE(QFile::exists(g_Racine_Documents + "/Verrou.dbn"));
    QStringList titres;
    for (QAction* a : w->menuBar()->actions())
        titres << a->text();
    EXPECT_EQ(titres, (QStringList{"&Fichier", "&Edition", "&Affichage", "&Insertion", "F&ormat", "&Outils",
                                   "&Fenêtres", "&?"}));
}

TEST_F(Menus, SheetPopupItemsAddAndDeleteSheets)
{
    frmDoc* w = modele();
    testsupport::MsgBoxRecorder boxes;
    const QStringList attendu = {"Insérer un nouveau &cadre", "C&oller un cadre",
                                 "Ajouter une feuille à la &FIN du document",
                                 "Insérer une feuille &AVANT cette feuille", "&Propriétés de la feuille",
                                 "&Supprimer cette feuille"};
    // Separators are skipped, so only the six items' texts, with their access letters, are
    // compared.
    QStringList items;
    for (QAction* a : w->pop_Page->actions())
        if (!a->isSeparator())
            items << a->text();
    EXPECT_EQ(items, attendu);
    // Adding at the end gives two active sheets, the new one current at index 2.
    w->pop_InsPageFin->trigger();
    EXPECT_EQ(w->x_Doc->Pages().ActivesCount(), 2);
    EXPECT_EQ(w->x_Doc->CurrentPageIdx(), 2);
    // Inserting before sheet 2 makes the new sheet current at index 3 while its PageNum is 2: the
    // index is where it is stored, PageNum its place in the document.
    w->pop_InsPageAvant->trigger();
    EXPECT_EQ(w->x_Doc->CurrentPageIdx(), 3);
    EXPECT_EQ(w->x_Doc->Pages().Item(3)->PageNum(), 2);
    // Deleting asks through a message box, recorded by the MsgBoxRecorder, which names sheet 2;
    // the count returns to 2.
    w->pop_SupPage->trigger();
    EXPECT_EQ(w->x_Doc->Pages().ActivesCount(), 2);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].prompt, QStringLiteral("Supprimer la feuille 2 et tout ce qu'elle contient ?"));
}

TEST_F(Menus, SelectAllTakesTheWholeTableWhenTheCaretIsInOne)
{
    frmDoc* w = modele();
    const int f = ajouterCadre(w, 1, 500, 500, 6000, 3000, QStringLiteral("Avant"));
    TXTextControl* tx = w->TX_Cadre[f];
    tx->setProgramEditing(true);
    tx->setSelStart(tx->TextLength());
    // The table goes at the end of the text, after "Avant"; its returned number t addresses the
    // cells below.
    const int t = tx->TableInsert(2, 2);
    tx->setTableCellText(t, 1, 1, QStringLiteral("a"));
    tx->setProgramEditing(false);
    activer(w, f);
    tx->setSelStart(tx->TableCellStart(t, 1, 1));
    // The caret must be in the table for Select all to take the table rather than the whole text.
    ASSERT_NE(tx->TableAtInputPos(), 0);
    w->mnu_Selectout_Click();
    // The empty last cell receives a blank when the table is selected.
    EXPECT_EQ(tx->TableCellText(t, 2, 2), QStringLiteral(" ")) << "a blank in the empty last cell";
    // From the first cell's start to the last cell's end (the control may
    // widen a selection across cells to the table's edge).
    EXPECT_LE(tx->SelStart(), tx->TableCellStart(t, 1, 1) - 1);
    // With "Avant" five characters long, the selection must not start in that text.
    EXPECT_GE(tx->SelStart(), QStringLiteral("Avant").size());
    // The end may fall one short of the last cell's end, for its closing mark.
    EXPECT_GE(tx->SelStart() + tx->SelLength(), tx->TableCellStart(t, 2, 2) + tx->TableCellLength(t, 2, 2) - 1);
    // Outside a table, the whole text.
    tx->setSelStart(1);
    w->mnu_Selectout_Click();
    EXPECT_EQ(tx->SelStart(), 0);
    EXPECT_EQ(tx->SelLength(), tx->TextLength());
}

TEST_F(Menus, TheFormatBarFollowsAndFormatsTheFocusedFrame)
{
    frmDoc* w = modele();
    const int f = ajouterCadre(w, 1, 500, 500, 3000, 1000, QStringLiteral("abcdef"));
    TXTextControl* tx = w->TX_Cadre[f];
    BarreFormat* bar = BarreFormat::instance();
    ASSERT_NE(bar, nullptr);
    activer(w, f);
    // activer alone binds the bar to the frame; no refresh call is needed.
    EXPECT_EQ(bar->controle(), tx);
    tx->setSelStart(0);
    tx->setSelLength(3);
    // Bold and centring act on the first three characters; centred reads back as alignment 2.
    bar->gras->trigger();
    bar->centre->trigger();
    EXPECT_TRUE(tx->FontBold());
    EXPECT_EQ(tx->Alignment(), 2);
    // Setting the edit text and emitting textActivated stands for typing a size and pressing
    // Enter.
    bar->taille->setEditText(QStringLiteral("18"));
    emit bar->taille->textActivated(QStringLiteral("18"));
    EXPECT_EQ(tx->FontSize(), 18);
    // The caret elsewhere: the bar shows that text's format.
    tx->setSelStart(4);
    tx->setSelLength(1);
    bar->rafraichir();
    EXPECT_FALSE(bar->gras->isChecked());
    tx->setSelStart(0);
    tx->setSelLength(2);
    bar->rafraichir();
    EXPECT_TRUE(bar->gras->isChecked());
    EXPECT_EQ(bar->taille->currentText(), QStringLiteral("18"));
    // Changes made through the bar mark the document modified.
    EXPECT_TRUE(w->x_Doc->Modified());
}

// The document closed, the bar is greyed and shows no format; a frame of
// another document focused again binds it.
TEST_F(Menus, TheFormatBarIsEmptyAndGreyedOnceItsDocumentIsClosed)
{
    frmDoc* w = modele();
    const int f = ajouterCadre(w, 1, 500, 500, 3000, 1000, QStringLiteral("abcdef"));
    TXTextControl* tx = w->TX_Cadre[f];
    tx->setSelStart(0);
    tx->setSelLength(6);
    // The format is set before the frame has focus, so the bar's first refresh must read it from
    // the text.
    tx->setFontName(QStringLiteral("Courier New"));
    tx->setFontSize(18);
    tx->setFontBold(true);
    tx->setAlignment(2);
    BarreFormat* bar = BarreFormat::instance();
    ASSERT_NE(bar, nullptr);
    activer(w, f);
    bar->rafraichir();
    ASSERT_TRUE(bar->isEnabled());
    ASSERT_TRUE(bar->gras->isChecked());
    ASSERT_EQ(bar->taille->currentText(), QStringLiteral("18"));
    fermer(w);
    // Deferred deletions are delivered so the closed window is really gone before the area and the
    // bar are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(main->mdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(bar->controle(), nullptr);
    EXPECT_FALSE(bar->isEnabled());
    EXPECT_EQ(bar->police->currentText(), QString());
    EXPECT_EQ(bar->taille->currentText(), QString());
    // Every toggle of the bar must be off, the style ones and all four alignments.
    for (QAction* a : {bar->gras, bar->italique, bar->souligne, bar->gauche, bar->centre, bar->droite, bar->justifie})
        EXPECT_FALSE(a->isChecked()) << qPrintable(a->toolTip());
    // A screenshot is taken only when a capture folder is set.
    if (!capture::dossier().isEmpty()) {
        EXPECT_TRUE(capture::photo(*main, QStringLiteral("barre_format_sans_document")));
    }

    // A frame of a second document, focused, binds and enables the bar again.
    frmDoc* v = modele();
    const int g = ajouterCadre(v, 1, 500, 500, 3000, 1000, QStringLiteral("xyz"));
    activer(v, g);
    EXPECT_EQ(bar->controle(), v->TX_Cadre[g]);
    EXPECT_TRUE(bar->isEnabled());
}

// A Windows model's "Arial", which this machine draws with a stand-in: the
// format bar and the font dialog name it as stored, and OK without a change
// leaves family, size and style exactly as they were.
TEST_F(Menus, AWindowsFontKeepsItsNameThroughTheFormatBarAndTheFontDialog)
{
    frmDoc* w = modele();
    const int f = ajouterCadre(w, 1, 500, 500, 3000, 1000, QStringLiteral("abcdef"));
    TXTextControl* tx = w->TX_Cadre[f];
    activer(w, f);
    tx->setSelStart(0);
    tx->setSelLength(6);
    tx->setFontName(QStringLiteral("Arial"));
    tx->setFontSize(11);
    BarreFormat* bar = BarreFormat::instance();
    ASSERT_NE(bar, nullptr);
    bar->rafraichir();
    // The bar shows the stored name, not the family actually used to draw it.
    EXPECT_EQ(bar->police->currentText(), QStringLiteral("Arial"));
    // Bold through the bar must not replace the stored name with the drawn one.
    bar->gras->trigger();
    EXPECT_EQ(tx->FontName(), QStringLiteral("Arial"));

    testsupport::ModalScript script;
    QString famille, style, taille;
    // The script reads the dialog's three boxes as it opens, then presses OK without changing
    // anything.
    script.then<commondialog::FontDialog>([&](commondialog::FontDialog& d) {
        famille = d.familyEdit->text();
        style = d.styleEdit->text();
        taille = d.sizeEdit->text();
        d.okButton->click();
    });
    w->mnu_FtCaractere_Click();
    // Exactly one dialog opens, and it is the font dialog.
    EXPECT_EQ(script.classes, QStringList{"commondialog::FontDialog"});
    EXPECT_EQ(famille, QStringLiteral("Arial"));
    // The style box says "Gras" since bold was set through the bar just before.
    EXPECT_EQ(style, QStringLiteral("Gras"));
    EXPECT_EQ(taille, QStringLiteral("11"));
    EXPECT_EQ(tx->FontName(), QStringLiteral("Arial"));
    EXPECT_EQ(tx->FontSize(), 11);
    EXPECT_TRUE(tx->FontBold());
    EXPECT_FALSE(tx->FontItalic());
}

// A font chosen in the font dialog is a change of the document, as typing
// is: closing it asks to save. A cancelled dialog changes nothing.
TEST_F(Menus, AFontChosenInTheFontDialogMarksTheDocumentModified)
{
    frmDoc* w = modele();
    const int f = ajouterCadre(w, 1, 500, 500, 3000, 1000, QStringLiteral("abcdef"));
    TXTextControl* tx = w->TX_Cadre[f];
    activer(w, f);
    tx->setSelStart(0);
    tx->setSelLength(6);
    // The test relies on this leaving Modified false, so the check after the cancelled dialog
    // measures that dialog alone.
    w->x_Doc->NeedUpdate(false);
    {
        testsupport::ModalScript script;
        script.then<commondialog::FontDialog>([](commondialog::FontDialog& d) { d.cancelButton->click(); });
        w->mnu_FtCaractere_Click();
    }
    // Cancelling must leave the document unmodified.
    EXPECT_FALSE(w->x_Doc->Modified());
    {
        testsupport::ModalScript script;
        script.then<commondialog::FontDialog>([](commondialog::FontDialog& d) {
            d.underline->setChecked(true);
            d.okButton->click();
        });
        w->mnu_FtCaractere_Click();
    }
    // OK with underline checked changes the text and marks the document, as typing would.
    EXPECT_TRUE(tx->FontUnderLine());
    EXPECT_TRUE(w->x_Doc->Modified());
    // The format bar shows what the dialog gave.
    ASSERT_EQ(BarreFormat::instance()->controle(), tx);
    EXPECT_TRUE(BarreFormat::instance()->souligne->isChecked());
}

// On a selection whose parts differ, the font dialog shows what differs as
// undetermined, and OK changes only what the user chose: a new family leaves
// the bold part bold, the underlined part underlined and each colour its own.
TEST_F(Menus, TheFontDialogChangesOnlyWhatTheUserChoseOnAMixedSelection)
{
    frmDoc* w = modele();
    const int f = ajouterCadre(w, 1, 500, 500, 4000, 1000, QStringLiteral("abcdef"));
    TXTextControl* tx = w->TX_Cadre[f];
    activer(w, f);
    auto selection = [tx](int debut, int longueur) {
        tx->setSelStart(debut);
        tx->setSelLength(longueur);
    };
    selection(0, 6);
    tx->setFontName(QStringLiteral("Arial"));
    selection(0, 3);
    tx->setFontBold(true);
    // Characters 0 to 2 become bold with colour 0x0000FF; characters 2 and 3 are then underlined,
    // so character 2 has all three.
    tx->setForeColor(0x0000FF);
    selection(2, 2);
    tx->setFontUnderLine(true);
    selection(0, 6);

    testsupport::ModalScript script;
    QString style;
    Qt::CheckState souligne = Qt::Unchecked, barre = Qt::Unchecked;
    script.then<commondialog::FontDialog>([&](commondialog::FontDialog& d) {
        style = d.styleEdit->text();
        souligne = d.underline->checkState();
        barre = d.strikeOut->checkState();
        d.familyEdit->setText(QStringLiteral("Courier New"));
        d.okButton->click();
    });
    w->mnu_FtCaractere_Click();
    ASSERT_EQ(script.classes, QStringList{"commondialog::FontDialog"});
    // Bold differs across the selection, so the style box is left empty; underline covers part of
    // it, so its box is partly checked; no part is struck out.
    EXPECT_EQ(style, QString());
    EXPECT_EQ(souligne, Qt::PartiallyChecked);
    EXPECT_EQ(barre, Qt::Unchecked);

    // Each character as it stands now.
    const struct { int pos; bool gras; bool souligne; int couleur; } cas[] = {
        {0, true, false, 0x0000FF}, {2, true, true, 0x0000FF}, {3, false, true, 0}, {5, false, false, 0},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.pos);
        selection(c.pos, 1);
        EXPECT_EQ(tx->FontName(), QStringLiteral("Courier New"));
        EXPECT_EQ(tx->FontBold(), c.gras);
        EXPECT_FALSE(tx->FontItalic());
        EXPECT_EQ(tx->FontUnderLine(), c.souligne);
        EXPECT_EQ(tx->ForeColor(), c.couleur);
    }
    EXPECT_TRUE(w->x_Doc->Modified());
}

TEST_F(Menus, TheParagraphRulerSetsTabsAndIndentsOfTheFocusedFrame)
{
    frmDoc* w = modele();
    const int f = ajouterCadre(w, 1, 1500, 1500, 6000, 1500, QStringLiteral("a\tb"));
    TXTextControl* tx = w->TX_Cadre[f];
    activer(w, f);
    ReglePara* r = w->TX_Regle;
    ASSERT_EQ(r->controle(), tx);
    // The strip's origin is the frame's left edge on screen.
    const QPoint bord = w->pic_Espace->viewport()->mapTo(w, w->pic_Espace->mapFromScene(tx->mapToScene(0, 0)));
    // Zero twips must map to the frame's left edge, within a pixel, in the ruler's own
    // coordinates.
    EXPECT_NEAR(r->versPixels(0), bord.x() - r->x(), 1);
    // Five pixels above the strip's bottom is where clicks reach tab stops and indent marks.
    const int y = ReglePara::Hauteur - 5;
    // A click adds a left tab stop there.
    QTest::mouseClick(r, Qt::LeftButton, Qt::NoModifier, QPoint(int(r->versPixels(1500)), y));
    // Tab 1 is the one just added; 15 twips of tolerance absorb the pixel rounding.
    tx->setTabCurrent(1);
    EXPECT_NEAR(tx->TabPos(), 1500, 15);
    EXPECT_EQ(tx->TabType(), TXTextControl::TabLeft);
    EXPECT_TRUE(w->x_Doc->Modified());
    // Dragged along, then off the strip: moved, then removed.
    QTest::mousePress(r, Qt::LeftButton, Qt::NoModifier, QPoint(int(r->versPixels(tx->TabPos())), y));
    QTest::mouseMove(r, QPoint(int(r->versPixels(3000)), y));
    QTest::mouseRelease(r, Qt::LeftButton, Qt::NoModifier, QPoint(int(r->versPixels(3000)), y));
    EXPECT_NEAR(tx->TabPos(), 3000, 15);
    // Released 60 pixels below the strip, the tab is removed, so TabPos reads 0.
    QTest::mousePress(r, Qt::LeftButton, Qt::NoModifier, QPoint(int(r->versPixels(tx->TabPos())), y));
    QTest::mouseMove(r, QPoint(int(r->versPixels(3000)), y + 60));
    QTest::mouseRelease(r, Qt::LeftButton, Qt::NoModifier, QPoint(int(r->versPixels(3000)), y + 60));
    EXPECT_EQ(tx->TabPos(), 0);
    // The left indent mark pulled to 720 twips; the first line keeps its place.
    QTest::mousePress(r, Qt::LeftButton, Qt::NoModifier, QPoint(int(r->versPixels(0)) + 1, y));
    QTest::mouseMove(r, QPoint(int(r->versPixels(720)), y));
    QTest::mouseRelease(r, Qt::LeftButton, Qt::NoModifier, QPoint(int(r->versPixels(720)), y));
    EXPECT_NEAR(tx->IndentL(), 720, 15);
    // IndentFL about -720 keeps the first line at 0 while the rest moves to 720.
    EXPECT_NEAR(tx->IndentL() + tx->IndentFL(), 0, 15);
    // The sheet active: the ruler is bound to nothing.
    w->fm_Feuille_active();
    EXPECT_EQ(r->controle(), nullptr);
}

// No two items of the Edition menu share an access letter (a shared letter
// only moves between them), as the menu is built and once it has been
// opened: "&Remplacer..." keeps R, Annuler and Répéter being named by what
// the frame can take back ("Impossible de répéter").
TEST_F(Menus, NoTwoItemsOfTheEditMenuShareAnAccessLetter)
{
    frmDoc* w = modele();
    const int f = ajouterCadre(w, 1, 500, 500, 3000, 1000, QStringLiteral("abc"));
    const auto verifier = [&](const char* quand) {
        QMap<QChar, QStringList> lettres;
        for (QAction* a : w->mnu_Edition->actions()) {
            const QString t = a->text();
            // The letter after the first '&' is upper-cased, so "r" and "R" count as one; hidden
            // items, separators and texts without a letter after '&' are skipped.
            const int i = int(t.indexOf(QLatin1Char('&')));
            if (a->isVisible() && !a->isSeparator() && i >= 0 && i + 1 < t.size())
                lettres[t[i + 1].toUpper()] << t;
        }
        // Any letter listing two texts fails and prints both.
        for (const QStringList& textes : lettres)
            EXPECT_EQ(textes.size(), 1) << quand << ": " << textes.join(QStringLiteral(", ")).toStdString();
    };
    verifier("as built");
    EXPECT_EQ(w->mnu_Remplacer->text(), QStringLiteral("&Remplacer..."));
    activer(w, f);
    // Opening the menu renames Annuler and Répéter, so the letters are checked again afterwards.
    w->mnu_Edition_Click();
    verifier("once opened");
}

// Format > Paragraphe shows its lengths in the document's unit, as the frame
// dialog does ("1,00 cm", "0,39 pouce"), reads a length typed with a comma,
// and keeps a length the user left alone exactly as it was.
TEST_F(Menus, TheParagraphDialogShowsLengthsInTheDocumentsUnit)
{
    // The lengths are shown with the locale's decimal comma; without the French locale the test is
    // skipped.
    testsupport::UserLocale francais("fr_FR.UTF-8");
    if (!francais.active())
        GTEST_SKIP() << "fr_FR.UTF-8 is not installed (scripts/setup installs it)";
    struct Cas { int16_t unite; const char* gauche; const char* tape; int attendu; };
    // Traced: 567 twips is 567 / 1440 × 2.54 = 1.00 cm, or 0.39 inch; typed 2,5 cm gives 2.5 ×
    // 1440 / 2.54 ≈ 1417, hence 1418 within 15; typed 0.5 inch gives 720.
    for (const Cas& c : {Cas{0, "1,00 cm", "2,5", 1418}, Cas{1, "0,39 pouce", "0.5", 720}}) {
        SCOPED_TRACE(c.unite);
        frmDoc* w = modele();
        w->x_Doc->setUnits(c.unite);
        const int f = ajouterCadre(w, 1, 500, 500, 6000, 1000, QStringLiteral("abc"));
        TXTextControl* tx = w->TX_Cadre[f];
        activer(w, f);
        tx->setIndentL(567);
        tx->setIndentR(100);
        const int droite = tx->IndentR();
        QStringList textes;
        testsupport::ModalScript script;
        script.then([&](QDialog& d) {
            const QList<QSpinBox*> boites = d.findChildren<QSpinBox*>();
            // Five boxes are expected, the first being the left indent checked against gauche.
            ASSERT_EQ(boites.size(), 5);
            for (QSpinBox* b : boites)
                textes << b->text();
            d.show();
            boites[0]->setFocus();
            boites[0]->selectAll();
            QTest::keyClicks(boites[0], QString::fromUtf8(c.tape));
            boites[0]->interpretText();
            textes << boites[0]->text();
            // The right indent box is passed through untouched, so IndentR must stay exactly 100,
            // not rounded through its display.
            boites[1]->interpretText();   // passed through, unchanged
            d.accept();
        });
        w->mnu_FtParagraphe_Click();
        // Five texts as the dialog opened, plus the left box once retyped.
        ASSERT_EQ(textes.size(), 6);
        EXPECT_EQ(textes[0], QString::fromUtf8(c.gauche));
        // A dot typed is shown with a comma and two decimals: "0.5" becomes "0,50 pouce", "2,5"
        // becomes "2,50 cm".
        EXPECT_EQ(textes[5], QString::fromUtf8(c.tape).replace('.', ',') + (c.unite ? "0 pouce" : "0 cm"));
        EXPECT_NEAR(tx->IndentL(), c.attendu, 15);
        EXPECT_EQ(tx->IndentR(), droite);
        fermer(w);
    }
}

TEST_F(Menus, TheWindowsMenuListsTheOpenWindows)
{
    frmDoc* a = modele();
    frmDoc* b = modele();
    QMenu* fenetres = nullptr;
    for (QAction* m : b->menuBar()->actions())
        if (m->text() == QStringLiteral("&Fenêtres"))
            fenetres = m->menu();
    ASSERT_NE(fenetres, nullptr);
    // Entries for windows are recognised as an '&' followed by a digit, numbered in opening order
    // with each caption.
    for (int k = 0; k < 2; ++k) {   // twice: the list is rebuilt, not added to
        emit fenetres->aboutToShow();
        QStringList noms;
        for (QAction* x : fenetres->actions())
            if (x->text().startsWith(QLatin1Char('&')) && x->text().at(1).isDigit())
                noms << x->text();
        ASSERT_EQ(noms.size(), 2);
        EXPECT_EQ(noms[0], QStringLiteral("&1 ") + a->caption());
        EXPECT_EQ(noms[1], QStringLiteral("&2 ") + b->caption());
    }
    QStringList items;
    // The four arrangement commands come first in the menu.
    for (QAction* x : fenetres->actions().mid(0, 4))
        items << x->text();
    EXPECT_EQ(items, (QStringList{"Mosaïque &horizontale", "Mosaïque &verticale", "En &cascade",
                                  "Réorganiser les &icônes"}));
}

TEST_F(Menus, ToolsMenuOffersTheOpeningRejectsOnlyWhenThereAreSome)
{
    frmDoc* w = modele();
    // With no load rejects recorded, the list item is disabled; once v_Rejets_Chargement holds
    // text, it is enabled.
    w->mnu_Outils_Click();
    EXPECT_FALSE(w->mnu_ListeRejets->isEnabled());
    w->v_Rejets_Chargement = QStringLiteral("Champ [Ville] : variable absente du catalogue");
    w->mnu_Outils_Click();
    EXPECT_TRUE(w->mnu_ListeRejets->isEnabled());
    // Triggering copies the load rejects into x_Rejets.
    w->mnu_ListeRejets->trigger();
    EXPECT_EQ(w->x_Rejets, w->v_Rejets_Chargement);
    EXPECT_EQ(w->mnu_ListeRejets->text(), QStringLiteral("Liste des éléments &rejetés à l'ouverture"));
    EXPECT_EQ(w->mnu_ListeCat->text(), QStringLiteral("Liste des &catalogues"));
    EXPECT_EQ(w->mnu_Options->text(), QStringLiteral("&Options..."));
}

// The Windows menu's four items and About are the window's named items, and
// the arrangements keep what the user has: a cascade leaves windows of a
// usable size, the tilings leave minimised windows minimised, and arranging
// the icons moves only the minimised ones.
TEST_F(Menus, TheWindowsMenuArrangesWithoutShrinkingOrRestoring)
{
    frmDoc* a = modele();
    frmDoc* b = modele();
    frmDoc* c = modele();
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(c->mnu_MosaiqueH->text(), QStringLiteral("Mosaïque &horizontale"));
    EXPECT_EQ(c->mnu_MosaiqueV->text(), QStringLiteral("Mosaïque &verticale"));
    EXPECT_EQ(c->mnu_Cascade->text(), QStringLiteral("En &cascade"));
    EXPECT_EQ(c->mnu_ReorgIcones->text(), QStringLiteral("Réorganiser les &icônes"));
    EXPECT_EQ(c->mnu_Apropos->text(), QStringLiteral("&A propos de Brivalin..."));
    QMdiArea* zone = main->mdiArea();
    // Each document window sits in a QMdiSubWindow, its parent widget.
    auto sous = [](frmDoc* w) { return qobject_cast<QMdiSubWindow*>(w->parentWidget()); };
    QMdiSubWindow* sa = sous(a);
    QMdiSubWindow* sb = sous(b);
    QMdiSubWindow* sc = sous(c);
    const QSize vue = zone->viewport()->size();

    // After the cascade, each window is at least half the area in both directions, inside it, and
    // lower than the one opened before it.
    c->mnu_Cascade->trigger();
    for (QMdiSubWindow* s : {sa, sb, sc}) {
        EXPECT_FALSE(s->isMaximized());
        EXPECT_GE(s->width(), vue.width() / 2);
        EXPECT_GE(s->height(), vue.height() / 2);
        EXPECT_TRUE(zone->viewport()->rect().contains(s->geometry())) << "inside the area";
    }
    EXPECT_LT(sa->y(), sb->y());
    EXPECT_LT(sb->y(), sc->y());

    // Events are processed so the minimised state is settled before the tilings run.
    sa->showMinimized();
    QCoreApplication::processEvents();
    for (QAction* item : {c->mnu_MosaiqueH, c->mnu_MosaiqueV}) {
        item->trigger();
        EXPECT_TRUE(sa->isMinimized()) << qPrintable(item->text());
        EXPECT_FALSE(sb->geometry().intersects(sc->geometry())) << qPrintable(item->text());
    }
    // The last tiling, vertical, leaves the two open windows of equal height.
    EXPECT_EQ(sb->height(), sc->height());   // side by side
    const QRect avantB = sb->geometry(), avantC = sc->geometry();
    // The minimised window is moved away first, so rearranging the icons must bring it back to x 0
    // along the bottom while leaving the other two where they were.
    sa->move(200, 20);
    c->mnu_ReorgIcones->trigger();
    EXPECT_TRUE(sa->isMinimized());
    EXPECT_EQ(sa->x(), 0);
    EXPECT_EQ(sa->geometry().bottom(), zone->viewport()->rect().bottom()) << "along the bottom";
    EXPECT_EQ(sb->geometry(), avantB);
    EXPECT_EQ(sc->geometry(), avantC);

    // About goes through the main window's box.
    testsupport::ModalScript script;
    c->mnu_Apropos->trigger();
    EXPECT_EQ(script.classes, QStringList{"frmApropos"});
}
