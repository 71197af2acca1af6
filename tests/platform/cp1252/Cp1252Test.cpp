/*
 * Checks the Windows-1252 conversion both ways: all 256 byte values survive decode then encode,
 * French text and typographic marks take one byte per character, and an unmapped character encodes
 * as a question mark.
 */
#include "platform/Cp1252.h"

#include <gtest/gtest.h>

TEST(Cp1252, EveryByteReadsBackAsWritten)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    EXPECT_EQ(cp1252::encode(cp1252::decode(all)), all);
}

TEST(Cp1252, FrenchAndSpecialCharacters)
{
    const QString text = QStringLiteral("Élément à côté : 12 € « œuvre » — ‘x’");
    const QByteArray bytes = cp1252::encode(text);
    EXPECT_EQ(bytes.size(), text.size());
    EXPECT_EQ(uchar(bytes[0]), 0xC9);
    EXPECT_EQ(uchar(bytes.at(text.indexOf(QChar(0x20AC)))), 0x80);
    EXPECT_EQ(cp1252::decode(bytes), text);
    EXPECT_EQ(cp1252::encode(QStringLiteral("→")), QByteArray("?"));
}
