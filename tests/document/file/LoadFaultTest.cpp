// Damaged files from outside: counts that do not match their records, zoom
// codes out of range. Every input is a fixture of tests/fixtures/faults.

#include "DocFileSupport.h"

#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

using namespace filetest;

namespace {

QString fixture(const char* name)
{
    return QStringLiteral(BRIVALIN_FIXTURES "/faults/") + QString::fromLatin1(name);
}

} // namespace

// A frame count that is not a number, negative, empty or lower than the
// records present is a read error with its record number, never a model
// with frames silently missing.
TEST(LoadFaults, FrameCountsThatDoNotMatchTheRecords)
{
    const struct {
        const char* file;
        int error;
        int record;
        const char* text;
    } cases[] = {
        {"count-abc.dbn", 13, 3, "Type incompatible"},
        {"count-minus1.dbn", 10002, 3, "Nombre de feuilles ou de cadres incorrect : 1, -1"},
        {"count-empty.dbn", 10002, 6, "Enregistrement 'Cadre' au-delà du nombre de feuilles et de cadres annoncé"},
        {"count-minus0.dbn", 10002, 6, "Enregistrement 'Cadre' au-delà du nombre de feuilles et de cadres annoncé"},
        {"count-low.dbn", 10002, 7, "Enregistrement 'Cadre' au-delà du nombre de feuilles et de cadres annoncé"},
    };
    for (const auto& c : cases) {
        testsupport::MsgBoxRecorder boxes;
        ClaDoc doc;
        doc.FilePath = fixture(c.file);
        doc.FileName = QStringLiteral("Essai");
        EXPECT_EQ(doc.Load(), 0) << c.file;
        EXPECT_EQ(doc.FileError, c.error) << c.file;
        EXPECT_EQ(doc.FileEnreg, c.record) << c.file;
        EXPECT_EQ(doc.FileDescription, QString::fromUtf8(c.text)) << c.file;
        ASSERT_EQ(boxes.boxes.size(), 1) << c.file;
        EXPECT_TRUE(boxes.boxes[0].prompt.startsWith(QStringLiteral("Impossible de lire ") + doc.FilePath
                                                     + QStringLiteral("\r\nEnregistrement ")
                                                     + QString::number(c.record)))
            << c.file;
    }
}

// A zoom code beyond what a window can show reads as the default "100";
// codes the window takes are kept as written.
TEST(LoadFaults, ZoomCodeOutOfRangeReadsAsTheDefault)
{
    const struct {
        const char* file;
        const char* zoom;
    } cases[] = {
        {"zoom-99999.dbn", "100"},
        {"zoom-99999999999.dbn", "100"},
        {"zoom-blancs.dbn", "1 5 0"},
    };
    for (const auto& c : cases) {
        testsupport::MsgBoxRecorder boxes;
        ClaDoc doc;
        doc.FilePath = fixture(c.file);
        EXPECT_GT(doc.Load(), 0) << c.file;
        EXPECT_EQ(doc.ZoomCode(), QString::fromLatin1(c.zoom)) << c.file;
        EXPECT_TRUE(boxes.boxes.isEmpty()) << c.file;
    }
}
