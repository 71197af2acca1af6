// The vertical resolution read from a bitmap file header.

#include "platform/AppError.h"
#include "services/ModBMP.h"
#include "tests/common/InChild.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <sys/stat.h>

namespace {

// A file of `size` bytes whose bytes 42..45 hold `value` little-endian.
QString writeHeader(const QString& folder, const QString& name, int size, uint32_t value)
{
    QByteArray bytes(size, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    for (int i = 0; i < 4 && 42 + i < size; ++i) bytes[42 + i] = char((value >> (8 * i)) & 0xFF);
    const QString path = folder + "/" + name;
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(bytes);
    return path;
}

int errorOf(const QString& path)
{
    try {
        fc_BMP_Lire_entete(path);
    } catch (const AppError& e) {
        return e.number();
    }
    return 0;
}

} // namespace

TEST(BitmapHeader, VerticalResolutionAtOffset42)
{
    QTemporaryDir tmp(testsupport::tempRoot() + "/bmp-XXXXXX");
    const struct { int size; uint32_t stored; int32_t expected; } cases[] = {
        {62, 2835, 2835},                        // 72 dpi, a tiny picture read whole
        {1000, 3780, 3780},                      // 96 dpi, only the first 200 bytes read
        {54, 0, 0},                              // no resolution: the caller scales by 1
        {46, 0x80000000u, INT32_MIN},            // highest bit set: negative
        {54, 0xFFFFFFFEu, -2},
    };
    int n = 0;
    for (const auto& c : cases)
        EXPECT_EQ(fc_BMP_Lire_entete(writeHeader(tmp.path(), QString("i%1.bmp").arg(n++), c.size, c.stored)), c.expected)
            << c.size << " " << c.stored;
}

TEST(BitmapHeader, BitmapWrittenByAnotherEncoderGivesItsVerticalResolution)
{
    QTemporaryDir tmp(testsupport::tempRoot() + "/bmp-XXXXXX");
    const struct { int width, height, dpmX, dpmY; } cases[] = {
        {1, 1, 3780, 2835}, {3, 2, 2835, 11811}, {40, 30, 5000, 1},
    };
    int n = 0;
    for (const auto& c : cases) {
        QImage img(c.width, c.height, QImage::Format_RGB32);
        img.fill(Qt::white);
        img.setDotsPerMeterX(c.dpmX);
        img.setDotsPerMeterY(c.dpmY);
        const QString path = tmp.path() + QString("/q%1.BMP").arg(n++);
        ASSERT_TRUE(img.save(path, "BMP"));
        EXPECT_EQ(fc_BMP_Lire_entete(path), c.dpmY) << c.width << "x" << c.height;
    }
}

TEST(BitmapHeader, MissingOrShortFileIsAnErrorToTheCaller)
{
    QTemporaryDir tmp(testsupport::tempRoot() + "/bmp-XXXXXX");
    EXPECT_EQ(errorOf(tmp.path() + "/absent.bmp"), 53);
    EXPECT_EQ(errorOf(writeHeader(tmp.path(), "court.bmp", 45, 2835)), 62);
    EXPECT_EQ(errorOf(tmp.path()), 53);   // a folder is no file
}

TEST(BitmapHeader, BytesMostSignificantFirst)
{
    EXPECT_EQ(fc_BMP_Lire_long(0x12, 0x34, 0x56, 0x78), 0x12345678);
    EXPECT_EQ(fc_BMP_Lire_long(0xFF, 0xFF, 0xFF, 0xFE), -2);
    EXPECT_EQ(fc_BMP_Lire_entier(0x80, 0x00), -32768);
    EXPECT_EQ(fc_BMP_Lire_entier(0x01, 0x02), 0x0102);
}

// A FIFO, a link to one or /dev/stdin is no bitmap: "not found", at once,
// not a read that waits for ever for a writer.
TEST(BitmapHeader, OnlyARegularFileIsRead)
{
    QTemporaryDir tmp;
    const QString fifo = tmp.filePath(QStringLiteral("tube.bmp"));
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = tmp.filePath(QStringLiteral("lien.bmp"));
    ASSERT_TRUE(QFile::link(fifo, link));
    for (const QString& p : {fifo, link, QStringLiteral("/dev/stdin")}) {
        const testsupport::ChildRun run = testsupport::runInChild([&p] { return errorOf(p); });
        EXPECT_TRUE(run.ended) << qPrintable(p);
        EXPECT_EQ(run.code, apperr::FileNotFound) << qPrintable(p);
    }
}
