#pragma once
// Reads the text of an RTF file: paragraphs, tabs, typographic characters,
// \'hh bytes (Windows-1252) and \uN characters; groups of destinations
// (font and colour tables, pictures, stylesheets, info) are skipped.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <utility>

namespace txrtf {

// The text alone: paragraphs, lines and rows end with "\n", tabs and cells are "\t".
QString toPlainText(const QByteArray& rtf);

// Formatted content of an RTF file, in the subset word processors write:
// fonts, sizes, bold, italic, underline, strike-through, text and highlight
// colours, paragraph alignment, indents, spacing and tab stops, and simple
// tables. Lengths are twips as in the file (the caller scales them).
struct Run {
    QString text;
    QTextCharFormat format;   // font family, point size, weight... over the caller's base
};
struct Paragraph {
    QList<Run> runs;
    int alignment = 0;        // 0 left, 1 right, 2 centre, 3 justify
    int leftIndent = 0, rightIndent = 0, firstIndent = 0, spaceBefore = 0, spaceAfter = 0;
    QList<std::pair<int, int>> tabs;   // position (twips), kind (1 left, 2 right, 3 centre, 4 decimal)
};
struct Row {
    QList<int> cellRight;     // right edge of each cell (twips from the row's left)
    QList<QList<Paragraph>> cells;
};
struct Item {
    bool isTable = false;
    Paragraph paragraph;
    QList<Row> rows;
};
// Tab stops a paragraph keeps: the first ones at a position above 0.
constexpr int MaxTabStops = 14;
// The items of the document; formats start from base.
QList<Item> read(const QByteArray& rtf, const QTextCharFormat& base);

} // namespace txrtf
