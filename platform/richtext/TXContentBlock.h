#pragma once
// Content block of the rich-text control: a self-delimiting binary form.
//
//   offset 0  4 bytes  magic "BVRT"
//          4  uint16   format version (big endian)
//          6  uint16   flags (0)
//          8  uint32   payload length in bytes
//         12  uint32   CRC-32 of the payload
//         16  payload  QDataStream (Qt 6.0 form): control properties, then the
//                      document's structure (blocks, fragments, tables, frames)
//                      with every format property.
//
// Field marks, image ids and table ids are format properties, so they come
// back with their numbers.
//
// Version 2 adds the document's lists (bullets and numbering): after the root
// frame's format, the count of lists and each list's format (style, indent,
// number prefix and suffix), numbered from 1 in order of first use; a
// paragraph that belongs to a list is written with its own tag and the list's
// number before its formats. A document without lists is written as version 1,
// byte for byte as before, so models without lists keep their bytes and older
// programs still read them.
//
// The root frame's end tag closes the payload: a block with bytes left after
// it was misread (a damaged count or header) and is refused whole.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QTextFormat>

class QTextDocument;

namespace txblock {

constexpr char Magic[4] = {'B', 'V', 'R', 'T'};
constexpr quint16 Version = 2;        // the most recent version read and written
constexpr quint16 VersionWithoutLists = 1;
constexpr int HeaderSize = 16;

struct FieldInfo {
    bool changeable = true;
    bool deleteable = true;
    qint32 type = 0;
    bool operator==(const FieldInfo&) const = default;
};

struct PlacedImage {
    qint32 id = 0;
    QString file;
    qint32 xTwips = 0, yTwips = 0;
    double scaleX = 100, scaleY = 100;
    qint32 distance[4] = {0, 0, 0, 0};   // left, top, right, bottom (twips)
};

struct Properties {
    qint32 backColor = 0xFFFFFF;
    qint32 verticalOffset = 0;
    qint32 nextField = 1;
    qint32 nextObject = 1;
    qint32 nextTable = 1;
    QMap<qint32, FieldInfo> fields;
    QList<PlacedImage> placed;
};

// Bounds of the structure a block may describe. A model's frame holds at
// most a sheet of text; beyond these a block is damage, and laying it out
// would cost the square of its size.
constexpr qint64 MaxParagraphChars = 65536;   // characters of one paragraph
constexpr quint32 MaxParagraphRuns = 4096;    // differently formatted runs of one paragraph
constexpr qint32 MaxTableRows = 10000;
constexpr qint32 MaxTableColumns = 1000;
// Grid cells of every table of a block, each counted as often as the layout
// lays it out: a table within a table is laid out twice for each time its
// container is, so a cell counts 1 at the top, 2 one table deep, 4 two
// tables deep...
constexpr qint64 MaxBlockCells = 256000;
// Tables (or frames) within one another. A form's frame may hold a table
// in a cell of a table, seldom a third level; four is far beyond what a
// model holds, and each level doubles the layout's work (32 levels in 1.8 KB
// once took hours).
constexpr int MaxNesting = 4;
// Indent steps of a paragraph or a list, and characters of a list number's
// prefix or suffix.
constexpr int MaxBlockIndent = 100;
constexpr int MaxListAffix = 32;

// A list format within the bounds above: its indent at most MaxBlockIndent
// (at least 0), its number prefix and suffix cut to MaxListAffix characters.
QTextListFormat withinBounds(QTextListFormat f);
// Brings every list and paragraph indent of a document within the bounds
// (as a paste of HTML may carry any). True when something changed.
bool bringWithinBounds(QTextDocument& doc);

// How many tables or frames hold a position of a document (0 outside any).
int nestingAt(const QTextDocument& doc, int position);
// The deepest nesting of tables or frames in a document.
int nestingDepth(const QTextDocument& doc);

// CRC-32 (IEEE) of a payload, as the header holds it.
quint32 checksum(const QByteArray& payload);

// The whole block (header and payload).
QByteArray encode(const QTextDocument& doc, const Properties& props);

// Outcome of reading a block.
enum class Status { Ok, NotOurs, TooRecent, Truncated, Damaged, Unreadable };
QString describe(Status s);

// Reads the header at the start of bytes: payload length, or a failure.
Status readHeader(const QByteArray& header, quint32* payloadLength, quint32* sum, quint16* version);

// Decodes a whole block into doc (an empty document) and props. When
// lenient, a check-sum mismatch is accepted if the payload decodes, and
// *sumMismatch (when given) tells that it was. On failure props is left as it
// was; doc may hold part of the content.
Status decode(const QByteArray& block, QTextDocument& doc, Properties& props, bool lenient,
              bool* sumMismatch = nullptr);

// The text of the first bound of a block that the document exceeds (its
// paragraphs' length and runs, its tables' size and nesting), or an empty
// text: a block beyond them would be refused when read back.
QString exceedsBounds(const QTextDocument& doc);

// What an import puts in place of a selection, told before it is made.
struct Insertion {
    struct Paragraph {
        qint64 chars = 0;      // characters
        quint32 runs = 0;      // differently formatted runs
        bool table = false;    // a table stands here instead (in flow)
    };
    // In order: paragraphs, and tables (table set) between them. The first
    // paragraph joins the text before the selection when it comes first, the
    // last joins the text after it when it comes last.
    QList<Paragraph> flow;
    QList<Paragraph> cells;               // the paragraphs within the tables
    QList<std::pair<int, int>> grids;     // rows and columns of each table
};

// The text of the first bound that the document would exceed once ins
// replaced the characters [start, end), or an empty text. Runs are counted
// as if no run of the import merged with its neighbours (at most one more
// on each side than the result may hold).
QString exceedsBounds(const QTextDocument& doc, int start, int end, const Insertion& ins);

} // namespace txblock
