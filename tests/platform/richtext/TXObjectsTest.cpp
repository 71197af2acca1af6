// Picture numbers of the rich-text control: a picture placed and taken out
// again for every print of a long edition never runs the numbers out, and
// a saved content block keeps no counter of pictures that came and went.

#include "platform/richtext/TXContentBlock.h"
#include "platform/richtext/TXTextControl.h"
#include "platform/richtext/TXTextControl_p.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

class TXObjects : public ::testing::Test {
protected:
    void SetUp() override
    {
        picture = QImage(30, 20, QImage::Format_RGB32);
        picture.fill(Qt::red);
        file = dir.path() + QStringLiteral("/logo.png");
        ASSERT_TRUE(picture.save(file));
    }
    // The pictures of a control, in text order (placed ones after).
    static QList<int> objects(const TXTextControl& tx)
    {
        QList<int> ids;
        for (int id = tx.ObjectNext(0); id > 0; id = tx.ObjectNext(id))
            ids << id;
        return ids;
    }
    // The block with its stored picture counter replaced, as an older save
    // wrote it after many prints.
    static QByteArray withCounter(const QByteArray& block, qint32 counter)
    {
        QTextDocument doc;
        txblock::Properties p;
        EXPECT_EQ(txblock::decode(block, doc, p, false), txblock::Status::Ok);
        p.nextObject = counter;
        return txblock::encode(doc, p);
    }
    static qint32 storedCounter(const QByteArray& block)
    {
        QTextDocument doc;
        txblock::Properties p;
        EXPECT_EQ(txblock::decode(block, doc, p, false), txblock::Status::Ok);
        return p.nextObject;
    }
    QTemporaryDir dir;
    QImage picture;
    QString file;
};

} // namespace

// A frame kept with a picture of its own and a counter that an older save
// left at 32,760: 1,000 prints place a picture and take it out again (the
// older numbering passed 32,767 at the eighth). Every
// number fits a 16-bit Integer, none is the kept picture's, the kept picture
// is the only one left, and the saved block reads back with the number the
// next picture takes.
TEST_F(TXObjects, PicturesPlacedAndRemovedNeverRunTheNumbersOut)
{
    TXTextControl old;
    old.setText(QStringLiteral("Logo : fin"));
    const int kept = old.ObjectInsertAsChar(file, picture, 0);
    TXTextControl tx;
    ASSERT_TRUE(tx.LoadFromMemory(withCounter(old.SaveToMemory(), 32760)));
    ASSERT_EQ(objects(tx), QList<int>{kept});
    const QString text = tx.document()->toPlainText();

    int lowest = INT_MAX, highest = 0, clashes = 0;
    for (int print = 1; print <= 1000; ++print) {
        const int id = tx.ObjectInsertAsChar(file, picture, 7, 99, 99);
        lowest = std::min(lowest, id);
        highest = std::max(highest, id);
        clashes += id == kept;
        tx.ObjectDelete(id);
    }
    EXPECT_GE(lowest, 1);
    EXPECT_LE(highest, 32767);
    EXPECT_EQ(clashes, 0);
    EXPECT_EQ(objects(tx), QList<int>{kept});
    EXPECT_EQ(tx.document()->toPlainText(), text);

    const QByteArray saved = tx.SaveToMemory();
    EXPECT_EQ(storedCounter(saved), kept + 1);
    TXTextControl again;
    ASSERT_TRUE(again.LoadFromMemory(saved));
    ASSERT_EQ(objects(again), QList<int>{kept});
    again.setObjectCurrent(kept);
    EXPECT_EQ(again.ObjectFileName(), file);
    EXPECT_EQ(again.SaveToMemory(), saved);
}

// An older file may hold a picture numbered at the very end of the range
// (inserted by a user after many previews): it keeps its number, and new
// pictures, in the text or placed on the frame, take the lowest free ones.
TEST_F(TXObjects, APictureAtTheEndOfTheRangeLeavesTheFreeNumbersToNewOnes)
{
    TXTextControl old;
    old.setText(QStringLiteral("ab"));
    old.ObjectInsertAsChar(file, picture, 1);
    QTextDocument doc;
    txblock::Properties p;
    ASSERT_EQ(txblock::decode(old.SaveToMemory(), doc, p, false), txblock::Status::Ok);
    QTextCursor c(&doc);
    c.setPosition(1);
    c.setPosition(2, QTextCursor::KeepAnchor);
    QTextCharFormat f = c.charFormat();
    ASSERT_TRUE(f.isImageFormat());
    f.setProperty(txctl::PropObject, TXTextControl::MaxObject);
    c.setCharFormat(f);
    p.nextObject = 40000;

    TXTextControl tx;
    ASSERT_TRUE(tx.LoadFromMemory(txblock::encode(doc, p)));
    ASSERT_EQ(objects(tx), QList<int>{TXTextControl::MaxObject});
    const int a = tx.ObjectInsertAsChar(file, picture, 0);
    const int b = tx.ObjectInsertFixed(file, 100, 100);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    tx.ObjectDelete(a);
    EXPECT_EQ(tx.ObjectInsertAsChar(file, picture, 0), 1);
    EXPECT_EQ(objects(tx), (QList<int>{1, TXTextControl::MaxObject, 2}));
}
