// An RTF file inserted into a frame keeps its character and paragraph
// formatting and its tables.

#include "platform/richtext/TXTextControl.h"
#include "tests/common/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The source gives the reader each case the test checks: a centred title in the second font at
// \fs28 (half-points, so 14 pt), a right tab stop, colour and highlight indices into the colour
// table, an escaped é, and a two-row table whose first cell ends at 1440 twips.
const char* kRtf =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}}"
    "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
    "\\pard\\qc\\li720\\fi-360\\sb120 {\\f1\\fs28\\b Titre}\\par"
    "\\pard\\tx2880\\tqr\\tx5760 Gauche\\tab {\\i milieu}\\tab {\\cf1\\ul droite}\\par"
    "\\pard\\qj {\\highlight2 surlign\\'e9}\\par"
    "\\trowd\\cellx1440\\cellx4320"
    "\\pard\\intbl A1\\cell B1\\cell\\row"
    "\\trowd\\cellx1440\\cellx4320"
    "\\pard\\intbl A2\\cell {\\b B2}\\cell\\row"
    "\\pard Fin\\par}";

class RtfFormat : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test gets its own directory under the shared test root, removed with the fixture.
        dir = std::make_unique<QTemporaryDir>(testsupport::tempRoot() + QStringLiteral("/rtf-XXXXXX"));
        path = dir->path() + QStringLiteral("/essai.rtf");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The QFile closes when it leaves scope, so the bytes are on disk before a test inserts
        // the file.
        f.write(kRtf);
    }
    std::unique_ptr<QTemporaryDir> dir;
    QString path;
};

} // namespace

TEST_F(RtfFormat, CharactersParagraphsAndTablesKeepTheirFormat)
{
    TXTextControl tx(1);
    tx.setGeometryTwips(0, 0, 9000, 6000);
    tx.setProgramEditing(true);
    tx.InsertFile(path, true);
    const QString t = tx.Text();
    // This is an ASSERT because every later selection is found by searching this text; tab stops
    // and paragraph ends read back as \t and \n.
    ASSERT_TRUE(t.startsWith(QStringLiteral("Titre\nGauche\tmilieu\tdroite\nsurligné\n"))) << qPrintable(t);
    EXPECT_TRUE(t.contains(QStringLiteral("A1"))) << qPrintable(t);
    EXPECT_TRUE(t.endsWith(QStringLiteral("Fin"))) << qPrintable(t);

    auto sel = [&](const QString& mot) {
        tx.setSelStart(t.indexOf(mot));
        tx.setSelLength(mot.size());
    };
    sel(QStringLiteral("Titre"));
    EXPECT_EQ(tx.FontName(), QStringLiteral("Times New Roman"));
    EXPECT_EQ(tx.FontSize(), 14);
    EXPECT_TRUE(tx.FontBold());
    EXPECT_EQ(tx.Alignment(), 2);
    sel(QStringLiteral("milieu"));
    EXPECT_TRUE(tx.FontItalic());
    EXPECT_FALSE(tx.FontBold());
    // \tqr types the stop that follows it, so the second stop is the right-aligned one at 5760.
    tx.setTabCurrent(2);
    EXPECT_EQ(tx.TabPos(), 5760);
    EXPECT_EQ(tx.TabType(), TXTextControl::TabRight);
    sel(QStringLiteral("droite"));
    EXPECT_EQ(tx.ForeColor(), 0x0000FF) << "red, as 0x00BBGGRR";
    EXPECT_TRUE(tx.FontUnderLine());
    sel(QStringLiteral("surlign"));
    EXPECT_EQ(tx.TextBkColor(), 0xFF0000) << "blue highlight";
    EXPECT_EQ(tx.Alignment(), 3);

    // The table: two rows of two cells, the first column 1440 twips wide.
    tx.setSelStart(t.indexOf(QStringLiteral("B2")));
    tx.setSelLength(0);
    // The caret sits inside B2 with an empty selection, so the table is found from the input
    // position alone.
    const int table = tx.TableAtInputPos();
    ASSERT_NE(table, 0);
    EXPECT_EQ(tx.TableRows(table), 2);
    EXPECT_EQ(tx.TableColumns(table), 2);
    EXPECT_EQ(tx.TableCellText(table, 2, 2), QStringLiteral("B2"));
    // \cellx gives each cell's right edge from the row's start, so the first cell is 1440 twips
    // wide; 30 twips allows for rounding.
    EXPECT_NEAR(tx.TableCellAttribute(table, 1, 1, TXTextControl::CellWidth), 1440, 30);
}

TEST_F(RtfFormat, DamagedRtfInsertsWhatItCanRead)
{
    TXTextControl tx(1);
    tx.setProgramEditing(true);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The row never closes and its cell edge is far beyond any page, yet the text before it must
    // still come through, with \b0 ending the bold.
    f.write("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\pard\\b Gras \\b0 normal\\par\\trowd\\cellx99999999 x\\cell");
    f.close();
    tx.InsertFile(path, true);
    EXPECT_TRUE(tx.Text().startsWith(QStringLiteral("Gras normal"))) << qPrintable(tx.Text());
}
