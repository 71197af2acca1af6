#pragma once
// The single-byte code page of the program's data files (Windows-1252).
// Qt has no such codec without ICU, so the table is our own.

#include <QByteArray>
#include <QString>

namespace cp1252 {

// Characters outside the code page become '?'.
QByteArray encode(const QString& text);
QString decode(const QByteArray& bytes);
QChar toUnicode(unsigned char byte);
// -1 when the character has no byte in the code page.
int fromUnicode(QChar c);

} // namespace cp1252
