// Content blocks of the rich-text control: round trips through memory and
// through a file at a byte offset, and refusal of blocks that are not ours.

#include "platform/AppError.h"
#include "platform/richtext/TXContentBlock.h"
#include "platform/richtext/TXTextControl.h"
#include "tests/common/TestSupport.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QFile>
#include <QLinearGradient>
#include <QPen>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <QTextDocument>
#include <QTextTable>
#include <QtEndian>
#include <gtest/gtest.h>
#include <functional>

namespace {

QString makePicture(const QString& dir, const QString& name, int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::blue);
    img.setDotsPerMeterX(3780);
    img.setDotsPerMeterY(3780);
    const QString path = dir + QLatin1Char('/') + name;
    img.save(path);
    return path;
}

// Each paragraph's list: "-" outside any, else the list's number in order of
// first use, its style, its indent and the paragraph's number text (numbered
// styles only).
QStringList listsOf(TXTextControl& tx)
{
    QStringList out;
    QList<const QTextList*> seen;
    for (QTextBlock b = tx.document()->begin(); b.isValid(); b = b.next()) {
        const QTextList* l = b.textList();
        if (!l) {
            out << QStringLiteral("-");
            continue;
        }
        if (!seen.contains(l))
            seen.append(l);
        const int style = l->format().style();
        out << QStringLiteral("%1 %2 %3 %4").arg(seen.indexOf(l) + 1).arg(style).arg(l->format().indent())
                   .arg(style <= QTextListFormat::ListDecimal ? l->itemText(b) : QString());
    }
    return out;
}

struct Kind {
    const char* name;
    std::function<void(TXTextControl&, const QString& dir)> build;
    std::function<void(TXTextControl&)> check;
};

// Every kind of content the control keeps, with what must come back.
QList<Kind> kinds()
{
    return {
        {"plain text with paragraphs",
         [](TXTextControl& tx, const QString&) { tx.setText(QStringLiteral("Première ligne\nDeuxième « ligne »\n\nfin")); },
         [](TXTextControl& tx) { EXPECT_EQ(tx.Text(), QStringLiteral("Première ligne\nDeuxième « ligne »\n\nfin")); }},
        {"character formats",
         [](TXTextControl& tx, const QString&) {
             tx.setText(QStringLiteral("gras rouge"));
             tx.setSelStart(0); tx.setSelLength(4);
             tx.setFontBold(true); tx.setFontSize(14); tx.setFontName(QStringLiteral("Courier"));
             tx.setSelStart(5); tx.setSelLength(5);
             tx.setForeColor(0x0000FF); tx.setTextBkColor(0x00FF00); tx.setFontItalic(true);
             tx.setFontUnderLine(true); tx.setFontStrikeThru(true);
         },
         [](TXTextControl& tx) {
             tx.setSelStart(0); tx.setSelLength(4);
             EXPECT_TRUE(tx.FontBold()); EXPECT_EQ(tx.FontSize(), 14); EXPECT_EQ(tx.FontName(), QStringLiteral("Courier"));
             EXPECT_FALSE(tx.FontItalic());
             tx.setSelStart(5); tx.setSelLength(5);
             EXPECT_EQ(tx.ForeColor(), 0x0000FF); EXPECT_EQ(tx.TextBkColor(), 0x00FF00);
             EXPECT_TRUE(tx.FontItalic()); EXPECT_TRUE(tx.FontUnderLine()); EXPECT_TRUE(tx.FontStrikeThru());
             EXPECT_FALSE(tx.FontBold());
         }},
        {"paragraph borders, alignment and tab stops",
         [](TXTextControl& tx, const QString&) {
             tx.setText(QStringLiteral("a\tb\nc"));
             tx.setSelStart(0);
             tx.setFrameStyle(0x01 | 0x08 | 0x10 | 0x40);
             tx.setFrameLineWidth(40); tx.setFrameDistance(60); tx.setAlignment(2);
             tx.setTabCurrent(1); tx.setTabPos(1440); tx.setTabCurrent(2); tx.setTabPos(2880); tx.setTabType(2);
         },
         [](TXTextControl& tx) {
             tx.setSelStart(0);
             EXPECT_EQ(tx.FrameStyle(), 0x01 | 0x08 | 0x10 | 0x40);
             EXPECT_EQ(tx.FrameLineWidth(), 40); EXPECT_EQ(tx.FrameDistance(), 60); EXPECT_EQ(tx.Alignment(), 2);
             tx.setTabCurrent(1); EXPECT_EQ(tx.TabPos(), 1440); EXPECT_EQ(tx.TabType(), 1);
             tx.setTabCurrent(2); EXPECT_EQ(tx.TabPos(), 2880); EXPECT_EQ(tx.TabType(), 2);
             tx.setSelStart(4);
             EXPECT_EQ(tx.FrameStyle(), 0);
         }},
        {"fields with numbers and flags",
         [](TXTextControl& tx, const QString&) {
             tx.setText(QStringLiteral("Nom : "));
             tx.setSelStart(6);
             tx.FieldInsert(QStringLiteral("[Nom]"));
             tx.setSelText(QStringLiteral(" et "));
             const int n2 = tx.FieldInsert(QStringLiteral("[Ville]"));
             tx.setFieldCurrent(n2);
             tx.setFieldChangeable(true); tx.setFieldDeleteable(false); tx.setFieldType(17);
         },
         [](TXTextControl& tx) {
             EXPECT_EQ(tx.Text(), QStringLiteral("Nom : [Nom] et [Ville]"));
             EXPECT_EQ(tx.fieldNumbers(), (QList<int>{1, 2}));
             tx.setFieldCurrent(2);
             EXPECT_EQ(tx.FieldStart(), 16); EXPECT_EQ(tx.FieldEnd(), 22);
             EXPECT_TRUE(tx.FieldChangeable()); EXPECT_FALSE(tx.FieldDeleteable()); EXPECT_EQ(tx.FieldType(), 17);
             tx.setFieldCurrent(1);
             EXPECT_FALSE(tx.FieldChangeable()); EXPECT_TRUE(tx.FieldDeleteable());
         }},
        {"table with merged cells, widths and distances",
         [](TXTextControl& tx, const QString&) {
             tx.setText(QStringLiteral("avant"));
             tx.setSelStart(5);
             const int t = tx.TableInsert(2, 3);
             tx.setTableCellText(t, 1, 1, QStringLiteral("A1"));
             tx.setTableCellText(t, 2, 3, QStringLiteral("C2"));
             tx.setTableCellAttribute(t, 1, 2, TXTextControl::CellWidth, 1200);
             tx.setTableCellAttribute(t, 2, 1, TXTextControl::CellLeftDistance, 90);
             tx.setTableCellAttribute(t, 2, 1, TXTextControl::CellBottomDistance, 45);
         },
         [](TXTextControl& tx) {
             EXPECT_EQ(tx.TableRows(1), 2); EXPECT_EQ(tx.TableColumns(1), 3);
             EXPECT_EQ(tx.TableCellText(1, 1, 1), QStringLiteral("A1"));
             EXPECT_EQ(tx.TableCellText(1, 2, 3), QStringLiteral("C2"));
             EXPECT_EQ(tx.TableCellAttribute(1, 1, 2, TXTextControl::CellWidth), 1200);
             EXPECT_EQ(tx.TableCellAttribute(1, 2, 1, TXTextControl::CellLeftDistance), 90);
             EXPECT_EQ(tx.TableCellAttribute(1, 2, 1, TXTextControl::CellBottomDistance), 45);
             EXPECT_TRUE(tx.Text().startsWith(QStringLiteral("avant")));
         }},
        {"images in the flow and placed, background and offset",
         [](TXTextControl& tx, const QString& dir) {
             tx.setText(QStringLiteral("logo "));
             tx.ObjectInsertAsChar(makePicture(dir, QStringLiteral("a.png"), 30, 20), 5, 50, 75);
             const int p = tx.ObjectInsertFixed(makePicture(dir, QStringLiteral("b.png"), 10, 10), 300, 400, 200, 200);
             tx.setObjectCurrent(p);
             tx.setObjectDistance(3, 120);
             tx.setBackColor(0x80FFFF);
             tx.setVerticalOffset(7);
         },
         [](TXTextControl& tx) {
             const int first = tx.ObjectNext(0), second = tx.ObjectNext(first);
             ASSERT_GT(first, 0); ASSERT_GT(second, 0); EXPECT_EQ(tx.ObjectNext(second), 0);
             tx.setObjectCurrent(first);
             EXPECT_TRUE(tx.ObjectFileName().endsWith(QStringLiteral("a.png")));
             EXPECT_EQ(tx.ObjectScaleX(), 50); EXPECT_EQ(tx.ObjectScaleY(), 75); EXPECT_EQ(tx.ObjectMargins(), 0);
             tx.setObjectCurrent(second);
             EXPECT_TRUE(tx.ObjectFileName().endsWith(QStringLiteral("b.png")));
             EXPECT_EQ(tx.ObjectMargins(), 1); EXPECT_EQ(tx.ObjectDistance(3), 120); EXPECT_EQ(tx.ObjectScaleX(), 200);
             EXPECT_EQ(tx.BackColor(), 0x80FFFF); EXPECT_EQ(tx.VerticalOffset(), 7);
         }},
        {"bullets and numbers, one list in a table cell",
         [](TXTextControl& tx, const QString&) {
             tx.setText(QStringLiteral("un\ndeux\ntrois\nquatre\ncinq\nsix"));
             tx.setSelStart(0); tx.setSelLength(5);     // un, deux
             tx.setListType(1);
             tx.setSelStart(14); tx.setSelLength(8);    // quatre, cinq
             tx.setListType(2);
             // the numbers' own format: roman, in brackets, further in
             QTextList* numbers = tx.document()->findBlockByNumber(3).textList();
             QTextListFormat f = numbers->format();
             f.setStyle(QTextListFormat::ListLowerRoman);
             f.setNumberPrefix(QStringLiteral("("));
             f.setNumberSuffix(QStringLiteral(")"));
             f.setIndent(3);
             numbers->setFormat(f);
             tx.setSelStart(tx.TextLength());
             const int t = tx.TableInsert(1, 1);
             tx.setTableCellText(t, 1, 1, QStringLiteral("cellule"));
             QTextCursor c(tx.document()->findBlock(tx.document()->toPlainText().indexOf(QStringLiteral("cellule"))));
             QTextListFormat square;
             square.setStyle(QTextListFormat::ListSquare);
             c.createList(square);
         },
         [](TXTextControl& tx) {
             EXPECT_EQ(tx.Text().left(29), QStringLiteral("un\ndeux\ntrois\nquatre\ncinq\nsix"));
             const QStringList lists = listsOf(tx);
             ASSERT_GE(lists.size(), 7);
             EXPECT_EQ(lists.mid(0, 6), (QStringList{"1 -1 1 ", "1 -1 1 ", "-", "2 -7 3 (i)", "2 -7 3 (ii)", "-"}));
             EXPECT_TRUE(lists.contains(QStringLiteral("3 -3 1 "))) << lists.join(u'|').toStdString();
             tx.setSelStart(0); EXPECT_EQ(tx.ListType(), 1);
             tx.setSelStart(9); EXPECT_EQ(tx.ListType(), 0);
             tx.setSelStart(22); EXPECT_EQ(tx.ListType(), 2);
         }},
    };
}

class ContentKinds : public ::testing::Test {
protected:
    QTemporaryDir dir;
};

TEST_F(ContentKinds, EveryKindComesBackThroughMemoryAndIsStable)
{
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.name);
        TXTextControl src;
        k.build(src, dir.path());
        const QByteArray bytes = src.SaveToMemory();
        TXTextControl dst;
        ASSERT_TRUE(dst.LoadFromMemory(bytes));
        k.check(dst);
        // further round trips give the same bytes: nothing is lost or added
        const QByteArray second = dst.SaveToMemory();
        TXTextControl again;
        ASSERT_TRUE(again.LoadFromMemory(second));
        EXPECT_EQ(again.SaveToMemory(), second);
        EXPECT_EQ(second.size(), bytes.size());
    }
}

// A control that is given a block (or a text) keeps its bytes and makes its
// document only when something needs it; it then holds, writes and draws
// what a control that made its document at once holds, writes and draws.
TEST_F(ContentKinds, AControlKeepsItsContentUntilItNeedsItsDocument)
{
    auto drawn = [](TXTextControl& tx) {
        tx.setGeometryTwips(0, 0, 4500, 1500);
        QImage image(320, 120, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        tx.paint(&p, nullptr, nullptr);
        return image;
    };
    auto objects = [](const TXTextControl& tx) {
        QList<int> ids;
        for (int id = tx.ObjectNext(0); id > 0 && ids.size() < 10; id = tx.ObjectNext(id))
            ids.append(id);
        return ids;
    };
    const QString path = dir.filePath(QStringLiteral("bloc.bin"));
    for (const Kind& k : kinds()) {
        SCOPED_TRACE(k.name);
        TXTextControl src;
        k.build(src, dir.path());
        const QByteArray bytes = src.SaveToMemory();
        TXTextControl made;
        made.document();
        ASSERT_TRUE(made.LoadFromMemory(bytes));
        ASSERT_TRUE(made.hasDocument());

        TXTextControl kept;
        ASSERT_TRUE(kept.LoadFromMemory(bytes));
        EXPECT_FALSE(kept.LoadFromMemory(bytes.left(bytes.size() - 3)));   // refused, the block stays
        kept.setBackColor(0xE0E0E0);
        made.setBackColor(0xE0E0E0);
        EXPECT_EQ(kept.SaveToMemory(), made.SaveToMemory());
        EXPECT_EQ(kept.Save(path, 0), made.SaveToMemory().size());
        EXPECT_EQ(objects(kept), objects(made));
        kept.setBackColor(src.BackColor());
        made.setBackColor(src.BackColor());
        const bool flowPicture = QByteArray(k.name).startsWith("images");
        EXPECT_EQ(kept.hasDocument(), flowPicture) << "only a picture in the text needs the document to be listed";

        EXPECT_EQ(drawn(kept), drawn(made));
        EXPECT_TRUE(kept.hasDocument());
        k.check(kept);
    }

    // a text given to a control that has not made its document (a name tag)
    TXTextControl tag, made;
    made.document();
    for (TXTextControl* tx : {&tag, &made}) {
        tx->setProgramEditing(true);
        tx->setText(QStringLiteral("Cadre 12\r\n(Lignes #2)"));
        tx->setGeometryTwips(0, 0, 1500, 250);
    }
    EXPECT_FALSE(tag.hasDocument());
    EXPECT_EQ(tag.SaveToMemory(), made.SaveToMemory());
    EXPECT_FALSE(tag.hasDocument());
    EXPECT_EQ(drawn(tag), drawn(made));
    EXPECT_EQ(tag.Text(), QStringLiteral("Cadre 12\n(Lignes #2)"));
}

// Making, settling and loading a control are not edits: the user finds
// nothing to undo or redo, however the content came.
TEST_F(ContentKinds, ALoadedOrNewControlOffersNothingToUndo)
{
    TXTextControl src;
    src.setText(QStringLiteral("Première ligne\nseconde"));
    src.setSelStart(0);
    src.setSelLength(8);
    src.setFontBold(true);
    const QByteArray bytes = src.SaveToMemory();
    struct Case { const char* name; std::function<void(TXTextControl&)> make; };
    const Case cases[] = {
        {"new", [](TXTextControl& tx) { tx.document(); }},
        {"given a text", [](TXTextControl& tx) { tx.setText(QStringLiteral("abc")); }},
        {"loaded", [&](TXTextControl& tx) { ASSERT_TRUE(tx.LoadFromMemory(bytes)); }},
        {"loaded after its document was made",
         [&](TXTextControl& tx) {
             tx.document();
             ASSERT_TRUE(tx.LoadFromMemory(bytes));
         }},
        {"loaded over a text", [&](TXTextControl& tx) {
             tx.setText(QStringLiteral("abc"));
             tx.Text();
             ASSERT_TRUE(tx.LoadFromMemory(bytes));
         }},
        {"resized after its load", [&](TXTextControl& tx) {
             ASSERT_TRUE(tx.LoadFromMemory(bytes));
             tx.Text();
             tx.setGeometryTwips(0, 0, 900, 300);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TXTextControl tx;
        c.make(tx);
        EXPECT_EQ(tx.CanUndo(), TXTextControl::UndoNone);
        EXPECT_EQ(tx.CanRedo(), TXTextControl::UndoNone);
        EXPECT_EQ(tx.document()->availableUndoSteps(), 0);
    }
}

// A control that makes its document on first need, then is filled by a host,
// edited by the user or printed, ends exactly as a control that made its
// document before the block was loaded: text, block, fields, counters, undo
// and redo, and what reaches the paper.
TEST_F(ContentKinds, AControlMadeOnFirstNeedActsAsOneMadeAtOnce)
{
    // "Nom : [Nom] et [Ville]", a third field removed (the next number is 4),
    // a bold word, a coloured background and an offset
    TXTextControl src;
    src.setText(QStringLiteral("Nom : "));
    src.setSelStart(6);
    src.FieldInsert(QStringLiteral("[Nom]"));
    src.setSelText(QStringLiteral(" et "));
    src.FieldInsert(QStringLiteral("[Ville]"));
    src.FieldInsert(QStringLiteral("[Pays]"));
    src.setFieldCurrent(3);
    src.FieldDelete(false);
    src.setSelStart(0);
    src.setSelLength(3);
    src.setFontBold(true);
    src.setBackColor(0xC0FFFF);
    src.setVerticalOffset(4);
    const QByteArray bytes = src.SaveToMemory();

    struct Side {
        QGraphicsScene scene;
        TXTextControl* tx = new TXTextControl(2);
        void key(int k, const QString& text = QString())
        {
            QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier, text);
            scene.sendEvent(tx, &e);
        }
    };
    struct Case {
        const char* name;
        bool programEditing;   // switched on before the load, as a host's edition does
        std::function<void(Side&)> act;
    };
    const Case cases[] = {
        {"only printed", false, [](Side&) {}},
        {"fields filled by the program", true,
         [](Side& s) {
             s.tx->setFieldCurrent(1);
             s.tx->setFieldText(QStringLiteral("Dupont"));
             s.tx->setFieldCurrent(2);
             s.tx->setFieldText(QStringLiteral("Lyon\r\n69000"));
             s.tx->setProgramEditing(false);
         }},
        {"keys ignored while the program edits, then typed and undone", true,
         [](Side& s) {
             s.tx->setFocus();
             s.tx->setSelStart(0);
             s.key(Qt::Key_X, QStringLiteral("x"));
             s.tx->setProgramEditing(false);
             s.key(Qt::Key_L, QStringLiteral("L"));
             s.key(Qt::Key_E, QStringLiteral("e"));
             s.key(Qt::Key_Backspace);
             s.tx->Undo();
         }},
        {"a field inserted takes the next number", false,
         [](Side& s) {
             s.tx->setSelStart(s.tx->TextLength());
             EXPECT_EQ(s.tx->FieldInsert(QStringLiteral("[Neuf]")), 4);
         }},
        {"resized before it is printed", false,
         [](Side& s) { s.tx->setGeometryTwips(0, 0, 1200, 900); }},
    };
    auto printed = [](TXTextControl& tx) {
        QImage page(320, 120, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter p(&page);
        p.scale(1.0 / 15, 1.0 / 15);
        tx.printTo(p, 150, 150);
        return page;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Side made, kept;
        made.tx->document();
        for (Side* s : {&made, &kept}) {
            s->scene.addItem(s->tx);
            s->tx->setGeometryTwips(0, 0, 3600, 1200);
            s->tx->setProgramEditing(c.programEditing);
            ASSERT_TRUE(s->tx->LoadFromMemory(bytes));
        }
        ASSERT_FALSE(kept.tx->hasDocument());
        c.act(made);
        c.act(kept);
        EXPECT_EQ(kept.tx->Text(), made.tx->Text());
        EXPECT_EQ(kept.tx->SaveToMemory(), made.tx->SaveToMemory());
        EXPECT_EQ(kept.tx->fieldNumbers(), made.tx->fieldNumbers());
        for (int f : made.tx->fieldNumbers()) {
            made.tx->setFieldCurrent(f);
            kept.tx->setFieldCurrent(f);
            EXPECT_EQ(kept.tx->FieldStart(), made.tx->FieldStart()) << f;
            EXPECT_EQ(kept.tx->FieldEnd(), made.tx->FieldEnd()) << f;
        }
        EXPECT_EQ(kept.tx->CanUndo(), made.tx->CanUndo());
        EXPECT_EQ(kept.tx->CanRedo(), made.tx->CanRedo());
        EXPECT_EQ(kept.tx->document()->availableUndoSteps(), made.tx->document()->availableUndoSteps());
        EXPECT_EQ(kept.tx->document()->availableRedoSteps(), made.tx->document()->availableRedoSteps());
        EXPECT_EQ(kept.tx->document()->textWidth(), made.tx->document()->textWidth());
        const QImage paper = printed(*made.tx);
        EXPECT_EQ(printed(*kept.tx), paper);
        EXPECT_NE(paper.pixel(12, 12), qRgb(255, 255, 255)) << "the background reaches the paper";
        // one more step the user undoes: both controls answer alike
        made.tx->Undo();
        kept.tx->Undo();
        EXPECT_EQ(kept.tx->Text(), made.tx->Text());
    }
}

TEST_F(ContentKinds, TwoBlocksBackToBackWithMarkersReadBackExactly)
{
    const QString path = dir.filePath(QStringLiteral("doc.dbn"));
    const QByteArray textPart = "\"Version\",9\r\n";
    const QByteArray marker = "[TX Cadre]\r\n";
    QList<Kind> all = kinds();
    TXTextControl a, b;
    all[3].build(a, dir.path());   // fields
    all[4].build(b, dir.path());   // table

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(textPart + marker);
    f.close();
    const qint64 start1 = textPart.size() + marker.size();
    const qint64 end1 = a.Save(path, start1);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("\r\n" + marker);
    f.close();
    const qint64 end2 = b.Save(path, end1 + 14);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("\r\n");
    f.close();
    EXPECT_EQ(QFileInfo(path).size(), end2 + 2);

    TXTextControl ra, rb;
    qint64 off = textPart.size();
    off += 12;
    off = ra.Load(path, off);
    EXPECT_EQ(off, end1);
    off += 14;
    off = rb.Load(path, off);
    EXPECT_EQ(off, end2);
    all[3].check(ra);
    all[4].check(rb);
    EXPECT_EQ(ra.SaveToMemory().size(), a.SaveToMemory().size());
    EXPECT_EQ(rb.SaveToMemory().size(), b.SaveToMemory().size());

    // the text part and the markers are untouched
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray all_ = f.readAll();
    EXPECT_TRUE(all_.startsWith(textPart + marker));
    EXPECT_EQ(all_.mid(end1, 14), "\r\n" + marker);
    EXPECT_TRUE(all_.endsWith("\r\n"));
}

TEST_F(ContentKinds, SavingAtAnOffsetKeepsTheBytesBeforeAndAfter)
{
    const QString path = dir.filePath(QStringLiteral("f.bin"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(100, 'x'));
    f.close();
    TXTextControl tx;
    tx.setText(QStringLiteral("abc"));
    const qint64 end = tx.Save(path, 10);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_EQ(bytes.left(10), QByteArray(10, 'x'));
    EXPECT_EQ(bytes.size(), std::max<qint64>(100, end));
    TXTextControl back;
    EXPECT_EQ(back.Load(path, 10), end);
    EXPECT_EQ(back.Text(), QStringLiteral("abc"));
}

// A block that is not ours, or is damaged, is refused; the control keeps its content.
TEST_F(ContentKinds, ForeignOrDamagedBlocksAreRefused)
{
    TXTextControl good;
    good.setText(QStringLiteral("bonjour"));
    const QByteArray block = good.SaveToMemory();

    QByteArray tooRecent = block;
    qToBigEndian<quint16>(txblock::Version + 1, tooRecent.data() + 4);
    QByteArray damaged = block;
    damaged[damaged.size() - 3] = char(damaged[damaged.size() - 3] ^ 0x01);   // inside the last QString
    QByteArray lengthBeyond = block;
    qToBigEndian<quint32>(quint32(block.size()), lengthBeyond.data() + 8);

    struct Case { const char* name; QByteArray bytes; QString message; };
    const QList<Case> cases = {
        {"rich text of another program", QByteArray("{\\rtf1\\ansi hello}"), QStringLiteral("Bloc de texte non reconnu")},
        {"empty", QByteArray(), QStringLiteral("Bloc de texte non reconnu")},
        {"newer version", tooRecent, QStringLiteral("Version du bloc de texte trop récente")},
        {"cut short", block.left(block.size() - 5), QStringLiteral("Bloc de texte incomplet")},
        {"length past the end", lengthBeyond, QStringLiteral("Bloc de texte incomplet")},
        {"payload changed", damaged, QStringLiteral("Bloc de texte endommagé")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TXTextControl tx;
        tx.setText(QStringLiteral("inchangé"));
        EXPECT_FALSE(tx.LoadFromMemory(c.bytes));
        EXPECT_EQ(tx.Text(), QStringLiteral("inchangé"));

        const QString path = dir.filePath(QStringLiteral("bad.bin"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("head" + c.bytes);
        f.close();
        try {
            tx.Load(path, 4);
            ADD_FAILURE() << "no error raised";
        } catch (const AppError& e) {
            EXPECT_EQ(e.number(), TXTextControl::ErrBadBlock);
            EXPECT_EQ(e.description(), c.message);
        }
        EXPECT_EQ(tx.Text(), QStringLiteral("inchangé"));
    }
}

TEST_F(ContentKinds, RetryReadsADamagedBlockWhosePayloadStillDecodes)
{
    TXTextControl good;
    good.setText(QStringLiteral("bonjour"));
    QByteArray damaged = good.SaveToMemory();
    const int at = damaged.indexOf(QByteArray("\0j\0o", 4), txblock::HeaderSize);
    ASSERT_GT(at, 0);
    damaged[at + 1] = 'J';   // a character of the text changes

    TXTextControl tx;
    EXPECT_FALSE(tx.LoadFromMemory(damaged));
    tx.setLoadRetry(true);
    EXPECT_TRUE(tx.LoadFromMemory(damaged));
    EXPECT_EQ(tx.Text(), QStringLiteral("bonJour"));
    // garbage stays refused even on the second attempt
    EXPECT_FALSE(tx.LoadFromMemory(damaged.left(txblock::HeaderSize) + QByteArray(damaged.size() - txblock::HeaderSize, '\xff')));
}

// Whatever a damaged file holds, the second attempt answers yes or no and
// the control stays usable.
TEST_F(ContentKinds, DamagedPayloadsNeverBreakTheControl)
{
    TXTextControl src;
    kinds()[4].build(src, dir.path());   // a table: the deepest structure
    src.setSelStart(0);
    src.FieldInsert(QStringLiteral("[Champ]"));
    src.setListType(2);                  // and a list
    const QByteArray block = src.SaveToMemory();
    // the stream's complaints about damaged values are expected here
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    quint32 seed = 12345;
    auto next = [&seed] { seed = seed * 1103515245u + 12345u; return seed >> 8; };
    for (int i = 0; i < 200; ++i) {
        QByteArray bad = block;
        for (int k = 0; k < 1 + int(next() % 4); ++k)
            bad[txblock::HeaderSize + int(next() % quint32(block.size() - txblock::HeaderSize))] = char(next());
        TXTextControl tx;
        tx.setText(QStringLiteral("avant"));
        tx.setLoadRetry(true);
        if (!tx.LoadFromMemory(bad)) {
            EXPECT_EQ(tx.Text(), QStringLiteral("avant"));
        }
        tx.setSelStart(tx.TextLength());
        tx.setSelText(QStringLiteral("ok"));
        EXPECT_TRUE(tx.Text().endsWith(QStringLiteral("ok")));
        TXTextControl again;
        EXPECT_TRUE(again.LoadFromMemory(tx.SaveToMemory()));
    }
    qInstallMessageHandler(previous);
}

// A block whose counts claim more than its bytes hold: with the count it
// really holds it loads; with the claimed one it is refused at once, with the
// control's error, and the control keeps what it had.
TEST_F(ContentKinds, CountsBeyondThePayloadAreRefusedAtOnce)
{
    using Writer = std::function<void(QDataStream&, quint32 n)>;
    auto props = [](QDataStream& out, quint32 fields, quint32 placed) {
        out << qint32(0xFFFFFF) << qint32(0) << qint32(1) << qint32(1) << qint32(1);
        out << fields << qint32(1) << true << false << qint32(0);
        out << placed << qint32(1) << QStringLiteral("a.png") << qint32(0) << qint32(0) << 100.0 << 100.0;
        for (int k = 0; k < 4; ++k)
            out << qint32(0);
    };
    auto plain = [&props](QDataStream& out) {
        props(out, 1, 1);
        out << QTextFormat(QTextFrameFormat());
    };
    auto block = [](QDataStream& out, quint32 tabs, quint32 fragments) {
        out << quint8(1) << QTextFormat(QTextBlockFormat());
        out << tabs << 10.0 << qint32(0) << QChar();
        out << QTextFormat(QTextCharFormat()) << fragments << QStringLiteral("x") << QTextFormat(QTextCharFormat());
    };
    // a root frame format holding one property whose value is written by value()
    auto rootValue = [&props](std::function<void(QDataStream&, quint32)> value) {
        return [=](QDataStream& out, quint32 n) {
            props(out, 1, 1);
            out << qint32(QTextFormat::FrameFormat) << quint32(1) << qint32(QTextFormat::UserProperty + 50);
            value(out, n);
            out << quint8(0);
        };
    };
    // Qt's own bytes of a value holding `real` items, with the count at the
    // offset replaced when n is not 1
    auto patched = [](const QVariant& v, int at, quint32 real) {
        return [=](QDataStream& out, quint32 n) {
            QByteArray bytes;
            QDataStream w(&bytes, QIODevice::WriteOnly);
            w.setVersion(QDataStream::Qt_6_0);
            w << v;
            ASSERT_EQ(qFromBigEndian<quint32>(bytes.constData() + 5 + at), real);
            if (n != 1)
                qToBigEndian<quint32>(n, bytes.data() + 5 + at);
            out.writeRawData(bytes.constData(), int(bytes.size()));
        };
    };
    QLinearGradient gradient(0, 0, 1, 1);
    gradient.setStops({{0.0, Qt::red}});
    QPen pen(Qt::black);
    pen.setDashPattern({1.0, 2.0});
    const quint32 huge = 0x00FFFFFF;

    struct Case { const char* name; Writer write; quint32 bad; };
    const QList<Case> cases = {
        {"fields", [&](QDataStream& out, quint32 n) { props(out, n, 1); out << QTextFormat(QTextFrameFormat()) << quint8(0); }, huge},
        {"placed images", [&](QDataStream& out, quint32 n) { props(out, 1, n); out << QTextFormat(QTextFrameFormat()) << quint8(0); }, huge},
        {"format properties", [&](QDataStream& out, quint32 n) {
             props(out, 1, 1);
             out << qint32(QTextFormat::FrameFormat) << n << qint32(QTextFormat::UserProperty + 50) << QVariant(7) << quint8(0);
         }, 0x7FFFFFFF},
        {"tab stops", [&](QDataStream& out, quint32 n) { plain(out); block(out, n, 1); out << quint8(0); }, huge},
        {"fragments", [&](QDataStream& out, quint32 n) { plain(out); block(out, 1, n); out << quint8(0); }, huge},
        {"table grid", [&](QDataStream& out, quint32 n) {
             plain(out);
             out << quint8(2) << QTextFormat(QTextTableFormat()) << qint32(n) << qint32(n == 1 ? 1 : 1000);
             out << quint32(1) << qint32(0) << qint32(0) << qint32(1) << qint32(1);
             out << QTextFormat(QTextCharFormat()) << quint8(0) << quint8(0);
         }, 10000},
        {"string list", rootValue([](QDataStream& out, quint32 n) {
             out << quint32(QMetaType::QStringList) << qint8(0) << n << QStringLiteral("Arial");
         }), 0x7FFFFFFF},
        {"value list", rootValue([](QDataStream& out, quint32 n) {
             out << quint32(QMetaType::QVariantList) << qint8(0) << n << QVariant(3);
         }), 0x7FFFFFFF},
        {"gradient stops", rootValue(patched(QBrush(gradient), 28, 1)), 0x7FFFFFFF},
        {"pen dashes", rootValue(patched(pen, 2 + 1 + 8 + 84 + 8, 2)), 0x7FFFFFFF},
    };
    auto makeBlock = [](const Writer& write, quint32 n) {
        QByteArray payload;
        QDataStream out(&payload, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        write(out, n);
        QByteArray bytes(txblock::HeaderSize, '\0');
        memcpy(bytes.data(), txblock::Magic, 4);
        qToBigEndian<quint16>(txblock::VersionWithoutLists, bytes.data() + 4);
        qToBigEndian<quint32>(quint32(payload.size()), bytes.data() + 8);
        return bytes + payload;   // the sum is wrong: read as on the second attempt
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TXTextControl fresh;
        fresh.setLoadRetry(true);
        EXPECT_TRUE(fresh.LoadFromMemory(makeBlock(c.write, 1)));

        const QByteArray bad = makeBlock(c.write, c.bad);
        TXTextControl tx;
        tx.setText(QStringLiteral("avant"));
        tx.setLoadRetry(true);
        EXPECT_FALSE(tx.LoadFromMemory(bad));
        EXPECT_EQ(tx.Text(), QStringLiteral("avant"));
        TXTextControl empty;
        empty.setAlignment(2);
        empty.setLoadRetry(true);
        const QString path = dir.filePath(QStringLiteral("counts.bin"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bad);
        f.close();
        try {
            empty.Load(path, 0);
            ADD_FAILURE() << "no error raised";
        } catch (const AppError& e) {
            EXPECT_EQ(e.number(), TXTextControl::ErrBadBlock);
            EXPECT_EQ(e.description(), QStringLiteral("Bloc de texte illisible"));
        }
        EXPECT_EQ(empty.Text(), QString());
        EXPECT_EQ(empty.Alignment(), 2);
    }
}

// A text without lists is written in the first form, as it always was; one
// with lists in the second. What a block says of its lists is checked when
// read: a paragraph names a list the block holds, and a list's style, indent
// and number texts stay within their ranges.
TEST_F(ContentKinds, ListsAreWrittenOnlyWhenThereAreAndCheckedWhenRead)
{
    auto version = [](const QByteArray& b) { return qFromBigEndian<quint16>(b.constData() + 4); };
    TXTextControl tx;
    tx.setText(QStringLiteral("un\ndeux"));
    const QByteArray plain = tx.SaveToMemory();
    EXPECT_EQ(version(plain), 1);
    tx.setSelStart(0);
    tx.setSelLength(5);
    tx.setListType(1);
    EXPECT_EQ(version(tx.SaveToMemory()), 2);
    tx.setListType(0);
    EXPECT_EQ(tx.SaveToMemory(), plain) << "bullets taken off, the text is written as before";

    QTextListFormat good;
    good.setStyle(QTextListFormat::ListDecimal);
    good.setIndent(1);
    good.setNumberSuffix(QStringLiteral(")"));
    auto with = [good](int key, const QVariant& v) {
        QTextListFormat f = good;
        f.setProperty(key, v);
        return f;
    };
    QTextBlockFormat listed;
    listed.setProperty(QTextFormat::ListStyle, int(QTextListFormat::ListDisc));
    // a block of one paragraph in list `number` of the lists given (none when negative)
    auto block = [](quint16 v, const QList<QTextFormat>& lists, qint64 number, const QTextBlockFormat& bf,
                    quint32 claimed) {
        QByteArray payload;
        QDataStream out(&payload, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out << qint32(0xFFFFFF) << qint32(0) << qint32(1) << qint32(1) << qint32(1) << quint32(0) << quint32(0);
        out << QTextFormat(QTextFrameFormat());
        if (v >= 2) {
            out << claimed;
            for (const QTextFormat& f : lists)
                out << f;
        }
        out << quint8(number >= 0 ? 4 : 1);
        if (number >= 0)
            out << quint32(number);
        out << QTextFormat(bf) << quint32(0) << QTextFormat(QTextCharFormat()) << quint32(1)
            << QStringLiteral("x") << QTextFormat(QTextCharFormat()) << quint8(0);
        QByteArray bytes(txblock::HeaderSize, '\0');
        memcpy(bytes.data(), txblock::Magic, 4);
        qToBigEndian<quint16>(v, bytes.data() + 4);
        qToBigEndian<quint32>(quint32(payload.size()), bytes.data() + 8);
        qToBigEndian<quint32>(txblock::checksum(payload), bytes.data() + 12);
        return bytes + payload;
    };
    // a block of the second form under the first form's header: the same
    // payload, its sum still right
    QByteArray secondAsFirst = block(2, {good}, 1, {}, 1);
    qToBigEndian<quint16>(txblock::VersionWithoutLists, secondAsFirst.data() + 4);
    struct Case { const char* name; QByteArray bytes; bool read; };
    const QList<Case> cases = {
        {"a paragraph in the only list", block(2, {good}, 1, {}, 1), true},
        // a count below the lists there are reads a list's format as the
        // paragraphs: the bytes left over refuse the block
        {"no list announced, one there", block(2, {good}, -1, {}, 0), false},
        {"one list announced, two there", block(2, {good, good}, 1, {}, 1), false},
        {"the second form under the first form's header", secondAsFirst, false},
        {"a list no paragraph uses", block(2, {good, good}, 1, {}, 2), true},
        {"a paragraph in no list", block(2, {good}, -1, {}, 1), true},
        {"list number 0", block(2, {good}, 0, {}, 1), false},
        {"list number beyond the lists", block(2, {good}, 2, {}, 1), false},
        {"a list paragraph in the first form", block(1, {}, 1, {}, 0), false},
        {"more lists than bytes", block(2, {good}, 1, {}, 0x00FFFFFF), false},
        {"style beyond the last", block(2, {with(QTextFormat::ListStyle, -9)}, 1, {}, 1), false},
        {"style above none", block(2, {with(QTextFormat::ListStyle, 1)}, 1, {}, 1), false},
        {"indent too deep", block(2, {with(QTextFormat::ListIndent, 101)}, 1, {}, 1), false},
        {"number prefix too long", block(2, {with(QTextFormat::ListNumberPrefix, QString(33, u'x'))}, 1, {}, 1), false},
        {"number suffix not a text", block(2, {with(QTextFormat::ListNumberSuffix, 7)}, 1, {}, 1), false},
        {"a list's style on a paragraph", block(2, {good}, 1, listed, 1), false},
        {"a paragraph format for a list", block(2, {QTextBlockFormat()}, 1, {}, 1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TXTextControl back;
        back.setText(QStringLiteral("avant"));
        EXPECT_EQ(back.LoadFromMemory(c.bytes), c.read);
        if (c.read) {
            EXPECT_EQ(back.Text(), QStringLiteral("x"));
            const QStringList lists = listsOf(back);
            TXTextControl again;
            ASSERT_TRUE(again.LoadFromMemory(back.SaveToMemory()));
            EXPECT_EQ(listsOf(again), lists);
            if (!QByteArray(c.name).contains("no list")) {
                EXPECT_EQ(lists, QStringList{QStringLiteral("1 -4 1 1)")});
            }
        } else {
            EXPECT_EQ(back.Text(), QStringLiteral("avant"));
        }
    }
}

// Lists pasted as HTML may carry what a block does not hold: an indent
// above its bound, lists nested deeper than it, a number's prefix or suffix
// longer than it. What paste can make is read back: the pasted lists are
// brought within the bounds, and the saved text opens again as it shows.
TEST_F(ContentKinds, WhatPasteCanMakeIsReadBack)
{
    QString nested;
    for (int i = 0; i < 105; ++i)
        nested += QStringLiteral("<ul><li>n%1").arg(i);
    for (int i = 0; i < 105; ++i)
        nested += QStringLiteral("</li></ul>");
    const QString longText(40, u'x');
    struct Case { const char* name; QString html; };
    const QList<Case> cases = {
        {"list indent 150", QStringLiteral("<ul style=\"-qt-list-indent: 150;\"><li>un</li><li>deux</li></ul>")},
        {"105 nested lists", nested},
        {"number prefix of 40", QStringLiteral("<ol style=\"-qt-list-number-prefix: '%1';\"><li>un</li></ol>").arg(longText)},
        {"number suffix of 40", QStringLiteral("<ol style=\"-qt-list-number-suffix: '%1';\"><li>un</li></ol>").arg(longText)},
        {"paragraph indent 150", QStringLiteral("<p style=\"-qt-block-indent: 150;\">retrait</p>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* mime = new QMimeData;
        mime->setHtml(c.html);
        QGuiApplication::clipboard()->setMimeData(mime);
        TXTextControl tx;
        tx.setText(QStringLiteral("avant "));
        tx.setSelStart(tx.TextLength());
        tx.Clip(TXTextControl::ClipPaste);
        ASSERT_GT(tx.TextLength(), 6) << "nothing pasted";
        // what the control holds is within the bounds
        int lists = 0;
        for (QTextBlock b = tx.document()->begin(); b.isValid(); b = b.next()) {
            EXPECT_LE(b.blockFormat().indent(), txblock::MaxBlockIndent);
            if (const QTextList* l = b.textList()) {
                ++lists;
                EXPECT_LE(l->format().indent(), txblock::MaxBlockIndent);
                EXPECT_LE(l->format().numberPrefix().size(), txblock::MaxListAffix);
                EXPECT_LE(l->format().numberSuffix().size(), txblock::MaxListAffix);
            }
        }
        EXPECT_EQ(lists > 0, !QByteArray(c.name).startsWith("paragraph"));
        // and what it saves opens again as it shows
        TXTextControl back;
        ASSERT_TRUE(back.LoadFromMemory(tx.SaveToMemory()));
        EXPECT_EQ(back.Text(), tx.Text());
        EXPECT_EQ(listsOf(back), listsOf(tx));
    }
    // Formats that came in by another way are written within the bounds.
    TXTextControl tx;
    tx.setText(QStringLiteral("un\ndeux"));
    QTextListFormat wide;
    wide.setStyle(QTextListFormat::ListDecimal);
    wide.setIndent(150);
    wide.setNumberPrefix(QString(40, u'p'));
    QTextCursor(tx.document()).createList(wide);
    QTextCursor(tx.document()->lastBlock()).setBlockFormat([] {
        QTextBlockFormat f;
        f.setIndent(150);
        return f;
    }());
    TXTextControl back;
    ASSERT_TRUE(back.LoadFromMemory(tx.SaveToMemory()));
    EXPECT_EQ(back.Text(), QStringLiteral("un\ndeux"));
    EXPECT_EQ(listsOf(back).first(), QStringLiteral("1 -4 100 %1.").arg(QString(32, u'p') + QStringLiteral("1")));
    EXPECT_EQ(back.document()->lastBlock().blockFormat().indent(), txblock::MaxBlockIndent);
}

TEST_F(ContentKinds, MissingFileIsAnError)
{
    TXTextControl tx;
    try {
        tx.Load(dir.filePath(QStringLiteral("absent.dbn")), 0);
        ADD_FAILURE() << "no error raised";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), TXTextControl::ErrFileIO);
    }
}

} // namespace
