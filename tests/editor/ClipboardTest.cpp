// The program clipboard between document windows: frames with their text and
// place, fields with their expression, field conditions, text through the
// system clipboard, and what a paste needs before it is allowed.

#include "EditorSupport.h"

#include "document/ClaCadre.h"
#include "document/ClaChamp.h"
#include "document/ClaPage.h"
#include "document/ColCadres.h"
#include "document/ColChamps.h"
#include "document/ColPages.h"
#include "editor/ModPressePapiers.h"
#include "rules/ClaCat.h"
#include "shell/frmCarnet.h"
#include "tests/common/ModalScript.h"
#include "rules/ClaCond.h"
#include "rules/ClaExpr.h"
#include "rules/ClaVariable.h"
#include "rules/ColVariables.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QLabel>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <utility>

using namespace edtest;

namespace {

// Test fixture whose helpers build a model bound to a chosen catalogue, make a frame the window's
// active control, make the sheet active instead, and put the caret on a frame's first field, which
// are the states the clipboard commands read before acting.
class PressePapiers : public Editeur
{
protected:
    // A model bound to a catalogue holding these variables.
    frmDoc* modeleAvec(const QString& catalogue, const QStringList& variables)
    {
        // Starts from a plain model and gives it a fresh ClaCat, so the paste checks know only the
        // variables listed here plus whatever entries the new catalogue already holds.
        frmDoc* w = modele();
        w->x_Cat = std::make_unique<ClaCat>();
        for (const QString& v : variables) {
            ClaVariable* e = w->x_Cat->Variables().Item(v);   // a standard entry
            // Only a name the catalogue does not already have gets a new entry; either way the
            // same entry then receives its title and label, so no name is added twice.
            if (!e)
                e = w->x_Cat->Variables().Add(QString(), v, true, false);
            // For "Client" the title becomes "Client du client" and the label the bare name
            // "Client".
            e->setTitle(v + QStringLiteral(" du client"));
            e->setLabel(v);
        }
        // The catalogue's name is stored on the document apart from x_Cat, so two windows built
        // here with different names differ in name as well as in content.
        w->x_Doc->setCatalogue(catalogue);
        return w;
    }
    static void activer(frmDoc* w, int i)
    {
        // Focus passes through the sheet to the frame.
        w->pic_Espace->setFocus();
        w->TX_Cadre[i]->setFocus();
        // Offscreen the scene may not pass the focus on at once: the window's
        // notion of its active control is what the commands read.
        emit w->TX_Cadre[i]->GotFocus(i);
    }
    // Makes the sheet, not a frame, the active place; Edit > Paste > Frame acts only then, as the
    // first test shows.
    static void surFeuille(frmDoc* w) { w->fm_Feuille_active(); }
    static void surChamp(TXTextControl* tx)
    {
        // FieldNext(0) gives the frame's first field; it becomes current and the caret goes to its
        // start, where the field copy commands look for the field to copy.
        tx->setFieldCurrent(tx->FieldNext(0));
        tx->setSelStart(tx->FieldStart());
    }
};

} // namespace

TEST_F(PressePapiers, AFrameCopiedAtZoomFiftyPastesBesideItselfAndInAnotherWindow)
{
    // Set up before any window opens so that it can record and answer the rejects notebook that
    // the cross-window paste shows modally.
    testsupport::ModalScript carnets;
    frmDoc* a = modeleAvec(QStringLiteral("CatA"), {QStringLiteral("Client")});
    // The frame sits at left 500, top 700, 2000 wide and 1000 high; it carries a field, which the
    // next lines colour and label.
    const int i = ajouterCadre(a, 1, 500, 700, 2000, 1000, QStringLiteral("Bonjour "), true);
    a->x_Doc->Cadres().Item(i)->setBackColor(0x00FF00);
    a->x_Doc->Cadres().Item(i)->Champs.Item(1)->setLabel(QStringLiteral("Client"));
    // At zoom 50 the positions asserted below are still in document units, so the pasted frame's
    // offset is not scaled by the zoom.
    a->fa_Doc_Zoomer_document(QStringLiteral("50"));
    activer(a, i);
    a->mnu_CopCadre_Click();
    // While its window is open the clipboard holds the frame object itself, the very frame of the
    // document.
    ASSERT_EQ(g_Cadre_copie, a->x_Doc->Cadres().Item(i));
    EXPECT_EQ(g_Copie_champ, 0) << "a frame copy leaves the field flag";

    // Edit > Paste > Frame wants the sheet active.
    a->mnu_ColCadre_Click();
    // With the focus still in the frame, the frame paste adds nothing.
    EXPECT_EQ(a->x_Doc->Cadres().Count(), 1) << "not with the focus in a frame";
    surFeuille(a);
    a->mnu_ColCadre_Click();
    ASSERT_EQ(a->x_Doc->Cadres().Count(), 2);
    ClaCadre* f = dernier(a);
    // Pasted within the same document the copy lands 100 units right and down of the original, 500
    // to 600 and 700 to 800, with the same size and back colour.
    EXPECT_EQ(f->Left(), 600);
    EXPECT_EQ(f->Top(), 800);
    EXPECT_EQ(f->Width(), 2000);
    EXPECT_EQ(f->Height(), 1000);
    EXPECT_EQ(f->BackColor(), 0x00FF00);
    // The copy gets its own key, so the document never holds two frames with the same key.
    EXPECT_NE(f->Key(), a->x_Doc->Cadres().Item(i)->Key());
    EXPECT_EQ(a->TX_Cadre[2]->Text(), QStringLiteral("Bonjour [Client]"));
    EXPECT_EQ(f->Champs.Count(), 1) << "its field comes along";

    EXPECT_TRUE(a->x_Rejets.isEmpty()) << "within one document nothing is reconciled";

    // Another window, another catalogue without "Client", pasted at a right
    // click: the reconciliation drops the field (its label stays as text) and
    // the rejects notebook tells it, modally.
    frmDoc* b = modeleAvec(QStringLiteral("CatB"), {QStringLiteral("Ville")});
    b->fa_Doc_Zoomer_document(QStringLiteral("100"));
    // The page title "Verso" shows up as the first bracket of the reject line checked below.
    b->x_Doc->Pages().Item(1)->setTitle(QStringLiteral("Verso"));
    b->x_Doc->NeedUpdate(false);
    // A right click on the empty page at 3000,1500 opens the page popup; pasting from it puts the
    // frame at the click point itself, with no offset.
    presser(b, Qt::RightButton, Qt::NoModifier, 3000, 1500);
    relacher(b, Qt::RightButton, Qt::NoModifier, 3000, 1500);
    ASSERT_EQ(b->fm_Dernier_popup(), b->pop_Page);
    EXPECT_TRUE(b->pop_ColCadre->isEnabled());
    b->pop_Page->hide();
    QString titreCarnet, texteCarnet;
    // The script step runs when the notebook opens during the paste: it reads the notebook's title
    // and text, then quits it so the paste can return.
    carnets.then([&](QDialog& d) {
        auto* c = qobject_cast<frmCarnet*>(&d);
        ASSERT_NE(c, nullptr);
        titreCarnet = c->lbl_Titre->text();
        texteCarnet = c->Carnet->toPlainText();
        c->btn_Quitter->click();
    });
    b->pop_ColCadre->trigger();
    // The pasted frame is the only one of b, so its text control is TX_Cadre[1].
    ASSERT_EQ(b->x_Doc->Cadres().Count(), 1);
    ClaCadre* g = dernier(b);
    EXPECT_EQ(g->Left(), 3000);
    EXPECT_EQ(g->Top(), 1500);
    EXPECT_EQ(b->TX_Cadre[1]->Text(), QStringLiteral("Bonjour [Client]"));
    // The field's label "[Client]" stays in the text but no longer as a field, and the frame's
    // field list is empty.
    EXPECT_EQ(b->TX_Cadre[1]->FieldCount(), 0);
    EXPECT_EQ(g->Champs.Count(), 0);
    // The reject line reads page title, frame key, field label, variable name and the reason,
    // ended by CRLF.
    EXPECT_EQ(b->x_Rejets, QStringLiteral("Champ supprimé : [Verso][") + g->Key()
                               + QStringLiteral("] Champ [Client] Variable : Client. La variable n'existe pas dans le catalogue.\r\n"));
    ASSERT_EQ(carnets.classes, QStringList{QStringLiteral("frmCarnet")});
    // The modal notebook is titled with the target document's file name.
    EXPECT_EQ(carnets.titles, QStringList{b->x_Doc->FileName});
    EXPECT_EQ(titreCarnet, QStringLiteral("Eléments rejetés ou modifiés après copie de cadre"));
    // The notebook shows the same report as x_Rejets, with each CRLF turned into a single line
    // feed.
    EXPECT_EQ(texteCarnet, QString(b->x_Rejets).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    EXPECT_TRUE(b->x_Doc->Modified());
    // After the paste the new frame's text control is the window's active control.
    EXPECT_EQ(b->fm_Controle_actif(), b->TX_Cadre[1]);
}

TEST_F(PressePapiers, AHeldFrameOutlivesItsWindow)
{
    frmDoc* a = modeleAvec(QStringLiteral("CatA"), {QStringLiteral("Client")});
    const int i = ajouterCadre(a, 1, 500, 700, 2000, 1000, QStringLiteral("Gardé"));
    activer(a, i);
    a->mnu_CopCadre_Click();
    // Cut answered No: the frame stays, and is held.
    testsupport::MsgBoxRecorder boxes;
    // Cut asks for confirmation; answered No, the frame stays active in its document and remains
    // the one held.
    boxes.answer(msgbox::No);
    a->mnu_CoupCadre_Click();
    EXPECT_TRUE(a->x_Doc->Cadres().Item(i)->IsActive());
    // Closing the window does not empty the frame clipboard; the held frame can still be pasted
    // elsewhere.
    fermer(a);
    ASSERT_NE(g_Cadre_copie, nullptr);
    frmDoc* b = modele();
    surFeuille(b);
    b->mnu_ColCadre_Click();
    ASSERT_EQ(b->x_Doc->Cadres().Count(), 1);
    EXPECT_EQ(b->TX_Cadre[1]->Text(), QStringLiteral("Gardé"));
    // Pasted from the menu in another window the frame keeps the 100-unit offset, 500 becoming
    // 600.
    EXPECT_EQ(dernier(b)->Left(), 600);
}

TEST_F(PressePapiers, CopyingAndClosingAllDayKeepsOnlyWhatTheClipboardHolds)
{
    // Five windows each copy a frame and close; after each close exactly one holder remains, and
    // the paste brings the last frame copied.
    for (int tour = 1; tour <= 5; ++tour) {
        frmDoc* w = modeleAvec(QStringLiteral("CatA"), {QStringLiteral("Client")});
        const int i = ajouterCadre(w, 1, 500, 700, 2000, 1000, QStringLiteral("Cadre %1").arg(tour));
        activer(w, i);
        w->mnu_CopCadre_Click();
        fermer(w);
        ASSERT_NE(g_Cadre_copie, nullptr);
        EXPECT_EQ(fa_PP_Nombre_gardiens(), 1) << "after window " << tour;
    }
    frmDoc* b = modele();
    surFeuille(b);
    b->mnu_ColCadre_Click();
    ASSERT_EQ(b->x_Doc->Cadres().Count(), 1);
    EXPECT_EQ(b->TX_Cadre[1]->Text(), QStringLiteral("Cadre 5"));
}

TEST_F(PressePapiers, RowFramesAndEditionsRefuseFrameCommands)
{
    frmDoc* a = modele();
    const int i = ajouterCadre(a, 1, 500, 700, 2000, 1000);
    // A frame with a row group and row number takes neither copy nor cut: the clipboard stays
    // empty and the frame stays active.
    a->x_Doc->Cadres().Item(i)->setRowGroup(QStringLiteral("L"));
    a->x_Doc->Cadres().Item(i)->setRowNum(1);
    activer(a, i);
    a->mnu_CopCadre_Click();
    a->mnu_CoupCadre_Click();
    EXPECT_EQ(g_Cadre_copie, nullptr);
    EXPECT_TRUE(a->x_Doc->Cadres().Item(i)->IsActive());

    const int j = ajouterCadre(a, 1, 500, 3000, 2000, 1000);
    activer(a, j);
    a->mnu_CopCadre_Click();
    ASSERT_NE(g_Cadre_copie, nullptr);
    // With the document's edition set to 1, neither the menu nor the popup paste adds a frame,
    // though one is held and the sheet is active; the edition goes back to 0 afterwards.
    a->x_Doc->setEdition(1);
    surFeuille(a);
    const int n = a->x_Doc->Cadres().Count();
    a->mnu_ColCadre_Click();
    a->pop_ColCadre_Click();
    EXPECT_EQ(a->x_Doc->Cadres().Count(), n);
    a->x_Doc->setEdition(0);
}

TEST_F(PressePapiers, AFieldGoesToAFrameWhoseCatalogueKnowsItsVariable)
{
    frmDoc* a = modeleAvec(QStringLiteral("CatA"), {QStringLiteral("Client"), QStringLiteral("Total")});
    const int i = ajouterCadre(a, 1, 500, 700, 3000, 1000, QStringLiteral("Nom "), true);
    ClaChamp* source = a->x_Doc->Cadres().Item(i)->Champs.Item(1);
    source->setLabel(QStringLiteral("Client"));
    activer(a, i);
    surChamp(a->TX_Cadre[i]);
    a->fa_Doc_Btn_Copier();   // the caret on a field: the field is copied
    // The clipboard holds the source field object, and g_Copie_champ set to 1 marks the last copy
    // as a field copy.
    ASSERT_EQ(g_Champ_copie, source);
    EXPECT_EQ(g_Copie_champ, 1);

    frmDoc* b = modeleAvec(QStringLiteral("CatB"), {QStringLiteral("Client")});
    const int k = ajouterCadre(b, 1, 500, 700, 3000, 1000, QStringLiteral("Ici : "));
    activer(b, k);
    TXTextControl* tx = b->TX_Cadre[k];
    // The caret goes to the end of "Ici : ", offset 6, where the field label will be inserted.
    tx->setSelStart(tx->TextLength());
    // Clicking the Edit menu refreshes which of its items are enabled; every isEnabled check here
    // comes after such a click.
    b->mnu_Edition_Click();
    EXPECT_TRUE(b->mnu_ColChamp->isEnabled());
    b->fa_Doc_Btn_Coller();   // the last copy was a field: the field is pasted
    EXPECT_EQ(tx->Text(), QStringLiteral("Ici : [Client]"));
    ClaCadre* f = b->x_Doc->Cadres().Item(k);
    ASSERT_EQ(f->Champs.Count(), 1);
    EXPECT_EQ(f->Champs.Item(1)->Variable(), QStringLiteral("Client"));
    // The pasted field record points at the text control's first field, tying the record to the
    // field inserted in the text.
    EXPECT_EQ(f->Champs.Item(1)->TxFieldIndex(), tx->FieldNext(0));

    // A field the catalogue does not know is not offered, and not pasted.
    source->setVariable(QStringLiteral("Total"));
    tx->setSelStart(0);
    b->mnu_Edition_Click();
    EXPECT_FALSE(b->mnu_ColChamp->isEnabled());
    b->mnu_ColChamp_Click();
    // The menu command run anyway leaves the frame with its one field.
    EXPECT_EQ(f->Champs.Count(), 1);
}

TEST_F(PressePapiers, AComputedFieldTakesItsExpressionAndSurvivesItsDeletion)
{
    frmDoc* a = modeleAvec(QStringLiteral("CatA"), {QStringLiteral("Calcul")});
    const int i = ajouterCadre(a, 1, 500, 700, 3000, 1000, QStringLiteral("= "), true);
    ClaCadre* fa = a->x_Doc->Cadres().Item(i);
    ClaChamp* c = fa->Champs.Item(1);
    c->setVariable(QStringLiteral("Calcul"));
    c->setLabel(QStringLiteral("Calcul"));
    // The expression is added under the field's key, which is how a computed field and its
    // expression stay paired.
    c->setDataType(QStringLiteral("C"));
    ClaExpr* e = fa->Exprs.Add(c->Key());
    ASSERT_NE(e, nullptr);
    e->setDataType(QStringLiteral("C"));
    activer(a, i);
    surChamp(a->TX_Cadre[i]);
    a->mnu_CopChamp_Click();
    // Copying a computed field holds both the field and its expression.
    EXPECT_EQ(g_Champ_copie, c) << "the field itself is held";
    EXPECT_EQ(g_Expr_champ_copie, e);
    // Cut takes the field and its expression out of the frame while the clipboard keeps both, as
    // the next checks show.
    a->mnu_CoupChamp_Click();
    // Once it leaves its frame the clipboard keeps its own copy of it.
    ASSERT_NE(g_Champ_copie, nullptr);
    ASSERT_NE(g_Expr_champ_copie, nullptr);
    EXPECT_EQ(g_Champ_copie->Variable(), QStringLiteral("Calcul"));
    EXPECT_EQ(fa->Champs.Count(), 0) << "cut: the field left the frame";
    EXPECT_EQ(fa->Exprs.Count(), 0);
    EXPECT_EQ(a->TX_Cadre[i]->FieldCount(), 0);
    EXPECT_EQ(a->TX_Cadre[i]->Text(), QStringLiteral("= [Client]")) << "its label stays as text";

    // An empty frame of the same document receives the paste: one field and one expression sharing
    // a key, type "C" kept.
    const int k = ajouterCadre(a, 1, 500, 3000, 3000, 1000, QString());
    activer(a, k);
    a->mnu_ColChamp_Click();
    ClaCadre* fk = a->x_Doc->Cadres().Item(k);
    ASSERT_EQ(fk->Champs.Count(), 1);
    ASSERT_EQ(fk->Exprs.Count(), 1);
    EXPECT_EQ(fk->Exprs.Item(1)->Key(), fk->Champs.Item(1)->Key());
    EXPECT_EQ(fk->Exprs.Item(1)->DataType(), QStringLiteral("C"));
}

TEST_F(PressePapiers, ConditionsAreOfferedToAnotherFieldOnly)
{
    frmDoc* a = modeleAvec(QStringLiteral("CatA"), {QStringLiteral("Client")});
    const int i = ajouterCadre(a, 1, 500, 700, 3000, 1000, QStringLiteral("A "), true);
    const int j = ajouterCadre(a, 1, 500, 3000, 3000, 1000, QStringLiteral("B "), true);
    ClaChamp* ci = a->x_Doc->Cadres().Item(i)->Champs.Item(1);
    ClaChamp* cj = a->x_Doc->Cadres().Item(j)->Champs.Item(1);
    ci->setLabel(QStringLiteral("Client"));
    activer(a, i);
    surChamp(a->TX_Cadre[i]);
    a->mnu_CopChamp_Click();
    // Without a condition nothing is offered.
    activer(a, j);
    surChamp(a->TX_Cadre[j]);
    a->mnu_Edition_Click();
    // The copied field has no condition yet, so pasting conditions is not offered on field j.
    EXPECT_FALSE(a->mnu_ColCondsChamp->isEnabled());

    // Condition "C1" names a variable the catalogue knows and the condition list's ActFormat flag
    // is set, after which pasting is offered on another field.
    ClaCond* cond = ci->Conds.Add(QStringLiteral("C1"));
    ASSERT_NE(cond, nullptr);
    cond->setExp1(QStringLiteral("Client"));   // a variable of the catalogue
    ci->Conds.setActFormat(true);
    a->mnu_Edition_Click();
    EXPECT_TRUE(a->mnu_ColCondsChamp->isEnabled()) << "another field";
    // Building the popup of frame j with the caret on its field shows the paste-conditions item,
    // titled with the copied field's label.
    a->fm_Popup_cadre(j);
    EXPECT_TRUE(a->pop_ColCondsChamp->isVisible());
    EXPECT_EQ(a->pop_ColCondsChamp->text(), QStringLiteral("Co&ller les conditions du champ [Client]"));
    a->pop_Champ->hide();
    a->mnu_ColCondsChamp_Click();
    // Field j receives the one condition and the ActFormat flag.
    EXPECT_EQ(cj->Conds.Count(), 1);
    EXPECT_TRUE(cj->Conds.ActFormat());

    activer(a, i);
    surChamp(a->TX_Cadre[i]);
    a->mnu_Edition_Click();
    // On the very field that was copied, neither the Edit menu nor the popup offers its own
    // conditions.
    EXPECT_FALSE(a->mnu_ColCondsChamp->isEnabled()) << "the very field copied";
    a->fm_Popup_cadre(i);
    EXPECT_FALSE(a->pop_ColCondsChamp->isVisible());
    a->pop_Champ->hide();
}

TEST_F(PressePapiers, TextGoesThroughTheSystemClipboardKeepingTheCaretColours)
{
    frmDoc* a = modele();
    const int i = ajouterCadre(a, 1, 500, 700, 3000, 1000, QStringLiteral("abcdef"));
    TXTextControl* tx = a->TX_Cadre[i];
    activer(a, i);
    tx->setSelStart(0);
    tx->setSelLength(3);
    // Only the selected "abc" reaches the system clipboard as text.
    a->mnu_CopTexte_Click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("abc"));
    tx->setSelStart(6);
    tx->setSelLength(0);
    // With an empty selection at the end, this colour applies at the caret, and the pasted text
    // takes it, as checked over offsets 6 to 9.
    tx->setForeColor(0x0000FF);
    a->mnu_ColTexte_Click();
    EXPECT_EQ(tx->Text(), QStringLiteral("abcdefabc"));
    tx->setSelStart(6);
    tx->setSelLength(3);
    EXPECT_EQ(tx->ForeColor(), 0x0000FF);

    // A picture alone on the system clipboard pastes nothing.
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(img);
    tx->setSelLength(0);
    // With only an image on the system clipboard the text paste leaves "abcdefabc" unchanged.
    a->mnu_ColTexte_Click();
    EXPECT_EQ(tx->Text(), QStringLiteral("abcdefabc"));
}

// What another program leaves on the system clipboard: rich text alone (a
// browser's or an office program's copy seen as HTML only) is pasted with its
// formatting and the caret's colours, plain text as it is; with nothing a
// frame can take, Edition > Coller > Texte is greyed and Ctrl+V leaves the
// text as it was.
TEST_F(PressePapiers, PasteTakesTheRichestFormOrIsNotOffered)
{
    frmDoc* a = modele();
    const int i = ajouterCadre(a, 1, 500, 700, 5000, 1000, QStringLiteral("Ici : "));
    TXTextControl* tx = a->TX_Cadre[i];
    activer(a, i);
    // Each case gives a clipboard content, whether Edit > Paste > Text is offered, the text
    // expected after pasting and whether "gras" comes out bold.
    struct Case {
        const char* what;
        std::function<QMimeData*()> mime;
        bool offered;
        const char* text;     // the frame's text after Ctrl+V
        bool bold;            // "gras" pasted in bold
    };
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    const Case cases[] = {
        {"rich text alone", [] {
             auto* m = new QMimeData;
             m->setHtml(QStringLiteral("<p><b>gras</b> et maigre</p>"));
             return m;
         }, true, "Ici : gras et maigre", true},
        {"rich and plain text", [] {
             auto* m = new QMimeData;
             m->setHtml(QStringLiteral("<b>gras</b>"));
             m->setText(QStringLiteral("brut"));
             return m;
         }, true, "Ici : gras", true},
        {"plain text alone", [] {
             auto* m = new QMimeData;
             m->setText(QStringLiteral("brut"));
             return m;
         }, true, "Ici : brut", false},
        {"a picture alone", [&img] {
             auto* m = new QMimeData;
             m->setImageData(img);
             return m;
         }, false, "Ici : ", false},
        {"nothing", [] { return new QMimeData; }, false, "Ici : ", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case restarts from "Ici : " with the caret at offset 6; setMimeData takes ownership
        // of the QMimeData that c.mime() returns.
        tx->setText(QStringLiteral("Ici : "));
        QGuiApplication::clipboard()->setMimeData(c.mime());
        tx->setSelStart(6);
        tx->setSelLength(0);
        tx->setForeColor(0x0000FF);   // red at the caret
        a->mnu_Edition_Click();
        EXPECT_EQ(a->mnu_ColTexte->isEnabled(), c.offered);
        a->mnu_ColTexte_Click();
        EXPECT_EQ(tx->Text(), QString::fromUtf8(c.text));
        // Only when something was pasted: the whole pasted part must carry the caret's colour, and
        // its first four characters, "gras" or "brut", the expected weight.
        if (tx->TextLength() > 6) {
            tx->setSelStart(6);
            tx->setSelLength(tx->TextLength() - 6);
            EXPECT_EQ(tx->ForeColor(), 0x0000FF) << "the caret's colour";
            tx->setSelLength(4);
            EXPECT_EQ(tx->FontBold(), c.bold);
        }
    }
}

// A field label shown in the highlight (white on blue) and copied with the
// text around it: the clipboard's rich text, a paste in the same frame and
// one in another frame get the field's own colours, never the highlight.
TEST_F(PressePapiers, ACopiedFieldLabelCarriesTheFieldsColoursNotTheHighlight)
{
    frmDoc* a = modele();
    const int i = ajouterCadre(a, 1, 500, 700, 3000, 1000, QStringLiteral("Nom "), true);
    ClaChamp* champ = a->x_Doc->Cadres().Item(i)->Champs.Item(1);
    champ->setForeColor(0x008000);     // green on yellow
    champ->setTextBkColor(0x00FFFF);
    // Turning the colouring off first when it is on, then on again, makes the test start with the
    // highlight whatever the menu's initial state.
    if (a->mnu_ColorChamps->isChecked())
        a->mnu_ColorChamps_Click();    // off: the label shows its own colours
    a->mnu_ColorChamps_Click();        // on: the highlight
    ASSERT_TRUE(a->mnu_ColorChamps->isChecked());
    TXTextControl* tx = a->TX_Cadre[i];
    activer(a, i);
    // Selects n characters from debut, reads the selection's text and back colours, then collapses
    // the selection so later steps start from a bare caret.
    auto couleurs = [](TXTextControl* t, int debut, int n) {
        t->setSelStart(debut);
        t->setSelLength(n);
        const std::pair<int, int> c{t->ForeColor(), t->TextBkColor()};
        t->setSelLength(0);
        return c;
    };
    const std::pair<int, int> propres{0x008000, 0x00FFFF};
    const int label = int(tx->Text().indexOf(QStringLiteral("[Client]")));
    // The label follows "Nom ", so it starts at offset 4 and is 8 characters long.
    ASSERT_EQ(label, 4);
    // With the colouring on, the label shows in the highlight colours g_Couleur_texte_champ and
    // g_Couleur_fond_champ.
    ASSERT_EQ(couleurs(tx, label, 8), std::make_pair(int(g_Couleur_texte_champ), int(g_Couleur_fond_champ)));
    tx->setSelStart(0);
    tx->setSelLength(tx->TextLength());
    a->mnu_CopTexte_Click();

    // What another program reads of the rich text.
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(mime && mime->hasHtml());
    // Parsing the clipboard's HTML in a QTextDocument reads the label's formatting as another
    // program would.
    QTextDocument lu;
    lu.setHtml(mime->html());
    const QTextCursor trouve = lu.find(QStringLiteral("[Client]"));
    ASSERT_FALSE(trouve.isNull());
    const QTextCharFormat f = trouve.charFormat();
    // The label carries the field's own colours, not the highlight's.
    EXPECT_EQ(f.foreground().color(), QColor(0, 128, 0));
    EXPECT_EQ(f.background().color(), QColor(255, 255, 0));

    // Pasted as the frame's own key does it, before the text and in another frame.
    tx->setSelStart(0);
    // Pasted at offset 0 through the control's own paste, the copied "Nom [Client]" comes first,
    // so offsets 4 to 12 are the pasted label.
    tx->Clip(TXTextControl::ClipPaste);
    EXPECT_EQ(tx->Text(), QStringLiteral("Nom [Client]Nom [Client]"));
    EXPECT_EQ(couleurs(tx, label, 8), propres);
    const int k = ajouterCadre(a, 1, 500, 2000, 3000, 1000, QStringLiteral("Ici : "));
    TXTextControl* autre = a->TX_Cadre[k];
    activer(a, k);
    autre->setSelStart(6);
    autre->Clip(TXTextControl::ClipPaste);
    EXPECT_EQ(autre->Text(), QStringLiteral("Ici : Nom [Client]"));
    // In the other frame the paste starts at 6, so the label sits at 6 + 4 = 10.
    EXPECT_EQ(couleurs(autre, 6 + label, 8), propres);
}

// A field pasted after some typing is one step of the Edit menu's undo: the
// first undo takes the label and its field away, the next one the typing;
// redo brings both back.
TEST_F(PressePapiers, APastedFieldIsOneUndoStepAfterTheTyping)
{
    frmDoc* a = modeleAvec(QStringLiteral("CatA"), {QStringLiteral("Client")});
    const int i = ajouterCadre(a, 1, 500, 700, 3000, 1000, QStringLiteral("Nom "), true);
    a->x_Doc->Cadres().Item(i)->Champs.Item(1)->setLabel(QStringLiteral("Client"));
    activer(a, i);
    surChamp(a->TX_Cadre[i]);
    a->mnu_CopChamp_Click();
    ASSERT_NE(g_Champ_copie, nullptr);

    const int k = ajouterCadre(a, 1, 500, 3000, 3000, 1000, QStringLiteral("Ici"));
    TXTextControl* tx = a->TX_Cadre[k];
    ClaCadre* f = a->x_Doc->Cadres().Item(k);
    activer(a, k);
    tx->setSelStart(tx->TextLength());
    // The keys go through the sheet's viewport to the focused frame, so the typing is a step of
    // its own in the frame's undo history.
    QTest::keyClicks(a->pic_Espace->viewport(), QStringLiteral(" : "));
    ASSERT_EQ(tx->Text(), QStringLiteral("Ici : "));
    a->mnu_ColChamp_Click();
    ASSERT_EQ(tx->Text(), QStringLiteral("Ici : [Client]"));
    ASSERT_EQ(f->Champs.Count(), 1);
    // The field's number in the text is kept to check that redo restores the same one.
    const int numero = tx->FieldNext(0);

    a->mnu_Edition_Click();
    EXPECT_TRUE(a->mnu_Annuler->isEnabled());
    EXPECT_EQ(a->mnu_Annuler->text(), QStringLiteral("Annuler la saisie"));
    // The first undo removes the pasted label and the field record together.
    a->mnu_Annuler_Click();
    EXPECT_EQ(tx->Text(), QStringLiteral("Ici : "));
    EXPECT_EQ(f->Champs.Count(), 0) << "the field goes with its label";
    a->mnu_Edition_Click();
    EXPECT_TRUE(a->mnu_Annuler->isEnabled()) << "the typing before the paste is still there to undo";
    a->mnu_Annuler_Click();
    EXPECT_EQ(tx->Text(), QStringLiteral("Ici"));
    // Two redos replay the typing, then the paste, bringing back the field with its number and
    // variable.
    a->mnu_Repeter_Click();
    a->mnu_Repeter_Click();
    EXPECT_EQ(tx->Text(), QStringLiteral("Ici : [Client]"));
    ASSERT_EQ(f->Champs.Count(), 1) << "redo brings the field back with its label";
    EXPECT_EQ(f->Champs.Item(1)->TxFieldIndex(), numero);
    EXPECT_EQ(f->Champs.Item(1)->Variable(), QStringLiteral("Client"));
}

// A paste is one step of the Edit menu's undo, rich or plain, whatever the
// colours given to it afterwards: after a paste and some typing, the first
// undo takes the typing, the next one the paste; redo offers only what undo
// took, and brings both back.
TEST_F(PressePapiers, APasteIsOneUndoStepWhateverFollowsIt)
{
    struct Cas { const char* nom; bool riche; };
    for (const Cas& c : {Cas{"rich text", true}, Cas{"plain text", false}}) {
        SCOPED_TRACE(c.nom);
        frmDoc* a = modele();
        const int i = ajouterCadre(a, 1, 500, 700, 4000, 1500, QStringLiteral("Ici "));
        TXTextControl* tx = a->TX_Cadre[i];
        activer(a, i);
        tx->setSelStart(tx->TextLength());
        // Only the rich case carries HTML; both carry the same plain text, so either pastes "Ligne
        // grasse".
        auto* mime = new QMimeData;
        if (c.riche)
            mime->setHtml(QStringLiteral("<p><b>Ligne grasse</b></p>"));
        mime->setText(QStringLiteral("Ligne grasse"));
        QGuiApplication::clipboard()->setMimeData(mime);

        // Ctrl+V and later Ctrl+Z go through the viewport, so the frame's own key handling does
        // the paste and the undo.
        QTest::keyClick(a->pic_Espace->viewport(), Qt::Key_V, Qt::ControlModifier);
        ASSERT_EQ(tx->Text(), QStringLiteral("Ici Ligne grasse"));
        QTest::keyClicks(a->pic_Espace->viewport(), QStringLiteral("qq"));
        ASSERT_EQ(tx->Text(), QStringLiteral("Ici Ligne grasseqq"));

        a->mnu_Edition_Click();
        EXPECT_EQ(a->mnu_Annuler->text(), QStringLiteral("Annuler la saisie"));
        // The first undo takes only the typed "qq", leaving the pasted line whole.
        QTest::keyClick(a->pic_Espace->viewport(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(tx->Text(), QStringLiteral("Ici Ligne grasse"));
        a->mnu_Edition_Click();
        EXPECT_EQ(a->mnu_Annuler->text(), QStringLiteral("Annuler la saisie"));
        EXPECT_EQ(a->mnu_Repeter->text(), QStringLiteral("Répéter la saisie"));
        QTest::keyClick(a->pic_Espace->viewport(), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(tx->Text(), QStringLiteral("Ici ")) << "the paste goes at the second undo";
        a->mnu_Edition_Click();
        // Once paste and typing are undone nothing is left to undo: the frame's starting text is
        // not an undo step.
        EXPECT_FALSE(a->mnu_Annuler->isEnabled()) << a->mnu_Annuler->text().toStdString();
        EXPECT_EQ(a->mnu_Repeter->text(), QStringLiteral("Répéter la saisie"));
        a->mnu_Repeter_Click();
        EXPECT_EQ(tx->Text(), QStringLiteral("Ici Ligne grasse"));
        a->mnu_Edition_Click();
        EXPECT_EQ(a->mnu_Repeter->text(), QStringLiteral("Répéter la saisie"));
        a->mnu_Repeter_Click();
        EXPECT_EQ(tx->Text(), QStringLiteral("Ici Ligne grasseqq"));
        a->mnu_Edition_Click();
        // After both redos redo is greyed, since it offers only what undo took.
        EXPECT_FALSE(a->mnu_Repeter->isEnabled()) << a->mnu_Repeter->text().toStdString();
        // Each round closes its window, so the plain-text round starts from a fresh model.
        fermer(a);
    }
}
