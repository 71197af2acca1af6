#pragma once
// Reads the text of an RTF file: paragraphs, tabs, typographic characters,
// \'hh bytes (Windows-1252) and \uN characters; groups of destinations
// (font and colour tables, pictures, stylesheets, info) are skipped.

#include <QByteArray>
#include <QString>

namespace txrtf {
QString toPlainText(const QByteArray& rtf);
}
