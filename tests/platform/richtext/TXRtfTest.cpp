// Text files inserted into a frame: RTF read as text, plain text as UTF-8
// or Windows-1252.

#include "platform/richtext/TXRtf.h"
#include "platform/richtext/TXTextControl.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(TXRtf, TextOfTheDocumentWithoutItsTables)
{
    struct Case { const char* name; QByteArray rtf; QString text; };
    const QList<Case> cases = {
        {"paragraphs", "{\\rtf1\\ansi Bonjour\\par le monde}", QStringLiteral("Bonjour\nle monde")},
        {"font and colour tables skipped",
         "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}\\f0\\cf1 rouge}", QStringLiteral("rouge")},
        {"hex bytes in Windows-1252", "{\\rtf1 caf\\'e9 \\'80}", QStringLiteral("café €")},
        {"unicode with its fallback skipped", "{\\rtf1\\uc1 \\u8364?uro}", QStringLiteral("€uro")},
        {"escaped braces and tab", "{\\rtf1 a\\{b\\}\\tab c\\\\}", QStringLiteral("a{b}\tc\\")},
        {"ignorable destination", "{\\rtf1 {\\*\\generator Writer;}texte}", QStringLiteral("texte")},
        {"picture skipped", "{\\rtf1 avant{\\pict\\pngblip 89504e47}apres}", QStringLiteral("avantapres")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(txrtf::toPlainText(c.rtf), c.text) << c.name;
}

TEST(TXRtf, FilesInsertAtTheCaret)
{
    QTemporaryDir dir;
    auto write = [&](const QString& name, const QByteArray& bytes) {
        // The QFile closes as the lambda returns, so each file is complete before InsertFile reads
        // it.
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    TXTextControl tx;
    tx.setText(QStringLiteral("[]"));
    tx.setSelStart(1);
    // These bytes are not valid UTF-8, so the text is read as Windows-1252, and CR LF becomes one
    // paragraph break.
    tx.InsertFile(write(QStringLiteral("a.txt"), "\xe9t\xe9\r\nhiver"), false);          // Windows-1252
    EXPECT_EQ(tx.Text(), QStringLiteral("[été\nhiver]"));
    // The caret ends after each inserted text, so the next files follow in order before the
    // closing bracket.
    tx.InsertFile(write(QStringLiteral("b.txt"), "\xc3\xa9t\xc3\xa9"), false);           // UTF-8
    // RTF inserts as text only: the bold is dropped and the final \par adds no line.
    tx.InsertFile(write(QStringLiteral("c.rtf"), "{\\rtf1 {\\b gras}\\par}"), true);
    EXPECT_EQ(tx.Text(), QStringLiteral("[été\nhiverétégras]"));
    EXPECT_THROW(tx.InsertFile(dir.filePath(QStringLiteral("absent.txt")), false), std::exception);
}

} // namespace
