#include "platform/Cp1252.h"

namespace cp1252 {
namespace {
// Bytes 0x80..0x9F; 0 where the code page leaves the byte undefined (kept as the
// same code point so that any byte reads back as it was written).
constexpr char16_t k80[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
} // namespace

QChar toUnicode(unsigned char b)
{
    if (b >= 0x80 && b <= 0x9F)
        return QChar(k80[b - 0x80]);
    return QChar(b);
}

int fromUnicode(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    for (int i = 0; i < 32; ++i)
        if (k80[i] == u)
            return 0x80 + i;
    return -1;
}

QByteArray encode(const QString& text)
{
    QByteArray out;
    out.resize(text.size());
    char* p = out.data();
    for (QChar c : text) {
        const int b = fromUnicode(c);
        *p++ = char(b < 0 ? '?' : b);
    }
    return out;
}

QString decode(const QByteArray& bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* p = out.data();
    for (char b : bytes)
        *p++ = toUnicode(static_cast<unsigned char>(b));
    return out;
}

} // namespace cp1252
