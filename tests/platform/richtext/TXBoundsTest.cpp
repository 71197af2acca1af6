// Small blocks that ask for huge work are refused when read, and a text
// beyond the same bounds is never written: its save fails instead of leaving
// a block that could not be read back.

#include "platform/AppError.h"
#include "platform/richtext/TXContentBlock.h"
#include "platform/richtext/TXTextControl.h"
#include "tests/common/TestSupport.h"

#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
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
