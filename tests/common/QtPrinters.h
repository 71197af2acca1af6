#pragma once
// Qt texts as text in test failure messages: a QString, QStringList,
// QByteArray or QChar that differs is printed quoted, as the user reads it
// ("école", { "a", "b" }), instead of as rows of bytes. Found by the tests'
// printer through the argument's namespace (the global one for Qt's types),
// so they are declared once, here, for every test: the test support
// includes this header and every test source gets it first (tests/CMakeLists.txt).

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <ostream>

namespace testsupport::printing {

// One character escaped as in C source: quotes, backslashes and control
// characters; the others as they are (UTF-8).
inline void character(char32_t c, std::ostream& os)
{
    switch (c) {
    case U'"': os << "\\\""; return;
    case U'\\': os << "\\\\"; return;
    case U'\n': os << "\\n"; return;
    case U'\r': os << "\\r"; return;
    case U'\t': os << "\\t"; return;
    case U'\0': os << "\\0"; return;
    default: break;
    }
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) {
        char hex[12];
        std::snprintf(hex, sizeof hex, "\\u%04X", unsigned(c));
        os << hex;
        return;
    }
    os << QString::fromUcs4(&c, 1).toStdString();
}

inline void text(QStringView s, std::ostream& os)
{
    os << '"';
    for (char32_t c : s.toUcs4())
        character(c, os);
    os << '"';
}

} // namespace testsupport::printing

inline void PrintTo(const QString& s, std::ostream* os)
{
    testsupport::printing::text(s, *os);
}

inline void PrintTo(QChar c, std::ostream* os)
{
    *os << '\'';
    if (c == QLatin1Char('\''))
        *os << "\\'";
    else
        testsupport::printing::character(c.unicode(), *os);
    char code[16];
    std::snprintf(code, sizeof code, "' (U+%04X)", unsigned(c.unicode()));
    *os << code;
}

inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << '{';
    for (qsizetype i = 0; i < l.size(); ++i) {
        *os << (i ? ", " : " ");
        testsupport::printing::text(l[i], *os);
    }
    *os << (l.isEmpty() ? "}" : " }");
}

// Bytes: printable ASCII as it is, the others as \xNN.
inline void PrintTo(const QByteArray& b, std::ostream* os)
{
    *os << '"';
    for (const char ch : b) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\')
            *os << '\\' << ch;
        else if (c == '\n')
            *os << "\\n";
        else if (c == '\r')
            *os << "\\r";
        else if (c >= 0x20 && c < 0x7F)
            *os << ch;
        else {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(c));
            *os << hex;
        }
    }
    *os << '"';
}
