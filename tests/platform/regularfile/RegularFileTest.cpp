// Files named by a model, an edition or a host are opened only when they are
// regular files: a FIFO, a link to one, /dev/stdin or a device reads as a
// file that is not there, at once. Each case runs in a child process, so
// that code which waits for a writer fails the test instead of hanging it.

#include "platform/AppError.h"
#include "platform/DataFile.h"
#include "platform/RegularFile.h"
#include "platform/richtext/TXTextControl.h"
#include "tests/common/InChild.h"
#include "tests/common/TestSupport.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Paths that are no regular file, none of them ever written to.
struct NotFiles {
    QTemporaryDir dir;
    QStringList paths;
    NotFiles()
    {
        const QString fifo = dir.filePath(QStringLiteral("tube.bmp"));
        mkfifo(QFile::encodeName(fifo).constData(), 0600);
        const QString link = dir.filePath(QStringLiteral("lien.png"));
        QFile::link(fifo, link);
        paths = {fifo, link, QStringLiteral("/dev/stdin"), QStringLiteral("/dev/zero"), dir.path()};
    }
};

// Runs each case on every path; a case answers 0 when the path was read as
// no file.
void expectRefusedAtOnce(const char* what, const std::function<int(const QString&)>& refused)
{
    NotFiles not_;
    for (const QString& path : not_.paths) {
        const testsupport::ChildRun run = testsupport::runInChild([&] { return refused(path); });
        EXPECT_TRUE(run.ended) << what << ": blocked on " << qPrintable(path);
        EXPECT_EQ(run.code, 0) << what << ": " << qPrintable(path);
    }
}

int raises(int number, const std::function<void()>& f)
{
    return testsupport::errorOf(f) == number ? 0 : 1;
}

} // namespace

TEST(RegularFile, OnlyRegularFilesAreOpened)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("texte.txt"));
    {
        QFile f(plain);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("bonjour");
    }
    const QString link = dir.filePath(QStringLiteral("lien.txt"));
    ASSERT_TRUE(QFile::link(plain, link));
    for (const QString& p : {plain, link}) {
        EXPECT_TRUE(regularfile::exists(p));
        QByteArray bytes;
        EXPECT_TRUE(regularfile::readAll(p, &bytes));
        EXPECT_EQ(bytes, "bonjour");
        EXPECT_TRUE(regularfile::readAll(p, &bytes, 3));
        EXPECT_EQ(bytes, "bon");
        const std::unique_ptr<QFile> f = regularfile::open(p);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->fileName(), p);
        EXPECT_EQ(f->readAll(), "bonjour");
    }
    EXPECT_FALSE(regularfile::exists(dir.filePath(QStringLiteral("absent"))));
    EXPECT_FALSE(regularfile::exists(QString()));
    // a picture is read by its content whatever the name says
    QImage img(4, 3, QImage::Format_RGB32);
    img.fill(Qt::blue);
    const QString png = dir.filePath(QStringLiteral("image.png"));
    ASSERT_TRUE(img.save(png, "PNG"));
    EXPECT_EQ(regularfile::readImage(png).size(), QSize(4, 3));

    expectRefusedAtOnce("regularfile", [](const QString& p) {
        QByteArray bytes;
        return !regularfile::exists(p) && !regularfile::readAll(p, &bytes) && !regularfile::open(p)
                       && regularfile::readImage(p).isNull()
                   ? 0
                   : 1;
    });
}

TEST(RegularFile, TheControlReadsNoOtherFile)
{
    expectRefusedAtOnce("image dans le texte", [](const QString& p) {
        TXTextControl tx(1);
        return raises(TXTextControl::ErrImage, [&] { tx.ObjectInsertAsChar(p); });
    });
    expectRefusedAtOnce("image placée", [](const QString& p) {
        TXTextControl tx(1);
        return raises(TXTextControl::ErrImage, [&] { tx.ObjectInsertFixed(p); });
    });
    expectRefusedAtOnce("texte importé", [](const QString& p) {
        TXTextControl tx(1);
        return raises(TXTextControl::ErrFileIO, [&] { tx.InsertFile(p, false); })
               + raises(TXTextControl::ErrFileIO, [&] { tx.InsertFile(p, true); });
    });
    expectRefusedAtOnce("bloc de texte", [](const QString& p) {
        TXTextControl tx(1);
        return raises(TXTextControl::ErrFileIO, [&] { tx.Load(p, 0); });
    });
    // a picture that a stored text names is drawn as a missing one
    expectRefusedAtOnce("image d'un texte enregistré", [](const QString& p) {
        TXTextControl tx(1);
        QTextImageFormat f;
        f.setName(p);
        f.setWidth(20);
        f.setHeight(20);
        QTextCursor(tx.document()).insertImage(f);
        QImage page(200, 200, QImage::Format_ARGB32);
        QPainter painter(&page);
        tx.printTo(painter, 0, 0);
        return 0;
    });
    expectRefusedAtOnce("fichier de données", [](const QString& p) {
        DataFileReader r;
        return testsupport::errorOf([&] { r.open(p); }) != 0 ? 0 : 1;
    });
}
