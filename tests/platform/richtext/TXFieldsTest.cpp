// Fields of the rich-text control: numbering, program rewriting and the
// protection of fields against what the user types, deletes, pastes or undoes.

#include "platform/AppError.h"
#include "platform/richtext/TXTextControl.h"

#include <QApplication>
#include <QClipboard>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QAbstractTextDocumentLayout>
#include <QGraphicsSceneMouseEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace {

// "Nom : [Nom] et [Ville]" with field 1 = [Nom] (positions 6..10), field 2 = [Ville] (15..21).
struct TwoFields : ::testing::Test {
    QGraphicsScene scene;
    // The number passed here is the index every signal of the control carries; the tests below
    // expect 3 in FieldNotify and KeyDown. The scene takes the item over once it is added in
    // SetUp.
    TXTextControl* tx = new TXTextControl(3);
    void SetUp() override
    {
        scene.addItem(tx);
        // The fixture builds "Nom : [Nom] et [Ville]": each FieldInsert puts its field at the
        // caret and leaves the caret after it, so " et " and "[Ville]" follow in order. The fields
        // get numbers 1 and 2.
        tx->setText(QStringLiteral("Nom : "));
        tx->setSelStart(6);
        tx->FieldInsert(QStringLiteral("[Nom]"));
        tx->setSelText(QStringLiteral(" et "));
        tx->FieldInsert(QStringLiteral("[Ville]"));
        // Field 0 means no current field, so each test starts with nothing selected as current and
        // the caret at the start.
        tx->setFieldCurrent(0);
        tx->setSelStart(0);
        tx->setFocus();
    }
    // Key events go straight to the control through the scene, so they take the same path as keys
    // the user presses.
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
    // Both arguments are 0-based character offsets into Text(), as the fixture's comment counts
    // them.
    void select(int s, int len) { tx->setSelStart(s); tx->setSelLength(len); }
};

TEST_F(TwoFields, NumbersFollowTheTextAndStayAfterSaveLoad)
{
    // FieldNext walks the field numbers in text order: 0 gives the first field, and the last field
    // gives 0.
    EXPECT_EQ(tx->FieldNext(0), 1);
    EXPECT_EQ(tx->FieldNext(1), 2);
    EXPECT_EQ(tx->FieldNext(2), 0);
    tx->setFieldCurrent(2);
    // FieldStart is one more than the 0-based offset of the first character, and FieldEnd is the
    // offset just past the last one. "[Ville]" spans 15..21, so the values are 16 and 22.
    EXPECT_EQ(tx->FieldStart(), 16);
    EXPECT_EQ(tx->FieldEnd(), 22);
    EXPECT_EQ(tx->FieldText(), QStringLiteral("[Ville]"));

    // a field inserted before the others keeps the next number, not a text rank
    tx->setSelStart(0);
    EXPECT_EQ(tx->FieldInsert(QStringLiteral("[Titre]")), 3);
    // fieldNumbers lists the numbers in text order, so the new field 3 placed at offset 0 comes
    // first.
    EXPECT_EQ(tx->fieldNumbers(), (QList<int>{3, 1, 2}));

    // a removed number is never given again, across a save and a load too
    tx->setFieldCurrent(2);
    tx->FieldDelete(true);
    TXTextControl back;
    ASSERT_TRUE(back.LoadFromMemory(tx->SaveToMemory()));
    // Field 2 lost only its mark, so its text remains but its number is gone from the list.
    EXPECT_EQ(back.fieldNumbers(), (QList<int>{3, 1}));
    back.setSelStart(back.TextLength());
    // Giving 4 rather than 2 or 3 shows that the highest number handed out travels in the saved
    // content, not only the numbers still present.
    EXPECT_EQ(back.FieldInsert(QStringLiteral("[Neuf]")), 4);
}

TEST_F(TwoFields, RemovingTheMarkKeepsTheTextAndTheNumberAnswered)
{
    tx->setFieldCurrent(1);
    tx->FieldDelete(true);
    EXPECT_EQ(tx->Text(), QStringLiteral("Nom : [Nom] et [Ville]"));
    // The current field still reads 1 after its mark is removed, while selecting 1 again throws
    // because no field carries that number any more.
    EXPECT_EQ(tx->FieldCurrent(), 1);            // read again by the caller right after
    EXPECT_EQ(tx->fieldNumbers(), (QList<int>{2}));
    EXPECT_THROW(tx->setFieldCurrent(1), AppError);

    tx->setFieldCurrent(2);
    // With false, the field's text is removed together with its mark, which leaves the trailing "
    // et ".
    tx->FieldDelete(false);
    EXPECT_EQ(tx->Text(), QStringLiteral("Nom : [Nom] et "));
    EXPECT_EQ(tx->FieldCount(), 0);
}

TEST_F(TwoFields, ProgramRewritesKeepNumberFormatAndNeighbours)
{
    select(6, 5);
    // The colour is put on "[Nom]" (6..10) before the rewrite; the check at 100 reads it back over
    // all 13 characters of the new text.
    tx->setForeColor(0x0000FF);
    tx->setFieldCurrent(1);
    tx->setFieldText(QStringLiteral("Dupont-Durand"));
    EXPECT_EQ(tx->Text(), QStringLiteral("Nom : Dupont-Durand et [Ville]"));
    // "Dupont-Durand" has 13 characters and starts at offset 6, so FieldStart is 7 and FieldEnd is
    // 6 + 13 = 19.
    EXPECT_EQ(tx->FieldStart(), 7);
    EXPECT_EQ(tx->FieldEnd(), 19);
    select(6, 13);
    EXPECT_EQ(tx->ForeColor(), 0x0000FF);
    tx->setFieldCurrent(2);
    // The rewrite made field 1 eight characters longer, so "[Ville]" moved from offset 15 to 23,
    // and FieldStart is 24.
    EXPECT_EQ(tx->FieldStart(), 24);
    // An empty text for a field is refused with AppError rather than leaving a field with no
    // characters.
    EXPECT_THROW(tx->setFieldText(QString()), AppError);

    // text written right after a field by the program is not part of it
    tx->setSelStart(tx->TextLength());
    tx->setSelText(QStringLiteral("\r\n"));
    tx->setFieldCurrent(2);
    EXPECT_EQ(tx->FieldText(), QStringLiteral("[Ville]"));
}

TEST_F(TwoFields, ProgramTextNeverLandsInsideAField)
{
    tx->setSelStart(8);                       // inside "[Nom]"
    // Offset 8 falls inside field 1, so the new field goes after it at 11; "[Ville]" then moves to
    // 18..24.
    const int n = tx->FieldInsert(QStringLiteral("[X]"));
    tx->setSelStart(20);                      // inside "[Ville]", now further on
    // Offset 20 is inside "[Ville]", and the text lands after that field, at the end of the
    // content.
    tx->setSelText(QStringLiteral(" : "));
    EXPECT_EQ(tx->Text(), QStringLiteral("Nom : [Nom][X] et [Ville] : "));
    tx->setFieldCurrent(1);
    EXPECT_EQ(tx->FieldText(), QStringLiteral("[Nom]"));
    tx->setFieldCurrent(n);
    EXPECT_EQ(tx->FieldText(), QStringLiteral("[X]"));
    tx->setFieldCurrent(2);
    EXPECT_EQ(tx->FieldText(), QStringLiteral("[Ville]"));
}

TEST_F(TwoFields, CaretReportsTheFieldUnderIt)
{
    struct Case { int pos; int field; };
    // Offsets 6 and 10 are the first and last characters of "[Nom]" and report field 1. Offset 11,
    // just past ']', reports 0, so a field covers start up to but not including its end.
    for (const Case c : {Case{5, 0}, Case{6, 1}, Case{10, 1}, Case{11, 0}, Case{15, 2}, Case{22, 0}}) {
        tx->setSelStart(c.pos);
        // The current field is cleared first, so only the Left/Right pair can set the value read
        // back.
        tx->setFieldCurrent(0);
        key(Qt::Key_Left);
        key(Qt::Key_Right);   // a move by the user recomputes the current field
        EXPECT_EQ(tx->FieldCurrent(), c.pos == 0 ? 0 : c.field) << "position " << c.pos;
    }
}

// What the user may do with fields (field 1 protected, field 2 changeable, deletable by default).
TEST_F(TwoFields, UserEditsCannotBreakFieldsApart)
{
    tx->setFieldCurrent(2);
    tx->setFieldChangeable(true);
    tx->setFieldCurrent(0);
    const QString start = tx->Text();
    // notify is the field number the FieldNotify signal is expected to carry, or 0 when no signal
    // should arrive. Only edits inside the changeable field 2 report it.
    struct Case { const char* name; int s, len; int key; QString text; QString expected; int notify; };
    const QList<Case> cases = {
        {"type inside a protected field", 8, 0, Qt::Key_X, QStringLiteral("x"), start, 0},
        {"delete part of a protected field", 7, 2, Qt::Key_Delete, QString(), start, 0},
        {"selection crossing a field's edge", 4, 4, Qt::Key_Delete, QString(), start, 0},
        {"backspace at a field's end", 11, 0, Qt::Key_Backspace, QString(), start, 0},
        {"type before a field", 6, 0, Qt::Key_X, QStringLiteral("x"), QStringLiteral("Nom : x[Nom] et [Ville]"), 0},
        {"delete a whole deletable field", 6, 5, Qt::Key_Delete, QString(), QStringLiteral("Nom :  et [Ville]"), 0},
        {"type inside a changeable field", 16, 0, Qt::Key_X, QStringLiteral("x"), QStringLiteral("Nom : [Nom] et [xVille]"), 2},
        {"delete inside a changeable field", 16, 5, Qt::Key_Delete, QString(), QStringLiteral("Nom : [Nom] et []"), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new control is built for each case so that the edit from one case cannot affect the
        // next. SetUp fills it the same way as the fixture's own control.
        tx = new TXTextControl(3);
        SetUp();
        tx->setFieldCurrent(2);
        tx->setFieldChangeable(true);
        tx->setFieldCurrent(0);
        int notified = 0;
        // The lambda keeps the last field number reported; the connection is dropped at the end of
        // the loop so the next control's cases start fresh.
        auto conn = QObject::connect(tx, &TXTextControl::FieldNotify, [&](int idx, int f) {
            EXPECT_EQ(idx, 3);
            notified = f;
        });
        select(c.s, c.len);
        key(c.key, c.text);
        EXPECT_EQ(tx->Text(), c.expected);
        EXPECT_EQ(notified, c.notify);
        QObject::disconnect(conn);
    }
}

TEST_F(TwoFields, TypingNextToAFieldDoesNotWidenIt)
{
    tx->setSelStart(11);   // right after "[Nom]"
    key(Qt::Key_X, QStringLiteral("x"));
    tx->setFieldCurrent(1);
    EXPECT_EQ(tx->FieldText(), QStringLiteral("[Nom]"));
    EXPECT_EQ(tx->Text(), QStringLiteral("Nom : [Nom]x et [Ville]"));
}

TEST_F(TwoFields, APasteNeverCopiesFieldMarks)
{
    select(0, tx->TextLength());
    // The copy covers both fields; the paste at the end must repeat their text without their
    // marks, so the list of numbers stays {1, 2}.
    tx->Clip(TXTextControl::ClipCopy);
    tx->setSelStart(tx->TextLength());
    tx->Clip(TXTextControl::ClipPaste);
    EXPECT_EQ(tx->Text(), QStringLiteral("Nom : [Nom] et [Ville]Nom : [Nom] et [Ville]"));
    EXPECT_EQ(tx->fieldNumbers(), (QList<int>{1, 2}));

    // a plain-text paste into a protected field is refused
    QGuiApplication::clipboard()->setText(QStringLiteral("zz"));
    tx->setSelStart(8);
    tx->Clip(TXTextControl::ClipPaste);
    tx->setFieldCurrent(1);
    EXPECT_EQ(tx->FieldText(), QStringLiteral("[Nom]"));
}

// A field kept whole on its line (a Code 128 symbol) is read as its text
// alone: the joiners that keep it whole reach neither the control's text, its
// selection, the clipboard (plain or formatted) nor, once the content is
// saved and loaded again, the field's text.
TEST_F(TwoFields, AFieldKeptWholeIsReadWithoutItsJoiners)
{
    // The code mixes letters, digits, punctuation and a space, so a joiner placed between any of
    // its characters would show in the comparisons below.
    const QString code = QStringLiteral("AB-12/C.D 7");
    tx->setFieldCurrent(1);
    tx->setFieldKeptWhole(true);
    tx->setFieldText(code);
    ASSERT_TRUE(tx->FieldKeptWhole());
    const QString joint = QString(QChar(0x2060));
    EXPECT_EQ(tx->FieldText(), code);
    EXPECT_EQ(tx->Text(), "Nom : " + code + " et [Ville]");
    // FieldStart - 1 turns the 1-based start back into an offset, and FieldEnd - FieldStart + 1 is
    // the length. For "[Nom]", 7 and 11 give select(6, 5).
    select(tx->FieldStart() - 1, tx->FieldEnd() - tx->FieldStart() + 1);
    EXPECT_EQ(tx->SelText(), code);
    select(0, tx->TextLength());
    EXPECT_EQ(tx->SelText(), "Nom : " + code + " et [Ville]");
    tx->Clip(TXTextControl::ClipCopy);
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(mime, nullptr);
    EXPECT_EQ(mime->text(), "Nom : " + code + " et [Ville]");
    EXPECT_FALSE(mime->html().contains(joint) || mime->html().contains("&#8288;")) << mime->html().toStdString();
    EXPECT_TRUE(mime->html().contains(code)) << mime->html().toStdString();

    // A second control loads the saved content, so the field's text is checked after the round
    // trip and not only in the control that set it.
    TXTextControl back(4);
    ASSERT_TRUE(back.LoadFromMemory(tx->SaveToMemory()));
    back.setFieldCurrent(1);
    EXPECT_EQ(back.FieldText(), code);
    EXPECT_EQ(back.Text(), "Nom : " + code + " et [Ville]");
}

// Positions count the text of a field kept whole as the user sees it: a
// position taken from the text selects there, the caret stops once between
// two characters, the column counts the characters shown, and Rechercher
// finds the field's text.
TEST_F(TwoFields, AFieldKeptWholeCountsTheCharactersTheUserSees)
{
    const QString code = QStringLiteral("AB-12/C.D 7");
    // The width in twips keeps the whole text on one line, so CaretColumn can be compared with
    // plain offsets into Text().
    tx->setGeometryTwips(0, 0, 12000, 1500);   // the text on one line
    tx->setFieldCurrent(1);
    tx->setFieldKeptWhole(true);
    tx->setFieldText(code);
    const QString texte = tx->Text();
    ASSERT_EQ(texte, "Nom : " + code + " et [Ville]");
    ASSERT_EQ(tx->CaretLine(), 0);
    EXPECT_EQ(tx->TextLength(), texte.size());
    const int debut = int(texte.indexOf(code));
    tx->setFieldCurrent(1);
    // debut is 6 and the code has 11 characters, so FieldStart is 7 and FieldEnd is 17, with no
    // joiners counted.
    EXPECT_EQ(tx->FieldStart(), debut + 1);
    EXPECT_EQ(tx->FieldEnd(), debut + code.size());
    tx->setFieldCurrent(2);
    EXPECT_EQ(tx->FieldStart(), texte.indexOf(QStringLiteral("[Ville]")) + 1);

    // a position taken from the text
    select(int(texte.indexOf(QStringLiteral("12"))), 4);
    EXPECT_EQ(tx->SelText(), QStringLiteral("12/C"));
    EXPECT_EQ(tx->SelStart(), texte.indexOf(QStringLiteral("12")));
    EXPECT_EQ(tx->SelLength(), 4);
    select(int(texte.indexOf(QStringLiteral(" et"))), 0);
    EXPECT_EQ(tx->CaretColumn(), texte.indexOf(QStringLiteral(" et")));
    EXPECT_EQ(tx->SelExtremites().curseur, texte.indexOf(QStringLiteral(" et")));

    // the caret, one character a key, across the field and back
    select(debut, 0);
    // Each Right press must advance exactly one visible character; a joiner counted as a position
    // would make SelStart lag behind i.
    for (int i = 1; i <= code.size(); ++i) {
        key(Qt::Key_Right);
        ASSERT_EQ(tx->SelStart(), debut + i) << "key " << i;
        ASSERT_EQ(tx->CaretColumn(), debut + i);
    }
    for (int i = int(code.size()) - 1; i >= 0; --i) {
        key(Qt::Key_Left);
        ASSERT_EQ(tx->SelStart(), debut + i);
    }
    key(Qt::Key_Right, QString(), Qt::ShiftModifier);
    key(Qt::Key_Right, QString(), Qt::ShiftModifier);
    EXPECT_EQ(tx->SelText(), QStringLiteral("AB"));

    // Rechercher finds the field's text, whole or in part
    EXPECT_EQ(tx->Find(code, 0), debut);
    EXPECT_EQ(tx->SelText(), code);
    // The lower-case "c.d" finds "C.D" here, and the whole-word search for "B-1" at 287 finds
    // nothing.
    EXPECT_EQ(tx->Find(QStringLiteral("c.d"), 0), texte.indexOf(QStringLiteral("C.D")));
    EXPECT_EQ(tx->SelLength(), 3);
    EXPECT_EQ(tx->Find(QStringLiteral("[Ville]")), texte.indexOf(QStringLiteral("[Ville]")));
    EXPECT_EQ(tx->Find(QStringLiteral("B-1"), 0, false, true), -1) << "not a whole word";
}

TEST_F(TwoFields, CutOverAFieldEdgeIsRefusedAndCopyLeavesTheText)
{
    // Offsets 3..7 run into "[Nom]" at 6, so the cut is refused and the text is unchanged.
    select(3, 5);
    tx->Clip(TXTextControl::ClipCut);
    EXPECT_EQ(tx->Text(), QStringLiteral("Nom : [Nom] et [Ville]"));
    select(0, 4);
    tx->Clip(TXTextControl::ClipCut);
    EXPECT_EQ(tx->Text(), QStringLiteral(": [Nom] et [Ville]"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Nom "));
    select(0, 2);
    // The delete takes ": " off the front, which leaves the field at offset 0 untouched.
    tx->Clip(TXTextControl::ClipDelete);
    EXPECT_EQ(tx->Text(), QStringLiteral("[Nom] et [Ville]"));
}

TEST_F(TwoFields, UndoNeverReachesAcrossAProgramChange)
{
    tx->setSelStart(0);
    type(QStringLiteral("Le "));
    // The three keys form a single typing step.
    EXPECT_EQ(tx->CanUndo(), TXTextControl::UndoTyping);
    tx->setProgramEditing(true);
    tx->setFieldCurrent(1);
    tx->setFieldText(QStringLiteral("Martin"));
    tx->setProgramEditing(false);
    // The program's rewrite drops the undo history, so the following Undo leaves both the user's
    // "Le " and "Martin" in place.
    EXPECT_EQ(tx->CanUndo(), 0);
    tx->Undo();
    EXPECT_EQ(tx->Text(), QStringLiteral("Le Nom : Martin et [Ville]"));

    // while the program edits, the user's keys do nothing
    tx->setProgramEditing(true);
    // Keys sent while setProgramEditing(true) is in force change nothing.
    key(Qt::Key_X, QStringLiteral("x"));
    tx->setProgramEditing(false);
    EXPECT_EQ(tx->Text(), QStringLiteral("Le Nom : Martin et [Ville]"));
}

// A key inside a field the user may change, and what a listener of the
// field notification does with the field (its mark taken off by the
// program), are one step the user can undo and redo, after the history the
// user already had.
TEST_F(TwoFields, AChangeInsideAChangeableFieldAndItsNotificationAreOneStep)
{
    struct Case { const char* name; int key; QString text; int kind; QString after; };
    const QList<Case> cases = {
        {"Retour arrière", Qt::Key_Backspace, QString(), TXTextControl::UndoDeletion, QStringLiteral("Le Nom : [Nom] et [Vlle]")},
        {"Suppr", Qt::Key_Delete, QString(), TXTextControl::UndoDeletion, QStringLiteral("Le Nom : [Nom] et [Vile]")},
        {"a letter", Qt::Key_X, QStringLiteral("x"), TXTextControl::UndoTyping, QStringLiteral("Le Nom : [Nom] et [Vixlle]")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tx = new TXTextControl(3);
        SetUp();
        tx->setFieldCurrent(2);
        tx->setFieldChangeable(true);
        tx->setFieldCurrent(0);
        tx->setSelStart(0);
        type(QStringLiteral("Le "));
        // The listener removes field 2's mark from inside the key handling, inside
        // setProgramEditing, which is the case the undo step must absorb.
        auto conn = QObject::connect(tx, &TXTextControl::FieldNotify, [this](int, int f) {
            tx->setProgramEditing(true);
            tx->setFieldCurrent(f);
            tx->FieldDelete(true);
            tx->setProgramEditing(false);
        });
        const QString before = tx->Text();
        // In "Le Nom : [Nom] et [Ville]" the field covers 18..24, so offset 21 lies between 'i'
        // and 'l': Backspace removes the 'i', Delete removes the 'l', and 'x' goes in between.
        select(21, 0);   // "[Vi|lle]"
        key(c.key, c.text);
        QObject::disconnect(conn);
        ASSERT_EQ(tx->Text(), c.after);
        EXPECT_EQ(tx->fieldNumbers(), QList<int>{1});
        EXPECT_EQ(tx->CanUndo(), c.kind);
        tx->Undo();
        EXPECT_EQ(tx->Text(), before);
        EXPECT_EQ(tx->fieldNumbers(), (QList<int>{1, 2}));
        EXPECT_EQ(tx->SelStart(), 21);
        tx->setFieldCurrent(2);
        EXPECT_EQ(tx->FieldText(), QStringLiteral("[Ville]"));
        EXPECT_TRUE(tx->FieldChangeable());
        // For each of these kinds the redo code is its undo code plus 9.
        EXPECT_EQ(tx->CanRedo(), c.kind + 9);
        tx->Redo();
        EXPECT_EQ(tx->Text(), c.after);
        EXPECT_EQ(tx->fieldNumbers(), QList<int>{1});
        // The first Undo takes back the key and the mark's removal together; the second takes back
        // "Le ".
        tx->Undo();
        tx->Undo();
        EXPECT_EQ(tx->Text(), QStringLiteral("Nom : [Nom] et [Ville]")) << "the typing before is gone";
    }
}

// A group of program changes gives the same text, fields and undo state as
// the same changes made one by one; groups nest and an unmatched end is
// harmless.
TEST_F(TwoFields, GroupedProgramChangesEndAsSingleOnes)
{
    auto changes = [](TXTextControl& t, bool grouped) {
        // An end with no begin comes first; the grouped run then opens two nested groups and
        // closes each of them.
        t.endProgramBatch();
        if (grouped) {
            t.beginProgramBatch();
            t.beginProgramBatch();
        }
        t.setFieldCurrent(1);
        t.setFieldText(QStringLiteral("Martin"));
        if (grouped)
            t.endProgramBatch();
        t.setFieldCurrent(2);
        // The "\r\n" makes a second paragraph in both controls, which the block counts at 420
        // compare.
        t.setFieldText(QStringLiteral("Lyon\r\n69000"));
        if (grouped)
            t.endProgramBatch();
    };
    QGraphicsScene otherScene;
    TXTextControl* one = new TXTextControl(4);
    otherScene.addItem(one);
    one->setText(QStringLiteral("Nom : "));
    one->setSelStart(6);
    one->FieldInsert(QStringLiteral("[Nom]"));
    one->setSelText(QStringLiteral(" et "));
    one->FieldInsert(QStringLiteral("[Ville]"));

    tx->setSelStart(0);
    type(QStringLiteral("Le "));
    one->setSelStart(0);
    // The second control gets "Le " through setSelText rather than keys.
    one->setSelText(QStringLiteral("Le "));
    changes(*tx, true);
    changes(*one, false);

    EXPECT_EQ(tx->Text(), one->Text());
    EXPECT_TRUE(tx->Text().startsWith(QStringLiteral("Le Nom : Martin et Lyon")));
    for (int f : {1, 2}) {
        tx->setFieldCurrent(f);
        one->setFieldCurrent(f);
        EXPECT_EQ(tx->FieldText(), one->FieldText()) << f;
        EXPECT_EQ(tx->FieldStart(), one->FieldStart()) << f;
    }
    // As with a single program change, the grouped run leaves tx with nothing to undo.
    EXPECT_EQ(tx->CanUndo(), 0);
    EXPECT_EQ(tx->document()->blockCount(), one->document()->blockCount());
}

TEST_F(TwoFields, UndoAndRedoKinds)
{
    tx->setSelStart(0);
    type(QStringLiteral("ab"));
    EXPECT_EQ(tx->CanUndo(), TXTextControl::UndoTyping);
    key(Qt::Key_Backspace);
    // "ab" then Backspace: the last step is a deletion, so the kind reported changes from typing.
    EXPECT_EQ(tx->CanUndo(), TXTextControl::UndoDeletion);
    select(0, 1);
    tx->setFontBold(true);
    EXPECT_EQ(tx->CanUndo(), TXTextControl::UndoFormat);
    EXPECT_EQ(tx->CanRedo(), 0);
    tx->Undo();
    EXPECT_EQ(tx->CanRedo(), TXTextControl::RedoFormat);
    EXPECT_EQ(tx->CanUndo(), TXTextControl::UndoDeletion);
    tx->Undo();
    EXPECT_EQ(tx->CanRedo(), TXTextControl::RedoDeletion);
    // Two undos reverse the bold and then the Backspace, which brings back both typed letters.
    EXPECT_EQ(tx->Text(), QStringLiteral("abNom : [Nom] et [Ville]"));
    tx->Redo();
    EXPECT_EQ(tx->Text(), QStringLiteral("aNom : [Nom] et [Ville]"));
    EXPECT_EQ(tx->CanUndo(), TXTextControl::UndoDeletion);
    tx->Undo();
    tx->Undo();
    // After the redo of the deletion, two undos go back through it and then the typing, so typing
    // is what can be redone.
    EXPECT_EQ(tx->CanRedo(), TXTextControl::RedoTyping);
}

TEST_F(TwoFields, KeyDownHandlerCanTakeTheKeyAndEventsCarryTheIndex)
{
    QList<int> entered;
    QObject::connect(tx, &TXTextControl::KeyDown, [](int idx, int* key, int* shift) {
        EXPECT_EQ(idx, 3);
        // Setting both values to zero takes the key away from the control, so the clipboard text
        // is never pasted.
        if (*key == 86 && *shift == 2) {   // Ctrl+V goes to the program
            *key = 0;
            *shift = 0;
        }
    });
    QObject::connect(tx, &TXTextControl::FieldEntered, [&](int idx, int f) { entered << idx << f; });
    QGuiApplication::clipboard()->setText(QStringLiteral("collé"));
    tx->setSelStart(0);
    key(Qt::Key_V, QString(), Qt::ControlModifier);
    EXPECT_EQ(tx->Text(), QStringLiteral("Nom : [Nom] et [Ville]"));
    tx->setSelStart(5);
    // The caret moves from 5 to 6, the first character of "[Nom]", and FieldEntered reports the
    // control's index and field 1.
    key(Qt::Key_Right);
    EXPECT_EQ(entered, (QList<int>{3, 1}));
}

TEST(TXFindReplace, FindSelectsAndReplaceAllSparesProtectedFields)
{
    TXTextControl tx;
    tx.setText(QStringLiteral("chat et chat "));
    tx.setSelStart(tx.TextLength());
    // The field goes at the end, so "[chat]" is the only match inside a protected field.
    tx.FieldInsert(QStringLiteral("[chat]"));
    tx.setSelStart(0);
    EXPECT_EQ(tx.Find(QStringLiteral("CHAT")), 0);
    EXPECT_EQ(tx.SelLength(), 4);
    EXPECT_EQ(tx.Find(QStringLiteral("CHAT"), -1, true), -1);
    // Only the two plain matches are replaced; the one inside the protected field stays, so the
    // count is 2.
    EXPECT_EQ(tx.ReplaceAll(QStringLiteral("chat"), QStringLiteral("chien")), 2);
    EXPECT_EQ(tx.Text(), QStringLiteral("chien et chien [chat]"));

    QStringList asked;
    // The hook is static, shared by every control; it is cleared at 486 so other tests do not
    // inherit it.
    TXTextControl::setDialogHook([&](TXTextControl&, const QString& kind) { asked << kind; });
    tx.FindReplace(1);
    tx.FindReplace(2);
    tx.ParagraphDialog();
    TXTextControl::setDialogHook({});
    EXPECT_EQ(asked, (QStringList{"find", "replace", "paragraph"}));
    // Kinds 1 and 2 open "find" and "replace"; 3 is refused with AppError.
    EXPECT_THROW(tx.FindReplace(3), AppError);
}

} // namespace

namespace {

// A label goes in with the highlight colours; the caret then gets its own
// colours back, and what is typed after the label takes them.
TEST(TXFieldColours, CaretColoursComeBackAfterAHighlightedLabel)
{
    QGraphicsScene scene;
    auto* tx = new TXTextControl(1);
    scene.addItem(tx);
    tx->setText(QStringLiteral("Total : "));
    tx->setSelStart(8);
    const int back = tx->TextBkColor(), fore = tx->ForeColor();
    // The colour values are in the byte order the existing comment gives: blue in the high byte
    // and red in the low one.
    tx->setTextBkColor(0xFF8000);        // RGB(0, 128, 255)
    tx->setForeColor(0xFFFFFF);
    EXPECT_EQ(tx->TextBkColor(), 0xFF8000);
    const int n = tx->FieldInsert(QStringLiteral("[Montant]"));
    tx->setTextBkColor(back);
    tx->setForeColor(fore);
    // Clearing the current field, the caret after the label has to report the colours set back at
    // 509 and 510.
    tx->setFieldCurrent(0);
    EXPECT_EQ(tx->TextBkColor(), back);
    EXPECT_EQ(tx->ForeColor(), fore);
    QKeyEvent e(QEvent::KeyPress, Qt::Key_E, Qt::NoModifier, QStringLiteral("€"));
    scene.sendEvent(tx, &e);
    // The '€' goes in after the field.
    EXPECT_EQ(tx->Text(), QStringLiteral("Total : [Montant]€"));
    tx->setSelStart(tx->TextLength() - 1);
    tx->setSelLength(1);
    EXPECT_EQ(tx->ForeColor(), fore);
    EXPECT_EQ(tx->TextBkColor(), back);
    tx->setFieldCurrent(n);
    tx->setSelStart(tx->FieldStart() - 1);
    tx->setSelLength(tx->FieldEnd() - tx->FieldStart() + 1);
    // The label itself keeps the highlight colours it was inserted with.
    EXPECT_EQ(tx->ForeColor(), 0xFFFFFF);
    EXPECT_EQ(tx->TextBkColor(), 0xFF8000);
}

} // namespace

namespace {

TEST_F(TwoFields, OverwriteAndReadOnlyModes)
{
    tx->setInsertionMode(false);
    tx->setSelStart(0);
    // In overwrite mode 'm' replaces the 'N' at offset 0 instead of pushing it on.
    key(Qt::Key_M, QStringLiteral("m"));
    EXPECT_EQ(tx->Text(), QStringLiteral("mom : [Nom] et [Ville]"));
    tx->setSelStart(6);                                   // on the field's first character
    // Overwriting the first character of a protected field is refused, so the text is unchanged.
    key(Qt::Key_X, QStringLiteral("x"));
    EXPECT_EQ(tx->Text(), QStringLiteral("mom : [Nom] et [Ville]"));
    tx->setInsertionMode(true);

    tx->setEditMode(1);                                   // read and select
    tx->setSelStart(0);
    key(Qt::Key_Right, QString(), Qt::ShiftModifier);
    key(Qt::Key_Right, QString(), Qt::ShiftModifier);
    EXPECT_EQ(tx->SelText(), QStringLiteral("mo"));
    // In mode 1 the selection can still grow, but neither Delete nor a letter changes the text.
    key(Qt::Key_Delete);
    key(Qt::Key_Z, QStringLiteral("z"));
    EXPECT_EQ(tx->Text(), QStringLiteral("mom : [Nom] et [Ville]"));

    tx->setEditMode(2);                                   // read-only: the caret does not move either
    tx->setSelStart(0);
    key(Qt::Key_Right);
    EXPECT_EQ(tx->SelStart(), 0);
    tx->setEditMode(0);
    // Back in mode 0, Ctrl+A selects the whole text.
    key(Qt::Key_A, QStringLiteral("a"), Qt::ControlModifier);
    EXPECT_EQ(tx->SelLength(), tx->TextLength());
}

} // namespace

namespace {

// A right click on a field: the handler of the mouse-down event finds that
// field current, as the pop-up menu of fields needs.
TEST_F(TwoFields, RightClickMakesTheClickedFieldCurrentBeforeMouseDown)
{
    tx->setGeometryTwips(0, 0, 6000, 1500);
    int seen = -1;
    QObject::connect(tx, &TXTextControl::MouseDown, [&](int, int button, int, int, int) {
        EXPECT_EQ(button, 2);
        seen = tx->FieldCurrent();
    });
    tx->setSelStart(0);
    tx->setFieldCurrent(0);
    // the middle of "[Ville]"
    QTextCursor c(tx->document());
    // Offset 18 lies inside "[Ville]" (15..21).
    c.setPosition(18);
    const QRectF line = tx->document()->documentLayout()->blockBoundingRect(c.block());
    const QTextLine l = c.block().layout()->lineForTextPosition(18);
    QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
    press.setButton(Qt::RightButton);
    press.setButtons(Qt::RightButton);
    // The point is one unit right of the caret x for offset 18 and halfway down its line, so the
    // press falls inside field 2's text.
    press.setPos(QPointF(line.left() + l.cursorToX(18) + 1, line.top() + l.y() + l.height() / 2));
    scene.sendEvent(tx, &press);
    // The MouseDown handler reads field 2 as current even though the field was cleared at 576, so
    // the click made it current before the signal.
    EXPECT_EQ(seen, 2);
}

} // namespace
