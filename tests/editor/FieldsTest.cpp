// Fields in frame text: inserted from the variable chooser, removed at the
// caret, recoloured over a selection that spans a label; the frame controls'
// events; the Insert and Format menus with their commands.

#include "EditorSupport.h"

#include "rules/ClaCat.h"
#include "rules/ClaExpr.h"
#include "rules/ClaVariable.h"
#include "rules/ColVariables.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QSet>
#include <functional>

using namespace edtest;

namespace {

// Fixture of the field tests; through Editeur its SetUp empties the program's clipboard globals,
// and each test builds its own model with modeleCatalogue.
class Champs : public Editeur
{
protected:
    // A new maximised model with a fresh catalogue of two variables, Client and Ville, each titled
    // "Titre <code>" with data type "A"; the document names "Ventes" as its catalogue.
    frmDoc* modeleCatalogue()
    {
        frmDoc* w = modele();
        w->x_Cat = std::make_unique<ClaCat>();
        for (const char* code : {"Client", "Ville"}) {
            ClaVariable* v = w->x_Cat->Variables().Add(QString(), QString::fromLatin1(code), true, false);
            // The two trailing blanks stay in the label: the frame text shows "[Ville]" while the
            // Msg panel in FrameControlEvents shows "[Ville  ]".
            v->setLabel(QString::fromLatin1(code) + QStringLiteral("  "));   // trailing blanks are not shown
            v->setTitle(QStringLiteral("Titre ") + QString::fromLatin1(code));
            v->setDataType(QStringLiteral("A"));
        }
        // "Ventes" is also the FileName given to the catalogue before saving in
        // AModelWithFieldsSavesAndReadsBackEqual, so the reopened model can find it.
        w->x_Doc->setCatalogue(QStringLiteral("Ventes"));
        return w;
    }
    // GotFocus(i) is emitted by hand as well as setting focus, so the window's handling of a frame
    // taking focus runs with that frame's index.
    static void activer(frmDoc* w, int i)
    {
        w->TX_Cadre[i]->setFocus();
        emit w->TX_Cadre[i]->GotFocus(i);
    }
    // Inserts a field of that variable through Insert > Field.
    static void inserer(frmDoc* w, testsupport::MsgBoxRecorder&, const QString& code)
    {
        // The chooser gets this one code, then cancels; the destructor puts the previous pilot
        // back when inserer returns. An empty or unknown code makes the chooser cancel, so nothing
        // is inserted.
        ChoixVariables choix({code});
        w->mnu_InsChamp_Click();
    }
    // A frame holding that text, made active, with a field of that variable
    // inserted at its end; its number.
    static int cadreAvecChamp(frmDoc* w, testsupport::MsgBoxRecorder& boxes, const QString& texte,
                              const QString& code)
    {
        // The caret is put at the end of the text before inserting, so the label follows the text:
        // "A " becomes "A [Ville]".
        const int i = ajouterCadre(w, 1, 500, 500, 5000, 1500, texte);
        TXTextControl* tx = w->TX_Cadre[i];
        activer(w, i);
        tx->setSelStart(tx->TextLength());
        inserer(w, boxes, code);
        return i;
    }
    // Text the program adds at the end, not typed.
    static void ajouterFin(TXTextControl* tx, const QString& texte)
    {
        // Program editing is on only around this insertion, so the keys the tests send afterwards
        // are handled as the user's typing.
        tx->setProgramEditing(true);
        tx->setSelStart(tx->TextLength());
        tx->setSelText(texte);
        tx->setProgramEditing(false);
    }
};

} // namespace

TEST_F(Champs, AFieldChosenForTheFrameShowsItsLabelAndGetsItsObject)
{
    frmDoc* w = modeleCatalogue();
    testsupport::MsgBoxRecorder boxes;
    const int i = ajouterCadre(w, 1, 500, 500, 5000, 1500, QStringLiteral("Nom : "));
    TXTextControl* tx = w->TX_Cadre[i];
    activer(w, i);
    tx->setSelStart(tx->TextLength());
    // The caret's colours are read before the insertion; the new field object must carry these
    // same values.
    const int fond = tx->TextBkColor(), texte = tx->ForeColor();
    inserer(w, boxes, QStringLiteral("Client"));
    EXPECT_EQ(tx->Text(), QStringLiteral("Nom : [Client]"));
    ClaCadre* f = w->x_Doc->Cadres().Item(i);
    ASSERT_EQ(f->Champs.Count(), 1);
    ClaChamp* c = f->Champs.Item(1);
    EXPECT_EQ(c->Variable(), QStringLiteral("Client"));
    // The field object is tied to the control's first field by its number.
    EXPECT_EQ(c->TxFieldIndex(), tx->FieldNext(0));
    EXPECT_EQ(c->TextBkColorValue(), fond) << "the field keeps the caret's colours";
    EXPECT_EQ(c->ForeColorValue(), texte);
    EXPECT_TRUE(w->x_Doc->Modified());
    // Shown with the colouring pair while colouring is on.
    tx->setFieldCurrent(tx->FieldNext(0));
    tx->setSelStart(tx->FieldStart());
    tx->setSelLength(1);
    // With field colouring checked, the label's first character shows g_Couleur_fond_champ rather
    // than the caret's background.
    EXPECT_EQ(tx->TextBkColor(), w->mnu_ColorChamps->isChecked() ? g_Couleur_fond_champ : fond);
    tx->setSelLength(0);

    // An unknown code, or nothing chosen, inserts nothing.
    tx->setSelStart(0);
    // Both calls reach the chooser, which cancels for an unknown code and for an empty one, so the
    // count stays at 1.
    inserer(w, boxes, QStringLiteral("Inconnue"));
    inserer(w, boxes, QString());
    EXPECT_EQ(f->Champs.Count(), 1);
    // A row frame beyond the first takes no field.
    f->setRowGroup(QStringLiteral("L"));
    f->setRowNum(2);
    const int avant = boxes.boxes.size();
    w->fm_Inserer_champ(tx);
    EXPECT_EQ(boxes.boxes.size(), avant) << "the chooser is not even shown";
    f->setRowNum(0);
    f->setRowGroup(QString());
}

TEST_F(Champs, RemovingTheFieldAtTheCaretLeavesItsLabelAsText)
{
    frmDoc* w = modeleCatalogue();
    testsupport::MsgBoxRecorder boxes;
    const int i = cadreAvecChamp(w, boxes, QStringLiteral("A "), QStringLiteral("Ville"));
    TXTextControl* tx = w->TX_Cadre[i];
    ClaCadre* f = w->x_Doc->Cadres().Item(i);
    ASSERT_EQ(f->Champs.Count(), 1);
    // The colour is taken from the field object before it goes, to compare with the text left
    // behind.
    const int fond = f->Champs.Item(1)->TextBkColorValue();
    tx->setFieldCurrent(tx->FieldNext(0));
    tx->setSelStart(tx->FieldStart());
    // The caret sits at the field's start, which is how the command finds the field to remove.
    w->mnu_SupChamp_Click();
    EXPECT_EQ(f->Champs.Count(), 0);
    EXPECT_EQ(tx->FieldCount(), 0);
    EXPECT_EQ(tx->Text(), QStringLiteral("A [Ville]"));
    EXPECT_EQ(tx->FieldCurrent(), 0);
    // In "A [Ville]" position 3 is the V of the former label.
    tx->setSelStart(3);
    tx->setSelLength(1);
    EXPECT_EQ(tx->TextBkColor(), fond) << "the text left keeps the field's own colours";
}

// A field object whose label the text has lost makes the colouring fail:
// one box, and the control leaves program editing, so the user types into
// the frame again (and never into a label).
TEST_F(Champs, AColouringErrorLeavesTheFrameToTheUser)
{
    frmDoc* w = modeleCatalogue();
    testsupport::MsgBoxRecorder boxes;
    const int i = cadreAvecChamp(w, boxes, QStringLiteral("A "), QStringLiteral("Ville"));
    TXTextControl* tx = w->TX_Cadre[i];
    ClaCadre* f = w->x_Doc->Cadres().Item(i);
    // A second field object, number 9, whose label the text does not hold; colouring fails on it,
    // and the box names it as " champ  2", the frame's second object.
    f->Champs.Add(int16_t(9), QStringLiteral("Ville"));
    boxes.boxes.clear();
    w->mnu_ColorChamps_Click();
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_EQ(boxes.boxes[0].prompt, QStringLiteral("Erreur colorisation cadre ") + f->Key() + QStringLiteral(" champ  2"));
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Fonction : fa_Cad_Basculer_couleur_champs_cadre"));
    // After the error the control is out of program editing, so the "z" typed next lands in the
    // text.
    EXPECT_FALSE(tx->ProgramEditing());
    activer(w, i);
    tx->setSelStart(0);
    QTest::keyClicks(w->pic_Espace->viewport(), QStringLiteral("z"));
    EXPECT_EQ(tx->Text(), QStringLiteral("zA [Ville]"));
    tx->setFieldCurrent(tx->FieldNext(0));
    // One past the field start is inside "[Ville]"; the "y" typed there is refused and the text
    // stays "zA [Ville]".
    tx->setSelStart(tx->FieldStart() + 1);
    QTest::keyClicks(w->pic_Espace->viewport(), QStringLiteral("y"));
    EXPECT_EQ(tx->Text(), QStringLiteral("zA [Ville]"));
}

TEST_F(Champs, AFillColourOverHalfALabelGoesToTheWholeField)
{
    frmDoc* w = modeleCatalogue();
    testsupport::MsgBoxRecorder boxes;
    wintest::DialogScript dlg;
    // Colouring is turned off so the background read back is the one set here, not the display
    // colour of fields.
    if (w->mnu_ColorChamps->isChecked())
        w->mnu_ColorChamps_Click();
    const int i = cadreAvecChamp(w, boxes, QStringLiteral("abc "), QStringLiteral("Client"));
    TXTextControl* tx = w->TX_Cadre[i];
    // The text is now "abc [Client] fin".
    ajouterFin(tx, QStringLiteral(" fin"));
    // From "bc " to the middle of "[Client]".
    commondialog::setHandler([](const commondialog::Request& r) {
        commondialog::Reply reply;
        reply.accepted = r.kind == commondialog::Kind::Color;
        reply.color = 0x00FFFF;
        return reply;
    });
    // From 1, 7 characters cover "bc [Cli" (a0 b1 c2 space3 [4 C5 l6 i7), ending inside the label.
    tx->setSelStart(1);
    tx->setSelLength(7);
    w->mnu_CoulFondTexte_Click();
    // The handler is emptied so the colour answer does not reach later requests.
    commondialog::setHandler({});
    ClaChamp* c = w->x_Doc->Cadres().Item(i)->Champs.Item(1);
    EXPECT_EQ(c->TextBkColorValue(), 0x00FFFF);
    tx->setFieldCurrent(tx->FieldNext(0));
    const int fe = tx->FieldEnd();
    EXPECT_EQ(tx->SelStart(), 1);
    // The start stays at 1 and the end moves out to the field's end, as
    // fa_Cad_Selection_chevauche_champ does for an end inside a field.
    EXPECT_EQ(tx->SelStart() + tx->SelLength(), fe) << "the selection spans the whole label";
    tx->setSelStart(fe - 1);
    tx->setSelLength(1);
    EXPECT_EQ(tx->TextBkColor(), 0x00FFFF) << "the label's last character too";
}

TEST_F(Champs, InsertMenuEnablingAndCommands)
{
    frmDoc* w = modeleCatalogue();
    testsupport::MsgBoxRecorder boxes;
    // Opening the Insert menu through its click handler sets which items are enabled; the lambda
    // returns the short names of the enabled ones among these eight.
    auto actifs = [w] {
        w->mnu_Insertion_Click();
        QSet<QString> s;
        const std::pair<const char*, QAction*> items[] = {
            {"Champ", w->mnu_InsChamp}, {"Tableau", w->mnu_InsTableau}, {"Ligne", w->mnu_InsLigTableau},
            {"Colonne", w->mnu_InsColTableau}, {"Cadre", w->mnu_InsCadre}, {"Texte", w->mnu_InsTexte},
            {"Fixe", w->mnu_InsImageFixe}, {"Car", w->mnu_InsImageCar}};
        for (const auto& [n, a] : items)
            if (a->isEnabled())
                s.insert(QString::fromLatin1(n));
        return s;
    };
    const QSet<QString> texte = {"Champ", "Tableau", "Texte", "Fixe", "Car"};
    // With no frame focused only frame insertion is offered.
    EXPECT_EQ(actifs(), (QSet<QString>{"Cadre"})) << "on the sheet";
    // Insert > Frame: from the margins, a quarter of the sheet width high.
    w->mnu_InsCadre_Click();
    // The new frame is the last of the collection, so dernier and Count() both reach it.
    ClaCadre* f = dernier(w);
    EXPECT_EQ(f->Left(), 567);
    EXPECT_EQ(f->Top(), 567);
    EXPECT_EQ(f->Left() + f->Width(), 11339);
    EXPECT_EQ(f->Top() + f->Height(), 2976);
    const int i = w->x_Doc->Cadres().Count();
    TXTextControl* tx = w->TX_Cadre[i];
    activer(w, i);
    EXPECT_EQ(actifs(), texte);
    w->x_Doc->setEdition(1);
    // An edition removes only field insertion; a locked document enables none of the eight.
    EXPECT_EQ(actifs(), texte - QSet<QString>({"Champ"})) << "no field in an edition";
    w->x_Doc->setEdition(0);
    w->x_Doc->setLocked(true);
    EXPECT_TRUE(actifs().isEmpty());
    w->x_Doc->setLocked(false);

    // Insert > Table: the dialog's two rows and two columns at the caret.
    DialoguesConfirmes ok;
    w->mnu_InsTableau_Click();
    ASSERT_NE(tx->TableAtInputPos(), 0);
    const int t = tx->TableAtInputPos();
    EXPECT_EQ(tx->TableRows(t), 2);
    EXPECT_EQ(tx->TableColumns(t), 2);
    // With the caret in a table, row and column insertion join the frame items.
    EXPECT_EQ(actifs(), texte + QSet<QString>({"Ligne", "Colonne"}));
    // Each command adds one row or column to the table at the caret: 2 x 2 becomes 3 x 3.
    w->mnu_InsLigTableau_Click();
    w->mnu_InsColTableau_Click();
    EXPECT_EQ(tx->TableRows(t), 3);
    EXPECT_EQ(tx->TableColumns(t), 3);
}

TEST_F(Champs, ImagesAndTextFilesGoIntoTheFrameAndBadFilesAreRefused)
{
    frmDoc* w = modeleCatalogue();
    testsupport::MsgBoxRecorder boxes;
    wintest::DialogScript dlg;
    // An empty frame, so the first object found is the picture inserted below.
    const int i = ajouterCadre(w, 1, 500, 500, 5000, 3000, QString());
    TXTextControl* tx = w->TX_Cadre[i];
    activer(w, i);
    const QString png = root->path() + "/logo.png";
    QImage img(20, 10, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(img.save(png));
    // choose gives the path to the next file chooser; requests records each one, with its title.
    dlg.choose(png);
    w->mnu_InsImageCar_Click();
    EXPECT_NE(tx->ObjectNext(0), 0);
    ASSERT_EQ(dlg.requests.size(), 1u);
    EXPECT_EQ(dlg.requests[0].title, QStringLiteral("Insérer une Image"));

    // A file that is not a picture: a message, nothing inserted.
    const QString faux = root->path() + "/faux.png";
    QFile ff(faux);
    ASSERT_TRUE(ff.open(QIODevice::WriteOnly));
    ff.write("pas une image");
    ff.close();
    // The number after the first object; the same value after the refused file shows no object was
    // added.
    const int objets = tx->ObjectNext(tx->ObjectNext(0));
    dlg.choose(faux);
    boxes.boxes.clear();
    w->mnu_InsImageFixe_Click();
    EXPECT_EQ(tx->ObjectNext(tx->ObjectNext(0)), objets);
    ASSERT_EQ(boxes.boxes.size(), 1);
    EXPECT_TRUE(boxes.boxes[0].prompt.startsWith(QStringLiteral("Impossible d'insérer l'image ")));
    EXPECT_EQ(boxes.boxes[0].title, QStringLiteral("Fonction : fm_Poser_nouvelle_image"));

    // A text file.
    const QString txt = root->path() + "/lettre.txt";
    QFile ft(txt);
    ASSERT_TRUE(ft.open(QIODevice::WriteOnly));
    // A CRLF file; the frame holds it with "\n" line breaks.
    ft.write("Bonjour\r\nMadame");
    ft.close();
    dlg.choose(txt);
    w->mnu_InsTexte_Click();
    EXPECT_TRUE(tx->Text().contains(QStringLiteral("Bonjour\nMadame")));
    const QString avant = tx->Text();
    // Binary or huge: refused with the message, the frame unchanged.
    const QString bin = root->path() + "/donnees.txt";
    QFile fb(bin);
    ASSERT_TRUE(fb.open(QIODevice::WriteOnly));
    // A NUL byte makes this file refused, like the next one of 5 MiB, each with one message and no
    // change to the text.
    fb.write(QByteArray("abc\0def", 7));
    fb.close();
    const QString gros = root->path() + "/gros.txt";
    QFile fg(gros);
    ASSERT_TRUE(fg.open(QIODevice::WriteOnly));
    fg.write(QByteArray(5 * 1024 * 1024, 'x'));
    fg.close();
    for (const QString& p : {bin, gros}) {
        boxes.boxes.clear();
        dlg.choose(p);
        w->mnu_InsTexte_Click();
        EXPECT_EQ(tx->Text(), avant) << qPrintable(p);
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_EQ(boxes.boxes[0].prompt, QStringLiteral("Impossible d'importer le fichier ") + p);
    }
    // The next text dialog starts from the last file's name.
    dlg.choose(QString());
    w->mnu_InsTexte_Click();
    EXPECT_EQ(dlg.requests.back().fileName, QStringLiteral("gros.txt"));
}

TEST_F(Champs, FormatMenuEnabling)
{
    frmDoc* w = modeleCatalogue();
    testsupport::MsgBoxRecorder boxes;
    // Enabled items of the Format menu by text, mnemonics included, in menu order, separators
    // skipped.
    auto actifs = [w] {
        w->mnu_Format_Click();
        QStringList s;
        for (QAction* a : w->mnu_Format->actions())
            if (!a->isSeparator() && a->isEnabled())
                s << a->text();
        return s;
    };
    EXPECT_EQ(actifs(), QStringList{"&Feuille..."}) << "on the sheet";
    const int i = ajouterCadre(w, 1, 500, 500, 5000, 1500, QStringLiteral("x "));
    TXTextControl* tx = w->TX_Cadre[i];
    activer(w, i);
    // The frame item is offered where its command acts: a frame of a model.
    const QStringList base = {"Police de &caractères...", "P&uces et numéros...", "C&ouleur de remplissage...",
                              "&Paragraphe...", "&Bordures du paragraphe...", "C&adre...", "&Feuille..."};
    EXPECT_EQ(actifs(), base);
    // A group's first row too; not a row beyond it, nor a frame of an edition.
    ClaCadre* f = w->x_Doc->Cadres().Item(i);
    // The first row of a two-row group keeps the frame item; row 2 loses it, and so does a frame
    // of an edition (1).
    f->setRowGroup(QStringLiteral("Lignes"));
    f->setRowNum(1);
    f->setRowCount(2);
    EXPECT_TRUE(actifs().contains(QStringLiteral("C&adre...")));
    f->setRowNum(2);
    EXPECT_FALSE(actifs().contains(QStringLiteral("C&adre...")));
    f->setRowNum(0);
    f->setRowGroup(QString());
    w->x_Doc->setEdition(1);
    EXPECT_FALSE(actifs().contains(QStringLiteral("C&adre...")));
    w->x_Doc->setEdition(0);
    tx->setSelStart(tx->TextLength());
    inserer(w, boxes, QStringLiteral("Client"));
    tx->setFieldCurrent(tx->FieldNext(0));
    tx->setSelStart(tx->FieldStart());
    QStringList avecChamp = base;
    // With the caret on a field, the field item comes at index 5, between the paragraph borders
    // and the frame items.
    avecChamp.insert(5, QStringLiteral("C&hamp..."));
    EXPECT_EQ(actifs(), avecChamp);
    w->x_Doc->setEdition(2);
    // Edition mode 2 leaves no Format item enabled.
    EXPECT_TRUE(actifs().isEmpty()) << "an edition in print mode";
    w->x_Doc->setEdition(0);
}

TEST_F(Champs, FrameControlEvents)
{
    frmDoc* w = modeleCatalogue();
    testsupport::MsgBoxRecorder boxes;
    const int i = cadreAvecChamp(w, boxes, QStringLiteral("ab "), QStringLiteral("Ville"));
    TXTextControl* tx = w->TX_Cadre[i];
    // The modified flag is reset so the checks below see only what the keys do.
    w->x_Doc->NeedUpdate(false);

    // The caret moved: its column noted and shown, but not while the document
    // is locked.
    tx->setSelStart(0);
    // Sentinels: they must survive a key pressed while locked and change once unlocked.
    w->x_Position_curseur[2] = -1;
    main->setPanneau(QStringLiteral("Ligne"), QStringLiteral("avant"));
    w->x_Doc->setLocked(true);
    QTest::keyClick(w->pic_Espace->viewport(), Qt::Key_Right);
    EXPECT_EQ(w->x_Position_curseur[2], -1);
    EXPECT_EQ(main->panneau("Ligne"), QStringLiteral("avant"));
    w->x_Doc->setLocked(false);
    QTest::keyClick(w->pic_Espace->viewport(), Qt::Key_Right);
    // A caret still at 0 means key events do not reach the control on this platform, so the rest
    // is skipped.
    if (tx->SelStart() == 0)
        GTEST_SKIP() << "keys do not reach the control here";
    EXPECT_EQ(w->x_Position_curseur[2], 2);
    EXPECT_NE(main->panneau("Ligne"), QStringLiteral("avant"));

    // Typing marks the document modified, but not while it is locked.
    w->x_Doc->setLocked(true);
    tx->setSelStart(0);
    QTest::keyClicks(w->pic_Espace->viewport(), QStringLiteral("z"));
    EXPECT_FALSE(w->x_Doc->Modified());
    w->x_Doc->setLocked(false);
    QTest::keyClicks(w->pic_Espace->viewport(), QStringLiteral("y"));
    // The "y" leads the text if the locked "z" was refused, or follows it if it went in without
    // marking the document modified.
    if (!tx->Text().startsWith(QLatin1Char('y')) && !tx->Text().startsWith(QStringLiteral("zy")))
        GTEST_SKIP() << "keys do not reach the control here";
    EXPECT_TRUE(w->x_Doc->Modified());

    // Insert toggles overwrite; Shift+Insert does not.
    const bool mode = tx->InsertionMode();
    QTest::keyClick(w->pic_Espace->viewport(), Qt::Key_Insert);
    EXPECT_EQ(tx->InsertionMode(), !mode);
    QTest::keyClick(w->pic_Espace->viewport(), Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(tx->InsertionMode(), !mode);
    // The third Insert puts the original insertion mode back for the steps that follow.
    QTest::keyClick(w->pic_Espace->viewport(), Qt::Key_Insert);

    // Entering the field shows it in the "Msg" panel; leaving clears it.
    tx->setFieldCurrent(tx->FieldNext(0));
    const int fs = tx->FieldStart();
    tx->setSelStart(0);
    // Moving right from 0 up to the field start enters the field, as a user walking the text
    // would.
    for (int k = 0; k < fs; ++k)
        QTest::keyClick(w->pic_Espace->viewport(), Qt::Key_Right);
    // The panel shows the label with its two trailing blanks, then the variable's code.
    EXPECT_EQ(main->panneau("Msg"), QStringLiteral(" Champ [Ville  ] Variable Ville"));
    QTest::keyClick(w->pic_Espace->viewport(), Qt::Key_Home);
    EXPECT_EQ(main->panneau("Msg"), QString());

    // Page Down in a frame shows the next sheet.
    w->fm_Ajouter_feuille(false);
    // With a second sheet added and the first shown again, Page Down in the frame moves to sheet
    // 2.
    w->x_Doc->GoPage(1);
    activer(w, i);
    QTest::keyClick(w->pic_Espace->viewport(), Qt::Key_PageDown);
    EXPECT_EQ(w->x_Doc->CurrentPageIdx(), 2);

    // A control error: one log line, no box.
    g_Journal = -1;
    g_Journal_buffer.clear();
    bool annule = false;
    boxes.boxes.clear();
    // The last argument is the handler's cancel flag, which must come back true; the code and
    // message reappear in the log line after the frame's key.
    emit tx->Error(i, 31003, QStringLiteral("Aucun champ courant"), 0, QString(), QString(), 0, &annule);
    EXPECT_TRUE(annule);
    EXPECT_TRUE(g_Journal_buffer.contains(QStringLiteral("Erreur ") + w->x_Doc->Cadres().Item(i)->Key()
                                          + QStringLiteral(" [31003]Aucun champ courant")));
    EXPECT_TRUE(boxes.boxes.isEmpty());
    g_Journal = 0;
}

TEST_F(Champs, AModelWithFieldsSavesAndReadsBackEqual)
{
    frmDoc* w = modeleCatalogue();
    testsupport::MsgBoxRecorder boxes;
    const int i = cadreAvecChamp(w, boxes, QStringLiteral("Client : "), QStringLiteral("Client"));
    TXTextControl* tx = w->TX_Cadre[i];
    tx->setProgramEditing(true);
    // " à " is written at the caret, after the first field, then a Ville field follows it.
    tx->setSelText(QStringLiteral(" à "));
    tx->setProgramEditing(false);
    inserer(w, boxes, QStringLiteral("Ville"));
    const QString path = g_Racine_Documents + "/Champs.dbn";
    wintest::DialogScript dlg;
    dlg.choose(path);
    // The catalogue is written where the reopened model looks for it.
    w->x_Cat->FileName = QStringLiteral("Ventes");
    // The catalogue is saved under the catalogues root as Ventes.cbn, the name the document refers
    // to.
    w->x_Cat->FilePath = g_Racine_Catalogues + QStringLiteral("/Ventes.cbn");
    ASSERT_GT(w->x_Cat->Save(), 0);
    w->mnu_SauverSous_Click();
    ASSERT_TRUE(QFile::exists(path));
    const QString texte = tx->Text();
    QStringList variables;
    // Each field as "variable#number", in collection order; the reopened model must list the same.
    for (ClaChamp* c : w->x_Doc->Cadres().Item(i)->Champs.NewEnum())
        variables << c->Variable() + QLatin1Char('#') + QString::number(c->TxFieldIndex());
    fermer(w);
    // The window is gone after fermer, so the pointer is dropped before reopening.
    w = nullptr;
    w = ouvrir(path);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->TX_Cadre[i]->Text(), texte);
    QStringList relues;
    for (ClaChamp* c : w->x_Doc->Cadres().Item(i)->Champs.NewEnum())
        relues << c->Variable() + QLatin1Char('#') + QString::number(c->TxFieldIndex());
    EXPECT_EQ(relues, variables);
}

TEST(ChevaucheChamp, ASelectionTouchingAFieldWidensToItsEdge)
{
    // A selection s..e and a field fs..fe; s and e are passed by reference and come back possibly
    // widened, with whether the selection touches the field.
    struct Case { int s, e, fs, fe; bool touche; int s2, e2; };
    const Case cases[] = {
        {5, 9, 7, 12, true, 5, 12},    // the end inside: widened to the field's end
        {8, 9, 7, 12, true, 7, 9},     // the start inside: only the start moves
        {2, 20, 7, 12, true, 2, 20},   // around the field: nothing changes
        {2, 4, 7, 12, false, 2, 4},
        {13, 15, 7, 12, false, 13, 15},
    };
    // A selection around the whole field counts as touching but keeps both ends; ones wholly
    // before or after keep their ends and return false.
    for (const Case& c : cases) {
        int s = c.s, e = c.e;
        EXPECT_EQ(fa_Cad_Selection_chevauche_champ(s, e, c.fs, c.fe), c.touche) << c.s << ".." << c.e;
        EXPECT_EQ(s, c.s2) << c.s << ".." << c.e;
        EXPECT_EQ(e, c.e2) << c.s << ".." << c.e;
    }
}

TEST_F(Champs, MenuCommandsNeverLeaveHalfALabel)
{
    frmDoc* w = modeleCatalogue();
    testsupport::MsgBoxRecorder boxes;
    const int i = cadreAvecChamp(w, boxes, QStringLiteral("abc "), QStringLiteral("Client"));
    TXTextControl* tx = w->TX_Cadre[i];
    ajouterFin(tx, QStringLiteral(" fin"));
    // Three editing commands on the same half-label selection; the clipboard is refilled with
    // "xyz" before each.
    const std::function<void()> commandes[] = {
        [w] { w->mnu_SupTexte_Click(); },
        [w] { w->mnu_CoupTexte_Click(); },
        [w] { w->mnu_ColTexte_Click(); },
    };
    for (const auto& c : commandes) {
        QGuiApplication::clipboard()->setText(QStringLiteral("xyz"));
        // From 2, six characters cover "c [Cli" of "abc [Client] fin".
        tx->setSelStart(2);          // from "c " to the middle of "[Client]"
        tx->setSelLength(6);
        c();
        const QString t = tx->Text();
        const bool entier = t.contains(QStringLiteral("[Client]"));
        // Either the whole label stays, and then its field object must too, or no piece of it
        // remains.
        const bool parti = !t.contains(QStringLiteral("[Cl")) && !t.contains(QStringLiteral("ent]"));
        EXPECT_TRUE(entier || parti) << qPrintable(t);
        if (entier) {
            EXPECT_EQ(tx->FieldCount(), 1) << qPrintable(t);
        }
    }
}

// Text deleted over a whole field label takes the field with it, however it
// goes: Del, cut, or a letter typed over the selection. The clipboard keeps
// its own copy of the field it held; a save with the colouring off and the
// Edit menu's colour reset run without a box; Undo brings the field back
// with its label, Redo takes it away again.
TEST_F(Champs, DeletingAFieldLabelDeletesTheFieldUntilUndone)
{
    struct Cas { const char* nom; std::function<void(frmDoc*)> effacer; QString reste; };
    // Removing "c [Client] " from "abc [Client] fin" leaves "abfin"; typing x over it leaves
    // "abxfin".
    const Cas cas[] = {
        {"Suppr", [](frmDoc* w) { QTest::keyClick(w->pic_Espace->viewport(), Qt::Key_Delete); }, "abfin"},
        {"couper", [](frmDoc* w) { w->mnu_CoupTexte_Click(); }, "abfin"},
        {"frappe", [](frmDoc* w) { QTest::keyClicks(w->pic_Espace->viewport(), QStringLiteral("x")); }, "abxfin"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        frmDoc* w = modeleCatalogue();
        testsupport::MsgBoxRecorder boxes;
        const int i = cadreAvecChamp(w, boxes, QStringLiteral("abc "), QStringLiteral("Client"));
        TXTextControl* tx = w->TX_Cadre[i];
        ajouterFin(tx, QStringLiteral(" fin"));
        const QString avant = tx->Text();
        ASSERT_EQ(avant, QStringLiteral("abc [Client] fin"));
        ClaCadre* f = w->x_Doc->Cadres().Item(i);
        ASSERT_EQ(f->Champs.Count(), 1);
        const int numero = tx->FieldNext(0);
        activer(w, i);
        tx->setFieldCurrent(numero);
        // Copying the field puts the frame's own object in g_Champ_copie, which the later check
        // expects to be replaced by a separate copy.
        w->mnu_CopChamp_Click();
        ClaChamp* tenu = f->Champs.Item(1);
        ASSERT_EQ(g_Champ_copie, tenu);

        tx->setSelStart(2);          // "c [Client] "
        tx->setSelLength(11);
        c.effacer(w);
        ASSERT_EQ(tx->Text(), c.reste);
        EXPECT_EQ(tx->FieldCount(), 0);
        EXPECT_EQ(f->Champs.Count(), 0) << "the field left with its label";
        EXPECT_NE(g_Champ_copie, tenu) << "the clipboard holds its own copy";
        ASSERT_NE(g_Champ_copie, nullptr);
        EXPECT_EQ(g_Champ_copie->Variable(), QStringLiteral("Client"));

        // Colouring goes off before the save, which must raise no box and leave the document
        // unmodified.
        if (w->mnu_ColorChamps->isChecked())
            w->mnu_ColorChamps_Click();
        boxes.boxes.clear();
        wintest::DialogScript dlg;
        // Each case saves under its own name, so no case finds the previous one's file.
        dlg.choose(g_Racine_Documents + QStringLiteral("/Sans champ ") + QString::fromLatin1(c.nom) + ".dbn");
        w->mnu_SauverSous_Click();
        EXPECT_TRUE(boxes.boxes.isEmpty()) << qPrintable(boxes.boxes.value(0).prompt);
        EXPECT_FALSE(w->x_Doc->Modified());

        // The Edit menu's click handler sets enabling; Annuler must be enabled after the save.
        w->mnu_Edition_Click();
        EXPECT_TRUE(w->mnu_Annuler->isEnabled());
        w->mnu_Annuler_Click();
        EXPECT_EQ(tx->Text(), avant);
        ASSERT_EQ(f->Champs.Count(), 1) << "undo brings the field back";
        // Undo brings the field back under its former number, the control's only field.
        EXPECT_EQ(f->Champs.Item(1)->TxFieldIndex(), numero);
        EXPECT_EQ(f->Champs.Item(1)->Variable(), QStringLiteral("Client"));
        EXPECT_EQ(tx->fieldNumbers(), QList<int>{numero});
        EXPECT_TRUE(w->x_Doc->Modified());
        // Redo takes text and field away again; a second undo restores them for the colouring
        // checks.
        w->mnu_Repeter_Click();
        EXPECT_EQ(tx->Text(), c.reste);
        EXPECT_EQ(f->Champs.Count(), 0);
        w->mnu_Annuler_Click();
        EXPECT_EQ(f->Champs.Count(), 1);
        // The colouring and the colour reset find the field again.
        w->mnu_ColorChamps_Click();
        w->mnu_InitCoulCadre_Click();
        EXPECT_TRUE(boxes.boxes.isEmpty()) << qPrintable(boxes.boxes.value(0).prompt);
        // Each case opens its own model, so it is closed before the next one.
        fermer(w);
    }
}
