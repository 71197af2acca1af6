// Small blocks that ask for huge work are refused when read, and a text
// beyond the same bounds is never written: its save fails instead of leaving
// a block that could not be read back.

#include "platform/AppError.h"
#include "platform/richtext/TXContentBlock.h"
#include "platform/richtext/TXRtf.h"
#include "platform/richtext/TXTextControl.h"
#include "tests/common/InChild.h"
#include "tests/common/TestSupport.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// The block with its check sum made right again after a change.
QByteArray resealed(QByteArray block)
{
    qToBigEndian<quint32>(txblock::checksum(block.mid(txblock::HeaderSize)), block.data() + 12);
    return block;
}

bool refused(const QByteArray& block)
{
    TXTextControl tx(1);
    tx.setLoadRetry(true); // the most lenient attempt refuses them too
    return !tx.LoadFromMemory(block);
}

} // namespace

TEST(TXBounds, ParagraphsBeyondTheirBoundsAreRefusedAndNeverWritten)
{
    testsupport::MsgBoxRecorder boxes;
    QTemporaryDir dir;
    const struct {
        const char* name;
        std::function<void(QTextDocument*)> fill;
        bool ok;
    } cases[] = {
        {"65536 caractères", [](QTextDocument* d) { QTextCursor(d).insertText(QString(65536, QLatin1Char('a'))); }, true},
        {"65537 caractères", [](QTextDocument* d) { QTextCursor(d).insertText(QString(65537, QLatin1Char('a'))); }, false},
        {"4096 mises en forme",
         [](QTextDocument* d) { d->setHtml(QStringLiteral("<p>") + QStringLiteral("<b>a</b>b").repeated(2048)); }, true},
        {"4098 mises en forme",
         [](QTextDocument* d) { d->setHtml(QStringLiteral("<p>") + QStringLiteral("<b>a</b>b").repeated(2049)); }, false},
    };
    for (const auto& c : cases) {
        TXTextControl tx(1);
        c.fill(tx.document());
        EXPECT_EQ(!refused(tx.SaveToMemory()), c.ok) << c.name;
        const QString path = dir.filePath(QStringLiteral("bloc"));
        QFile::remove(path);
        bool saved = true;
        try {
            tx.Save(path, 0);
        } catch (const AppError& e) {
            saved = false;
            EXPECT_TRUE(e.description().startsWith(QStringLiteral("Texte trop volumineux"))) << c.name;
        }
        EXPECT_EQ(saved, c.ok) << c.name;
    }
}

// A table whose grid the block's size cannot account for is refused before
// any cell is made (a 2 MB file once announced 2,000 x 1,000 cells).
TEST(TXBounds, TableGridLargerThanItsBlockIsRefused)
{
    TXTextControl tx(1);
    QTextCursor(tx.document()).insertTable(3, 2);
    const QByteArray block = tx.SaveToMemory();
    ASSERT_FALSE(refused(block));
    // Rows and columns follow the table's format as two 32-bit numbers.
    const QByteArray grid("\x00\x00\x00\x03\x00\x00\x00\x02", 8);
    const qsizetype at = block.indexOf(grid);
    ASSERT_GT(at, 0);
    const struct {
        qint32 rows, cols;
        bool ok;
    } cases[] = {{3, 2, true}, {2000, 1000, false}, {10001, 1, false}, {1, 1001, false}, {300, 2, false}};
    for (const auto& c : cases) {
        QByteArray b = block;
        qToBigEndian<qint32>(c.rows, b.data() + at);
        qToBigEndian<qint32>(c.cols, b.data() + at + 4);
        EXPECT_EQ(!refused(resealed(b)), c.ok) << c.rows << "x" << c.cols;
    }
}

namespace {

// Tables within tables, `depth` of them, the innermost of rows x columns;
// the caret is left in the innermost table's first cell.
QTextCursor nest(QTextDocument* doc, int depth, int rows = 1, int columns = 1)
{
    QTextCursor c(doc);
    for (int d = 1; d <= depth; ++d) {
        QTextTable* t = d == depth ? c.insertTable(rows, columns) : c.insertTable(1, 1);
        c = t->cellAt(0, 0).firstCursorPosition();
    }
    c.insertText(QStringLiteral("x"));
    return c;
}

// A block made by hand: tables nested `depth` deep, one cell each but the
// innermost, which has rows x columns; every format empty.
QByteArray nestedBlock(int depth, int rows, int columns)
{
    auto format = [](QDataStream& out, qint32 type, bool table) {
        out << type << quint32(table ? 1 : 0);
        if (table)   // its object type: a table
            out << qint32(QTextFormat::ObjectType) << quint32(QMetaType::Int) << qint8(0)
                << qint32(QTextFormat::TableObject);
    };
    QByteArray inner;
    for (int d = depth; d >= 1; --d) {
        const int r = d == depth ? rows : 1, c = d == depth ? columns : 1;
        QByteArray table;
        QDataStream out(&table, QIODevice::WriteOnly);
        out << quint8(2);   // a table
        format(out, QTextFormat::FrameFormat, true);
        out << qint32(r) << qint32(c) << quint32(r * c);
        for (int i = 0; i < r * c; ++i)
            out << qint32(i / c) << qint32(i % c) << qint32(1) << qint32(1);
        for (int i = 0; i < r * c; ++i) {
            format(out, QTextFormat::CharFormat, false);
            if (i == 0)
                out.writeRawData(inner.constData(), int(inner.size()));
            out << quint8(0);   // end of the cell
        }
        inner = table;
    }
    QByteArray payload;
    QDataStream out(&payload, QIODevice::WriteOnly);
    out << qint32(0xFFFFFF) << qint32(0) << qint32(1) << qint32(1) << qint32(1) << quint32(0) << quint32(0);
    format(out, QTextFormat::FrameFormat, false);
    out.writeRawData(inner.constData(), int(inner.size()));
    out << quint8(0);
    QByteArray block(txblock::HeaderSize, '\0');
    memcpy(block.data(), txblock::Magic, 4);
    qToBigEndian<quint16>(txblock::VersionWithoutLists, block.data() + 4);
    qToBigEndian<quint32>(quint32(payload.size()), block.data() + 8);
    return resealed(block + payload);
}

} // namespace

// Each table within a table doubles the layout's work (tables nested 32 deep
// in 2 KB once took hours): blocks of four levels are read, deeper ones are
// refused, and a nested cell counts in the cells of a block as often as the
// layout lays it out (1, 2, 4, 8 from the top down).
TEST(TXBounds, NestedTablesAreReadToTheirBound)
{
    const struct {
        int depth, rows, columns;
        bool ok;
    } cases[] = {
        {4, 1, 1, true},
        {5, 1, 1, false},
        {32, 1, 1, false},
        {4, 249, 128, true},    // 31,872 cells four deep count 254,976
        {4, 251, 128, false},   // 32,128 count 257,024
        {1, 251, 128, true},    // at the top they count once
    };
    for (const auto& c : cases) {
        TXTextControl tx(1);
        EXPECT_EQ(tx.LoadFromMemory(nestedBlock(c.depth, c.rows, c.columns)), c.ok)
            << c.depth << " " << c.rows << "x" << c.columns;
        if (c.ok && c.rows == 1) {   // (a large one is not laid out here)
            EXPECT_EQ(txblock::nestingDepth(*tx.document()), c.depth);
        }
    }
}

// What could not be read back is not written either.
TEST(TXBounds, NestedTablesBeyondTheBoundAreNotSaved)
{
    testsupport::MsgBoxRecorder boxes;
    QTemporaryDir dir;
    auto saves = [&dir](TXTextControl& tx) {
        return testsupport::errorOf([&] { tx.Save(dir.filePath(QStringLiteral("bloc")), 0); }) == 0;
    };
    for (const int depth : {4, 5}) {
        TXTextControl tx(1);
        nest(tx.document(), depth);
        EXPECT_EQ(saves(tx), depth <= 4) << depth;
    }
    // two more rows in the innermost table: 32,128 cells four deep
    QTextDocument doc;
    txblock::Properties props;
    ASSERT_EQ(txblock::decode(nestedBlock(4, 249, 128), doc, props, false), txblock::Status::Ok);
    EXPECT_EQ(txblock::exceedsBounds(doc), QString());
    QTextFrame* inner = doc.rootFrame();
    while (!inner->childFrames().isEmpty())
        inner = inner->childFrames().first();
    auto* table = qobject_cast<QTextTable*>(inner);
    ASSERT_TRUE(table);
    table->appendRows(2);
    EXPECT_TRUE(txblock::exceedsBounds(doc).startsWith(QStringLiteral("Tableau de 251 lignes")))
        << qPrintable(txblock::exceedsBounds(doc));
}

// The editor keeps to the same bound: no table is inserted, nor pasted,
// deeper than four levels.
TEST(TXBounds, NoTableGoesDeeperThanTheBound)
{
    TXTextControl tx(1);
    QTextCursor in4 = nest(tx.document(), 4);
    tx.setSelStart(in4.position());
    EXPECT_EQ(tx.TableInsert(1, 1), 0);
    EXPECT_EQ(txblock::nestingDepth(*tx.document()), 4);

    TXTextControl three(1);
    const QTextCursor in3 = nest(three.document(), 3);
    three.setSelStart(in3.position());
    EXPECT_GT(three.TableInsert(1, 1), 0);
    EXPECT_EQ(txblock::nestingDepth(*three.document()), 4);

    // pasted: one table level in the clipboard fits under three, not under four
    const QString html = QStringLiteral("<table><tr><td>a</td></tr></table>");
    auto paste = [&html](TXTextControl& target, int depth) {
        auto* mime = new QMimeData;
        mime->setHtml(html);
        QGuiApplication::clipboard()->setMimeData(mime);
        target.setSelStart(nest(target.document(), depth).position());
        target.Clip(TXTextControl::ClipPaste);
        return txblock::nestingDepth(*target.document());
    };
    TXTextControl p3(1), p4(1);
    EXPECT_EQ(paste(p3, 3), 4);
    EXPECT_EQ(paste(p4, 4), 4);
}

// An import is checked against the bounds as it joins the text around the
// selection it replaces; refused, it raises ErrTooLarge and changes nothing.
TEST(TXBounds, ImportsJoinTheirParagraphBeforeTheyAreChecked)
{
    const struct {
        const char* before;
        int selStart, selLength;
        QByteArray import;
        bool ok;
    } cases[] = {
        {"abc", 1, 1, QByteArray(65534, 'x'), true},     // a + 65534 + c
        {"abc", 1, 1, QByteArray(65535, 'x'), false},    // a + 65535 + c
        {"abc", 0, 3, QByteArray(65536, 'x'), true},     // the whole text replaced
        {"abc", 3, 0, "\n" + QByteArray(65536, 'x'), true},   // a paragraph of its own
        {"abc", 0, 0, "x\n" + QByteArray(65534, 'x'), false},  // its last line joins "abc"
    };
    for (const auto& c : cases) {
        TXTextControl tx(1);
        tx.setText(QString::fromLatin1(c.before));
        tx.setSelStart(c.selStart);
        tx.setSelLength(c.selLength);
        const int error = testsupport::errorOf([&] { tx.InsertContent(c.import, false); });
        EXPECT_EQ(error, c.ok ? 0 : TXTextControl::ErrTooLarge) << c.before << " " << c.selStart;
        if (!c.ok) {
            EXPECT_EQ(tx.Text(), QString::fromLatin1(c.before));
        } else {
            EXPECT_EQ(txblock::exceedsBounds(*tx.document()), QString());
        }
    }
}

// Imports cost no more than their length: a file of tab stops (the list was
// once copied at each one), alternating runs in one paragraph and a one-line
// text of 4 MB each took minutes. The first is read (a paragraph keeps its
// first 14 tab stops), the others are refused as the frame could not save
// them.
TEST(TXBounds, HostileImportsEndAtOnce)
{
    const struct {
        const char* name;
        QByteArray bytes;
        bool rtf, ok;
    } cases[] = {
        {"tab stops", "{\\rtf1 " + QByteArray("\\tx1440").repeated(570000) + " texte\\par}", true, true},
        {"runs", "{\\rtf1 " + QByteArray("\\b a\\b0 b").repeated(110000) + "\\par}", true, false},
        {"one line", QByteArray(4000000, 'x'), false, false},
    };
    for (const auto& c : cases) {
        const testsupport::ChildRun run = testsupport::runInChild([&c] {
            TXTextControl tx(1);
            const int error = testsupport::errorOf([&] { tx.InsertContent(c.bytes, c.rtf); });
            tx.document()->documentLayout()->documentSize();
            return error == 0 ? 0 : error == TXTextControl::ErrTooLarge ? 1 : 2;
        });
        EXPECT_TRUE(run.ended) << c.name << " still running after " << run.seconds << " s";
        EXPECT_EQ(run.code, c.ok ? 0 : 1) << c.name;
    }
    const QList<txrtf::Item> items = txrtf::read("{\\rtf1 \\tx0" + QByteArray("\\tqr\\tx720").repeated(20) + " a\\par}",
                                                 QTextCharFormat());
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].paragraph.tabs.size(), txrtf::MaxTabStops);
    EXPECT_EQ(items[0].paragraph.tabs.first(), std::make_pair(720, 2));
}
