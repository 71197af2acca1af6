// The data-file item reader and record writer.

#include "platform/DataFile.h"
#include "platform/AppError.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <array>
#include <cmath>
#include <gtest/gtest.h>

namespace {

TEST(DataFileReader, StringItems)
{
    // A line end separates items as a comma does; a quoted item runs to the
    // next quote, commas and line ends included; blanks before an item are
    // skipped, after a bare item dropped.
    DataFileReader in(QByteArray("[Document Brivalin]\r\n\"Version\",9\r\n"
                                 "\"a,b\r\nc\",  bare item  ,\"\",x\r\n"
                                 "\"q\" junk,\"\x80\xE9\",last"));
    // Each entry is one readString call, in order. The bytes "\x80\xE9" come back as € and é,
    // their Windows-1252 characters. "q" loses the junk after its closing quote.
    const char* expected[] = {"[Document Brivalin]", "Version", "9", "a,b\r\nc", "bare item", "", "x",
                              "q", "€é", "last"};
    for (const char* e : expected)
        EXPECT_EQ(in.readString(), QString::fromUtf8(e));
    // atEnd() turns true once the last bare item is taken. A further read throws error 62 rather
    // than giving an empty text.
    EXPECT_TRUE(in.atEnd());
    try {
        in.readString();
        ADD_FAILURE() << "no error at the end";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), 62);
    }
}

TEST(DataFileReader, RecordWords)
{
    // Items in order: "Cond" quoted; "Cond  " bare, whose blanks are dropped so it matches too;
    // "Conds", a longer word that does not match; "\x80"; and an empty quoted item.
    DataFileReader in(QByteArray("\"Cond\",Cond  ,\"Conds\",\"\x80\",\"\""));
    QString item = QStringLiteral("untouched");
    EXPECT_TRUE(in.readWord(QLatin1StringView("Cond"), &item));
    EXPECT_TRUE(in.readWord(QLatin1StringView("Cond"), &item));
    // A matching word leaves the out-parameter as it was. Only a mismatch stores the text read, as
    // the next checks show.
    EXPECT_EQ(item, QStringLiteral("untouched"));
    EXPECT_FALSE(in.readWord(QLatin1StringView("Cond"), &item));
    EXPECT_EQ(item, QStringLiteral("Conds"));
    EXPECT_FALSE(in.readWord(QLatin1StringView("Act"), &item));
    EXPECT_EQ(item, QStringLiteral("€"));
    EXPECT_FALSE(in.readWord(QLatin1StringView("Act"), &item));
    EXPECT_TRUE(item.isEmpty());
    try {
        in.readWord(QLatin1StringView("Act"), &item);
        ADD_FAILURE() << "no error at the end";
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), 62);
    }
}

// Short texts met again are shared by the reader; each item still reads as
// its own text, whatever came before it.
TEST(DataFileReader, ManyShortTextsReadBackAsWritten)
{
    QByteArray data;
    QStringList expected;
    // Two rounds of 3000: the first builds k0 to k2999, the second the same texts in reverse
    // order, so each short text is met again after thousands of others. Every k not a multiple of
    // 3 (k1, k2, k4, …) ends in byte 0xE9, read back as é.
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 3000; ++i) {
            const int k = round ? 2999 - i : i;
            const QByteArray text = "k" + QByteArray::number(k) + (k % 3 ? "\xE9" : "");
            data += '"' + text + "\",";
            expected << QStringLiteral("k%1").arg(k) + (k % 3 ? QStringLiteral("é") : QString());
        }
    }
    // A final empty quoted item must still come back empty and not null after all the shared
    // texts.
    data += "\"\"";
    DataFileReader in(data);
    for (const QString& e : expected)
        ASSERT_EQ(in.readString(), e);
    const QString empty = in.readString();
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.isNull());
}

TEST(DataFileReader, PositionAfterARecordIsTheNextLine)
{
    // "Cadre" takes bytes 0-6, "1" byte 8, "2" byte 10 and "\r\n" bytes 11-12. Reading the last
    // number also takes the line end, so pos() is 13, the index of '['.
    const QByteArray text = "\"Cadre\",1,2\r\n[TX Cadre]\r\n";
    DataFileReader in(text);
    in.readString();
    in.readInt16();
    in.readInt16();
    EXPECT_EQ(in.pos(), text.indexOf('['));
    // A bare "\n" ends an item too, with no "\r" before it.
    DataFileReader lf(QByteArray("1\n2"));
    EXPECT_EQ(lf.readInt32(), 1);
    EXPECT_EQ(lf.readInt32(), 2);
}

TEST(DataFileReader, NumbersByWidth)
{
    struct Case {
        const char* item;
        int width;        // 16, 32, or 0 for a double
        double value;
        int error;        // 0 when none
    };
    // Error 6 is overflow, thrown just past each width's range: 32768 for 16 bits, 2147483648 for
    // 32, 1e400 for a double. Text holding no number reads as 0 with no error. A number followed
    // by other characters ("12abc", "1-2") reads as its leading number. Fractions round to the
    // nearest integer, halves to even, so -32768.4 becomes -32768 and stays in range.
    const Case cases[] = {
        {"32767", 16, 32767, 0},
        {"-32768", 16, -32768, 0},
        {"32768", 16, 0, 6},
        {"-32769", 16, 0, 6},
        {"2147483647", 32, 2147483647.0, 0},
        {"2147483648", 32, 0, 6},
        {"abc", 16, 0, 0},
        {"", 32, 0, 0},
        {"12abc", 16, 12, 0},
        {"\"42\"", 16, 42, 0},
        {"2.5", 16, 2, 0},       // halves to even
        {"3.5", 16, 4, 0},
        {" -7", 32, -7, 0},
        {"2.25", 0, 2.25, 0},
        {"-1E+3", 0, -1000, 0},
        {"1e400", 0, 0, 6},
        {"-2147483648", 32, -2147483648.0, 0},
        {"9999999999", 32, 0, 6},
        {"0012", 16, 12, 0},
        {"1-2", 16, 1, 0},
        {"+5", 16, 5, 0},
        {"-", 32, 0, 0},
        {"12 ", 16, 12, 0},
        {"-32768.4", 16, -32768, 0},
        {"123456789012345678", 0, 123456789012345678.0, 0},
        {"1234567890123456789", 0, 1234567890123456789.0, 0},
        {"99999999999999999999", 32, 0, 6},
    };
    for (const Case& c : cases) {
        // Each item gets its own reader and ends with "\r\n", as the last item of a record would.
        DataFileReader in(QByteArray(c.item) + "\r\n");
        try {
            // The value lands in a double, which holds every 16- and 32-bit result exactly, so one
            // comparison serves all three widths.
            double v = c.width == 16 ? in.readInt16() : c.width == 32 ? in.readInt32() : in.readDouble();
            EXPECT_EQ(c.error, 0) << c.item;
            EXPECT_EQ(v, c.value) << c.item;
        } catch (const AppError& e) {
            EXPECT_EQ(e.number(), c.error) << c.item;
        }
    }
}

// Items read in one pass (an empty quoted item, a bare integer right before
// its separator) leave the reader where the general item reader would, at
// every kind of separator and at the end of the data.
TEST(DataFileReader, SeparatorsAfterShortItems)
{
    // The positions checked below follow from the bytes. "" takes bytes 0-1 and its comma byte 2,
    // so pos 3. The 7 at byte 6 ends with "\r\n" at 7-8, so pos 9. The next "" ends with a lone
    // "\n" at 11, so pos 12. The 12 ends with a lone "\r" at 14, so pos 15.
    DataFileReader in(QByteArray("\"\",-0,7\r\n\"\"\n12\r\"\" ,\"\"x,\"\"\"\",-3"));
    // QString() compares equal to any empty text, so this checks only emptiness; the null check
    // comes at the next empty item.
    EXPECT_EQ(in.readString(), QString());
    EXPECT_EQ(in.pos(), 3);
    const double minusZero = in.readDouble();
    EXPECT_EQ(minusZero, 0.0);
    EXPECT_TRUE(std::signbit(minusZero)); // as the general reader gives it
    EXPECT_EQ(in.readInt16(), 7);
    EXPECT_EQ(in.pos(), 9);
    const QString empty = in.readString();
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_FALSE(empty.isNull());
    EXPECT_EQ(in.pos(), 12);
    EXPECT_EQ(in.readInt32(), 12);
    EXPECT_EQ(in.pos(), 15);
    EXPECT_EQ(in.readString(), QString()); // a blank before the comma
    EXPECT_EQ(in.readString(), QString()); // junk after the closing quote
    EXPECT_EQ(in.readString(), QStringLiteral("\"")); // a doubled quote
    EXPECT_EQ(in.readInt16(), -3);
    EXPECT_TRUE(in.atEnd());
    // The same short items stand at the very end of the data, with and without a final line end.
    for (const char* tail : {"", "\r\n"}) {
        DataFileReader last(QByteArray("\"\"") + tail);
        EXPECT_TRUE(last.readString().isEmpty());
        EXPECT_TRUE(last.atEnd());
        DataFileReader over(QByteArray("40000") + tail);
        try {
            over.readInt16();
            ADD_FAILURE() << "no overflow";
        } catch (const AppError& e) {
            EXPECT_EQ(e.number(), 6);
        }
        EXPECT_TRUE(over.atEnd()); // the item is read before the error
    }
}

// Option digits read straight from an item: a digit gives its value, any
// other character 0, a missing place 0; extra characters are left out.
TEST(DataFileReader, OptionDigits)
{
    // Each array is filled with -1 first, so any place readDigits leaves unwritten would show. The
    // trailing ",5" checks that the whole item is consumed, including "123456" past its fourth
    // digit. In "1""2" the doubled quote reads as a non-digit and gives 0.
    const struct { const char* item; std::array<int16_t, 4> digits; } cases[] = {
        {"\"1234\"", {1, 2, 3, 4}}, {"\"19\"", {1, 9, 0, 0}}, {"\"\"", {0, 0, 0, 0}},
        {"\"9x\xE9" "7\"", {9, 0, 0, 7}}, {"123456", {1, 2, 3, 4}}, {"\"1\"\"2\"", {1, 0, 2, 0}},
    };
    for (const auto& c : cases) {
        DataFileReader in(QByteArray(c.item) + ",5");
        std::array<int16_t, 4> digits;
        digits.fill(-1);
        in.readDigits(digits);
        EXPECT_EQ(digits, c.digits) << c.item;
        EXPECT_EQ(in.readInt16(), 5) << c.item;
    }
    // Long items: whole runs of digits and runs broken by other characters.
    const struct { const char* item; std::array<int16_t, 12> digits; } longs[] = {
        {"\"012345678901234\"", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1}},
        {"\"01234567:9;1/34\"", {0, 1, 2, 3, 4, 5, 6, 7, 0, 9, 0, 1}},
        {"\"0123456 89012\"", {0, 1, 2, 3, 4, 5, 6, 0, 8, 9, 0, 1}},
        {"\"000000000\"", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    // ':' and '/' come just after '9' and just before '0' in ASCII, so these cases test both ends
    // of the digit range. ';' and the blank are other non-digits.
    for (const auto& c : longs) {
        DataFileReader in{QByteArray(c.item)};
        std::array<int16_t, 12> digits;
        digits.fill(-1);
        in.readDigits(digits);
        EXPECT_EQ(digits, c.digits) << c.item;
    }
}

// Strict readers refuse a number item that holds anything but a number.
TEST(DataFileReader, StrictNumbers)
{
    // Strict mode throws 13, "Type incompatible", for text with no number, trailing letters, two
    // points or a bare exponent, where the lenient reader gave 0 or the leading number. Blanks
    // around a number, an empty item and a quoted number are still taken, and 2.5 still rounds to
    // 2.
    const struct { const char* item; double value; int error; } cases[] = {
        {"12", 12, 0}, {" -7 ", -7, 0}, {"", 0, 0}, {"\"42\"", 42, 0}, {"2.5", 2, 0}, {"1E+3", 1000, 0},
        {"abc", 0, 13}, {"12abc", 0, 13}, {"1.2.3", 0, 13}, {"-", 0, 13}, {"1e", 0, 13}, {"#TRUE#", 0, 13},
    };
    for (const auto& c : cases) {
        DataFileReader in(QByteArray(c.item) + "\r\n");
        in.setStrictNumbers(true);
        try {
            EXPECT_EQ(in.readInt32(), c.value) << c.item;
            EXPECT_EQ(c.error, 0) << c.item;
        } catch (const AppError& e) {
            EXPECT_EQ(e.number(), c.error) << c.item;
            EXPECT_EQ(e.description(), QStringLiteral("Type incompatible")) << c.item;
        }
    }
}

TEST(DataFileWriter, RecordsAndNumbers)
{
    DataFileWriter out;
    out.openMemory();
    out.bareLine(QStringLiteral("[Catalogue Brivalin]"));
    // str quotes its text and writes € and é as one byte each. num and dbl write bare numbers,
    // items are joined by commas, and endRecord closes the record with "\r\n". bareLine writes its
    // text unquoted.
    out.str(QStringLiteral("Var")).num(-12).str(QString()).str(QStringLiteral("€é")).dbl(2.25).endRecord();
    out.str(QStringLiteral("x")).endRecord();
    EXPECT_EQ(out.buffer(), QByteArray("[Catalogue Brivalin]\r\n\"Var\",-12,\"\",\"\x80\xE9\",2.25\r\n\"x\"\r\n"));
    EXPECT_EQ(out.size(), out.buffer().size());
    // formatDouble drops the sign of -0.0, keeps 15 significant digits (1/3 gives
    // 0.333333333333333) and switches to an exponent for 1e20.
    struct { double v; const char* text; } doubles[] = {
        {0, "0"}, {-0.0, "0"}, {0.1, "0.1"}, {-1.5, "-1.5"}, {1e20, "1e+20"}, {1.0 / 3, "0.333333333333333"}};
    for (auto& d : doubles)
        EXPECT_EQ(DataFileWriter::formatDouble(d.v), QByteArray(d.text));
}

TEST(DataFile, NumberedFilesOnDisk)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.txt"));
    // openOutput returns a file number; datafile::output and datafile::input give the writer or
    // reader behind that number.
    const int16_t w = datafile::openOutput(path);
    EXPECT_TRUE(datafile::isOpen(w));
    datafile::output(w).str(QStringLiteral("Doc")).num(1).endRecord();
    EXPECT_THROW(datafile::input(w), AppError);       // a writer is not a reader
    datafile::close(w);
    EXPECT_FALSE(datafile::isOpen(w));
    const int16_t a = datafile::openAppend(path);
    // The record "Doc",1 plus "\r\n" is 5+1+1+2 = 9 bytes. A file opened for appending reports
    // that existing size, and raw bytes go after it.
    EXPECT_EQ(datafile::output(a).size(), 9);
    datafile::output(a).raw("[TX Cadre]\r\n");
    datafile::close(a);
    const int16_t r = datafile::openInput(path);
    DataFileReader& in = datafile::input(r);
    EXPECT_EQ(in.readString(), QStringLiteral("Doc"));
    EXPECT_EQ(in.readInt16(), 1);
    EXPECT_EQ(in.pos(), 9);
    EXPECT_EQ(in.readString(), QStringLiteral("[TX Cadre]"));
    // freeFile gives a number other than one still open.
    const int16_t other = datafile::freeFile();
    EXPECT_NE(other, r);
    datafile::close(r);
    datafile::close(r); // closing twice does nothing

    // Error 52 comes for number 0, for 600 and for a number already closed.
    struct { int16_t n; int error; } bad[] = {{0, 52}, {600, 52}, {r, 52}};
    for (auto& b : bad) {
        try {
            datafile::input(b.n);
            ADD_FAILURE();
        } catch (const AppError& e) {
            EXPECT_EQ(e.number(), b.error);
        }
    }
    try {
        datafile::openInput(dir.filePath(QStringLiteral("absent")));
        ADD_FAILURE();
    } catch (const AppError& e) {
        // A missing file gives 53 with the French text "Fichier introuvable"; a missing folder on
        // output gives 75.
        EXPECT_EQ(e.number(), 53);
        EXPECT_EQ(e.description(), QStringLiteral("Fichier introuvable"));
    }
    try {
        datafile::openOutput(dir.filePath(QStringLiteral("no/such/folder/f.txt")));
        ADD_FAILURE();
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), 75);
    }
}

} // namespace
