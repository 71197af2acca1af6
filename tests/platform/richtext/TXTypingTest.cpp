// What the user types into the rich-text control as a keystroke reaches it:
// Tab inside a view (a tab, or the next table cell, the focus staying put),
// text next to a highlighted field label (it keeps the colours of the text
// around the label), typing runs as single undo steps, and the undo history
// across program changes that only recolour labels.

#include "platform/ModalDialog.h"
#include "platform/barcode/BarcodeFonts.h"
#include "platform/richtext/ProgramEditingGuard.h"
#include "platform/richtext/TXTextControl.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QWidget>
#include <gtest/gtest.h>
#include <functional>

namespace {

constexpr int Fond = 0xFF8000;    // RGB(0, 128, 255), the editor's label highlight
constexpr int Texte = 0xFFFFFF;

// A control in a view beside a button, as a frame sits in the document
// window beside its toolbar: the focus could leave it.
struct InAView : ::testing::Test {
    QWidget window;
    QGraphicsScene scene;
    QPushButton* button = new QPushButton(QStringLiteral("Copier"), &window);
    QGraphicsView* view = new QGraphicsView(&scene, &window);
    TXTextControl* tx = new TXTextControl(1);
    void SetUp() override
    {
        auto* row = new QHBoxLayout(&window);
        row->addWidget(button);
        row->addWidget(view);
        scene.addItem(tx);
        tx->setGeometryTwips(0, 0, 6000, 3000);
        TXTextControl::keepTabKeys(view);
        window.resize(600, 300);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        view->setFocus();
        scene.setFocusItem(tx);
    }
    void keys(const QString& s) { QTest::keyClicks(view->viewport(), s); }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyClick(view->viewport(), k, m); }
    bool stillInFrame() const { return QApplication::focusWidget() == view && scene.focusItem() == tx; }
};

TEST_F(InAView, TabTypedInTheFrameStaysThere)
{
    keys(QStringLiteral("A"));
    key(Qt::Key_Tab);
    EXPECT_TRUE(stillInFrame());
    keys(QStringLiteral("B"));
    // the same key sent to the view, the window's focus widget
    QTest::keyClick(view, Qt::Key_Tab);
    EXPECT_TRUE(stillInFrame());
    keys(QStringLiteral("C"));
    EXPECT_EQ(tx->Text(), QStringLiteral("A\tB\tC"));
    // Shift+Tab, as Qt gives it from a keyboard or with the modifier, keeps
    // the focus too and writes nothing outside a table.
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    key(Qt::Key_Tab, Qt::ShiftModifier);
    QTest::keyClick(view, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(stillInFrame());
    EXPECT_EQ(tx->Text(), QStringLiteral("A\tB\tC"));
}

TEST_F(InAView, TabMovesBetweenTheCellsOfATable)
{
    tx->TableInsert(2, 2);
    tx->setSelStart(tx->TableCellStart(1, 1, 1) - 1);
    keys(QStringLiteral("a"));
    key(Qt::Key_Tab);
    keys(QStringLiteral("b"));
    key(Qt::Key_Tab);
    keys(QStringLiteral("c"));
    EXPECT_EQ(tx->TableCellText(1, 1, 1), QStringLiteral("a"));
    EXPECT_EQ(tx->TableCellText(1, 1, 2), QStringLiteral("b"));
    EXPECT_EQ(tx->TableCellText(1, 2, 1), QStringLiteral("c"));
    key(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(tx->TableRowAtInputPos(), 1);
    EXPECT_EQ(tx->TableColAtInputPos(), 2);
    // the last cell keeps the caret
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    key(Qt::Key_Tab);
    EXPECT_EQ(tx->TableRowAtInputPos(), 2);
    EXPECT_EQ(tx->TableColAtInputPos(), 2);
    EXPECT_TRUE(stillInFrame());
    EXPECT_EQ(tx->Text().count(QLatin1Char('\t')), 0);
}

// "Le [Date]" with the label highlighted as the editor shows it, the rest
// of the text dark red on yellow.
struct Label : ::testing::Test {
    QGraphicsScene scene;
    TXTextControl* tx = new TXTextControl(1);
    int field = 0;
    static constexpr int Red = 0x000080, Yellow = 0x00FFFF;
    void SetUp() override
    {
        scene.addItem(tx);
        tx->setText(QStringLiteral("Le "));
        tx->setSelStart(0);
        tx->setSelLength(3);
        tx->setForeColor(Red);
        tx->setTextBkColor(Yellow);
        tx->setSelStart(3);
        tx->setTextBkColor(Fond);
        tx->setForeColor(Texte);
        field = tx->FieldInsert(QStringLiteral("[Date]"));
        tx->setFieldCurrent(0);
        tx->setSelStart(0);
        tx->setFocus();
    }
    void key(int k, const QString& text = QString(), Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QKeyEvent e(QEvent::KeyPress, k, m, text);
        scene.sendEvent(tx, &e);
    }
    void type(const QString& s)
    {
        for (QChar c : s)
            key(c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : Qt::Key_Space, QString(c));
    }
    std::pair<int, int> colours(TXTextControl& t, int start, int length)
    {
        t.setSelStart(start);
        t.setSelLength(length);
        const std::pair<int, int> c{t.ForeColor(), t.TextBkColor()};
        t.setSelLength(0);
        return c;
    }
};

TEST_F(Label, TextTypedNextToALabelKeepsTheColoursAroundIt)
{
    // after the label, on its line and on a new line (Enter), before it at the
    // start of a paragraph: never the label's highlight
    tx->setSelStart(9);
    type(QStringLiteral("x"));
    key(Qt::Key_Return);
    type(QStringLiteral("Paye"));
    EXPECT_EQ(tx->Text(), QStringLiteral("Le [Date]x\nPaye"));
    EXPECT_EQ(colours(*tx, 9, 1), std::make_pair(Red, Yellow));
    EXPECT_EQ(colours(*tx, 11, 4), std::make_pair(Red, Yellow));
    EXPECT_EQ(colours(*tx, 3, 6), std::make_pair(Texte, Fond)) << "the label keeps its highlight";

    // the caret after the label answers the colours typing will use
    tx->setSelStart(9);
    EXPECT_EQ(tx->ForeColor(), Red);
    EXPECT_EQ(tx->TextBkColor(), Yellow);

    // a paragraph holding only a label: typed text takes no colour of its own
    QGraphicsScene s2;
    auto* seul = new TXTextControl(2);
    s2.addItem(seul);
    seul->setTextBkColor(Fond);
    seul->setForeColor(Texte);
    seul->FieldInsert(QStringLiteral("[Date]"));
    seul->setFieldCurrent(0);
    seul->setSelStart(0);
    seul->setFocus();
    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    s2.sendEvent(seul, &a);
    seul->setSelStart(7);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    s2.sendEvent(seul, &enter);
    QKeyEvent b(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));
    s2.sendEvent(seul, &b);
    EXPECT_EQ(seul->Text(), QStringLiteral("a[Date]\nb"));
    EXPECT_EQ(colours(*seul, 0, 1), std::make_pair(0, 0xFFFFFF)) << "black on the control's background";
    EXPECT_EQ(colours(*seul, 8, 1), std::make_pair(0, 0xFFFFFF));
    // the new paragraph keeps no field mark of the label either
    seul->setSelStart(8);
    EXPECT_EQ(seul->FieldCurrent(), 0);
    EXPECT_EQ(seul->fieldNumbers(), QList<int>{1});
}

// A label in a barcode font: what the user types after it, on its line or
// on a new one, takes the font of the text around it, never the bars; a
// label in an ordinary font passes its font on as before.
TEST_F(Label, TextTypedAfterABarcodeLabelTakesTheFontOfTheTextAroundIt)
{
    tx->setSelStart(0);
    tx->setSelLength(3);
    tx->setFontName(QStringLiteral("Liberation Serif"));
    tx->setFontSize(11);
    const struct { const char* police; int taille; const char* attendue; int tailleAttendue; } cas[] = {
        {barcode::PoliceCode128, 24, "Liberation Serif", 11},
        {barcode::PoliceDataMatrix, 16, "Liberation Serif", 11},
        {"Liberation Mono", 14, "Liberation Mono", 14},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.police);
        tx->setFieldCurrent(field);
        tx->setSelStart(tx->FieldStart() - 1);
        tx->setSelLength(tx->FieldEnd() - tx->FieldStart() + 1);
        tx->setFontName(QString::fromLatin1(c.police));
        tx->setFontSize(c.taille);
        tx->setFieldCurrent(0);
        tx->setSelStart(9);
        EXPECT_EQ(tx->FontName(), QString::fromLatin1(c.attendue)) << "the caret after the label";
        type(QStringLiteral("x"));
        key(Qt::Key_Return);
        type(QStringLiteral("y"));
        EXPECT_EQ(tx->Text(), QStringLiteral("Le [Date]x\ny"));
        for (int pos : {9, 11}) {
            tx->setSelStart(pos);
            tx->setSelLength(1);
            EXPECT_EQ(tx->FontName(), QString::fromLatin1(c.attendue)) << pos;
            EXPECT_EQ(tx->FontSize(), c.tailleAttendue) << pos;
        }
        tx->setSelStart(9);
        tx->setSelLength(3);
        tx->setSelText(QString());
    }
}

TEST_F(Label, AColourChosenNextToALabelIsKeptAndTheContentSavesAsTyped)
{
    tx->setSelStart(9);
    tx->setForeColor(0x00FF00);   // the user's green, chosen at the caret
    type(QStringLiteral("vert"));
    EXPECT_EQ(colours(*tx, 9, 4), std::make_pair(0x00FF00, Yellow));

    QGraphicsScene s2;
    auto* copie = new TXTextControl(2);
    s2.addItem(copie);
    ASSERT_TRUE(copie->LoadFromMemory(tx->SaveToMemory()));
    EXPECT_EQ(copie->Text(), QStringLiteral("Le [Date]vert"));
    EXPECT_EQ(colours(*copie, 9, 4), std::make_pair(0x00FF00, Yellow));
    EXPECT_EQ(colours(*copie, 3, 6), std::make_pair(Texte, Fond));
    EXPECT_EQ(colours(*copie, 0, 3), std::make_pair(Red, Yellow));
}

TEST_F(Label, ATypingRunIsOneUndoStep)
{
    tx->setSelStart(0);
    type(QStringLiteral("Mardi "));
    EXPECT_EQ(tx->CanUndo(), TXTextControl::UndoTyping);
    tx->setSelStart(tx->TextLength());
    type(QStringLiteral("ok"));
    key(Qt::Key_Return);
    type(QStringLiteral("fin"));
    EXPECT_EQ(tx->Text(), QStringLiteral("Mardi Le [Date]ok\nfin"));
    tx->Undo();
    EXPECT_EQ(tx->Text(), QStringLiteral("Mardi Le [Date]ok\n"));
    tx->Undo();
    EXPECT_EQ(tx->Text(), QStringLiteral("Mardi Le [Date]ok"));
    tx->Undo();
    EXPECT_EQ(tx->Text(), QStringLiteral("Mardi Le [Date]")) << "a caret move ends a run";
    tx->Undo();
    EXPECT_EQ(tx->Text(), QStringLiteral("Le [Date]"));
    EXPECT_EQ(tx->CanUndo(), 0);
    tx->Redo();
    EXPECT_EQ(tx->Text(), QStringLiteral("Mardi Le [Date]"));

    // a format given between two keys ends the run too
    tx->setSelStart(0);
    type(QStringLiteral("a"));
    tx->setFontBold(true);
    type(QStringLiteral("b"));
    tx->Undo();
    EXPECT_EQ(tx->Text(), QStringLiteral("aMardi Le [Date]"));
}

// A change the program makes for the user as one step (a field inserted, a
// text written, a table's row or column deleted, a cell's width): Annuler
// brings the text back with the caret where it stood when the step began,
// and the next letter lands there; Répéter does the step again with the
// caret where it ended. What the user typed before stays to be undone.
TEST_F(Label, AStepUndoneOrRedoneKeepsTheCaretAtItsPlace)
{
    struct Cas {
        const char* nom;
        bool dansTableau;
        std::function<void(TXTextControl&, int table)> etape;
    };
    const Cas cas[] = {
        {"champ", false, [](TXTextControl& t, int) { t.FieldInsert(QStringLiteral("[Ville]")); }},
        {"texte", false, [](TXTextControl& t, int) { t.setSelText(QStringLiteral("deux\nlignes")); }},
        {"ligne supprimée", true, [](TXTextControl& t, int) { t.TableDeleteLines(); }},
        {"colonne supprimée", true, [](TXTextControl& t, int) { t.TableDeleteColumn(); }},
        {"largeur", true,
         [](TXTextControl& t, int table) {
             t.setTableCellAttribute(table, 2, 2, TXTextControl::CellWidth,
                                     t.TableCellAttribute(table, 2, 2, TXTextControl::CellWidth) + 400);
         }},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        TXTextControl t(2);
        scene.addItem(&t);
        t.setGeometryTwips(0, 0, 6000, 3000);
        t.setText(QStringLiteral("Titre\nLigne deux\n"));
        t.setSelStart(t.TextLength());
        const int table = t.TableInsert(3, 3, -1);
        for (int r = 1; r <= 3; ++r)
            for (int k = 1; k <= 3; ++k)
                t.setTableCellText(table, r, k, QStringLiteral("c%1%2").arg(r).arg(k));
        t.setFocus();
        // the user's history: a letter typed at the start
        t.setSelStart(0);
        QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        scene.sendEvent(&t, &a);
        const QString initial = t.Text();
        const int place = c.dansTableau ? t.TableCellStart(table, 2, 2) : t.Text().indexOf(QStringLiteral("deux")) + 4;
        t.setSelStart(place);
        const QString avant = t.document()->toHtml();
        const QString texteAvant = t.Text();
        t.beginUserStep();
        c.etape(t, table);
        ASSERT_TRUE(t.endUserStep(TXTextControl::UndoTyping));
        const int fin = t.SelStart();
        const QString apres = t.document()->toHtml();
        t.Undo();
        EXPECT_EQ(t.document()->toHtml(), avant);
        EXPECT_EQ(t.SelStart(), place);
        t.Redo();
        EXPECT_EQ(t.document()->toHtml(), apres);
        EXPECT_EQ(t.SelStart(), fin);
        t.Undo();
        QKeyEvent z(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("Z"));
        scene.sendEvent(&t, &z);
        EXPECT_EQ(t.Text(), QString(texteAvant).insert(place, QLatin1Char('Z')));
        t.Undo();
        t.Undo();
        EXPECT_EQ(t.Text(), QString(initial).remove(0, 1)) << "the history before the step is gone";
        scene.removeItem(&t);
    }
}

// The program recolours labels (the editor's "Colorisation des champs"):
// what the user typed before stays undoable, with the new colours kept.
TEST_F(Label, RecolouringLabelsKeepsTheUndoHistory)
{
    tx->setSelStart(0);
    type(QStringLiteral("Lundi "));
    auto recolour = [&](int fond, int texte) {
        ProgramEditingGuard edition(*tx);
        tx->setFieldCurrent(field);
        tx->setSelStart(tx->FieldStart() - 1);
        tx->setSelLength(tx->FieldEnd() - tx->FieldStart() + 1);
        tx->setTextBkColor(fond);
        tx->setForeColor(texte);
        tx->setFieldCurrent(0);
        tx->setSelStart(0);
    };
    recolour(0xFFFFFF, 0);
    EXPECT_EQ(tx->CanUndo(), TXTextControl::UndoTyping);
    recolour(Fond, Texte);
    recolour(0xFFFFFF, 0);
    tx->Undo();
    EXPECT_EQ(tx->Text(), QStringLiteral("Le [Date]"));
    EXPECT_EQ(colours(*tx, 3, 6), std::make_pair(0, 0xFFFFFF)) << "the label keeps its last colours";
    EXPECT_EQ(tx->CanUndo(), 0);
    tx->Redo();
    EXPECT_EQ(tx->Text(), QStringLiteral("Lundi Le [Date]"));
    EXPECT_EQ(colours(*tx, 9, 6), std::make_pair(0, 0xFFFFFF));

    // a program change of the text still ends the history
    {
        ProgramEditingGuard edition(*tx);
        tx->setFieldCurrent(field);
        tx->setFieldText(QStringLiteral("[Jour]"));
    }
    EXPECT_EQ(tx->CanUndo(), 0);
    tx->Undo();
    EXPECT_EQ(tx->Text(), QStringLiteral("Lundi Le [Jour]"));
}

// "Rechercher" lays out every box it shows; "Remplacer" has its second one.
TEST(TXFindDialog, ShowsOnlyTheBoxesOfItsForm)
{
    QGraphicsScene scene;
    auto* tx = new TXTextControl(1);
    scene.addItem(tx);
    tx->setText(QStringLiteral("Facture"));
    for (int mode : {1, 2}) {
        int boxes = -1;
        bool laidOut = true;
        QString title;
        const auto previous = modaldialog::setHandler([&](QDialog& d) {
            title = d.windowTitle();
            const auto edits = d.findChildren<QLineEdit*>();
            boxes = int(edits.size());
            for (QLineEdit* e : edits)
                laidOut = laidOut && d.layout() && d.layout()->indexOf(e) >= 0;
            d.reject();
        });
        tx->FindReplace(mode);
        modaldialog::setHandler(previous);
        EXPECT_EQ(title, mode == 1 ? QStringLiteral("Rechercher") : QStringLiteral("Remplacer"));
        EXPECT_EQ(boxes, mode) << mode;
        EXPECT_TRUE(laidOut) << mode;
    }
}

} // namespace

namespace {

// Both boxes open holding the selected text, selected: a word typed at once
// replaces it.
TEST(TXFindDialog, OpensWithTheSelectedTextSelected)
{
    QGraphicsScene scene;
    auto* tx = new TXTextControl(1);
    scene.addItem(tx);
    tx->setText(QStringLiteral("Facture Dupont"));
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        tx->setSelStart(8);
        tx->setSelLength(6);
        QString held, selected, typed;
        const auto previous = modaldialog::setHandler([&](QDialog& d) {
            auto* what = d.findChild<QLineEdit*>();
            if (what) {
                held = what->text();
                selected = what->selectedText();
                QTest::keyClicks(what, QStringLiteral("Martin"));
                typed = what->text();
            }
            d.reject();
        });
        tx->FindReplace(mode);
        modaldialog::setHandler(previous);
        EXPECT_EQ(held, QStringLiteral("Dupont"));
        EXPECT_EQ(selected, QStringLiteral("Dupont"));
        EXPECT_EQ(typed, QStringLiteral("Martin"));
    }
}

} // namespace
