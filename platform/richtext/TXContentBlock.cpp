// Content blocks: writing a document with its properties to the binary form described in
// TXContentBlock.h, reading it back with every value checked, and the bounds a block holds.

#include "platform/richtext/TXContentBlock.h"

#include <QDataStream>
#include <QIODevice>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextOption>
#include <QTextTable>
#include <QtEndian>
#include <QBrush>
#include <QColor>
#include <QPen>
#include <QVariant>
#include <QFont>
#include <QHash>
#include <QTextFormat>
#include <QTextLength>

#include <algorithm>
#include <cmath>
#include <array>

namespace txblock {
namespace {

// Each item in the stream starts with one of these bytes. A container (the root frame, a frame, a
// table cell) ends with a TagEnd byte. A TagListBlock is laid out like a TagBlock but carries the
// 1-based number of its list between the tag and the block format.
enum Tag : quint8 { TagEnd = 0, TagBlock = 1, TagTable = 2, TagFrame = 3, TagListBlock = 4 };
// Bytes of block a grid cell needs at the least (its place and spans): a
// table's grid costs memory per cell, so a short block may not announce a
// large grid.
constexpr qint64 MinBytesPerCell = 16;

// Bytes still to read: every count read is checked against what they can hold.
qint64 left(QDataStream& in)
{
    // A stream with no device has zero bytes left. A count of zero records still passes the check
    // below, and any other count fails.
    return in.device() ? in.device()->bytesAvailable() : 0;
}

// A count of records of at least minSize bytes each, bounded by the bytes left.
bool readCount(QDataStream& in, quint32* n, qint64 minSize)
{
    in >> *n;
    // The product is taken in 64 bits, so even the largest quint32 count cannot wrap. For example,
    // 1000 records of at least 9 bytes need 9000 bytes, so with 500 bytes left the count is
    // refused before anything is allocated for it.
    return in.status() == QDataStream::Ok && qint64(*n) * minSize <= left(in);
}

// This bounds the recursion between readValue and readList. Each nested list adds one level, and a
// list met at depth 8 is refused.
constexpr int MaxValueDepth = 8; // lists nested in a format value

// Declared ahead because readList and readValue call each other.
bool readValue(QDataStream& in, QVariant* v, int depth);

// The stream's own reader for a value whose sizes were checked.
bool loadAs(QDataStream& in, int type, QVariant* v)
{
    // A default value of the type is built, and the metatype's own stream loader fills it. *v is
    // replaced only when both the loader and the stream report success, so a failed read leaves
    // the caller's value as it was.
    QVariant value{QMetaType(type)};
    if (!QMetaType(type).load(in, value.data()) || in.status() != QDataStream::Ok)
        return false;
    *v = std::move(value);
    return true;
}

// A brush: plain colours and gradients (whose stop count is checked first);
// textures have no place in a text format.
bool checkBrushAhead(QDataStream& in)
{
    // The brush is only peeked at here: the position is saved, and the seek below goes back to it,
    // so the stream's own QBrush operator then reads the brush from its start.
    const qint64 at = in.device()->pos();
    qint8 style = 0;
    QColor color;
    in >> style >> color;
    // The status check covers a stream that ran out while reading the style or the colour.
    bool ok = in.status() == QDataStream::Ok && style != Qt::TexturePattern;
    if (ok && (style == Qt::LinearGradientPattern || style == Qt::RadialGradientPattern
               || style == Qt::ConicalGradientPattern)) {
        // For a gradient, the four 32-bit values after the colour are read only to reach the stop
        // count behind them. Their values are not used.
        qint32 modes[4];
        for (qint32& m : modes)
            in >> m;
        quint32 stops = 0;
        // The count is refused when the bytes left cannot hold that many stops at 19 bytes each.
        ok = readCount(in, &stops, 8 + 11);   // position, colour
    }
    // The seek happens whether or not the check passed. After a failed read the stream's status
    // stays bad, and the caller tests that.
    in.device()->seek(at);
    return ok;
}

bool readBrush(QDataStream& in, QBrush* b)
{
    // Because the brush is checked first, the QBrush operator never sizes a gradient's stop list
    // from a count the bytes cannot hold.
    if (!checkBrushAhead(in))
        return false;
    in >> *b;
    return in.status() == QDataStream::Ok;
}

bool readPen(QDataStream& in, QVariant* v)
{
    // A pen is peeked in the same way as a brush: style, cosmetic flag, width, brush, miter limit,
    // then the dash count. After that, the stream's QPen operator reads it again from the saved
    // position.
    const qint64 at = in.device()->pos();
    quint16 style = 0;
    bool cosmetic = false;
    double width = 0, miter = 0;
    QBrush brush;
    quint32 dashes = 0;
    in >> style >> cosmetic >> width;
    bool ok = in.status() == QDataStream::Ok && readBrush(in, &brush);
    if (ok) {
        in >> miter;
        // Each dash entry is a double, 8 bytes.
        ok = readCount(in, &dashes, 8);
    }
    in.device()->seek(at);
    // readBrush has already moved past the brush. The seek back to the pen's start is what lets
    // loadAs read the whole pen in one go.
    return ok && loadAs(in, QMetaType::QPen, v);
}

bool readList(QDataStream& in, QVariant* v, int depth)
{
    quint32 n = 0;
    // Depth is tested before the count is read. Each item needs at least 5 bytes: a 4-byte type
    // and a 1-byte null mark.
    if (depth >= MaxValueDepth || !readCount(in, &n, 5))   // type and null mark
        return false;
    QVariantList list;
    for (quint32 i = 0; i < n; ++i) {
        QVariant item;
        // A single unreadable item fails the whole list, and the items read so far are dropped.
        if (!readValue(in, &item, depth + 1))
            return false;
        list.append(item);
    }
    *v = list;
    return true;
}

// One value of a format. Only the kinds a text format holds are read.
bool readValue(QDataStream& in, QVariant* v, int depth)
{
    // A value is laid out as a 32-bit type id and an 8-bit null mark, followed by the payload of
    // that type.
    quint32 type = 0;
    qint8 isNull = 0;
    in >> type >> isNull;
    if (in.status() != QDataStream::Ok)
        return false;
    switch (type) {
    // An invalid variant has no payload. readFormat then leaves its key unset because the value is
    // not valid.
    case QMetaType::UnknownType:
        *v = QVariant();
        return true;
    case QMetaType::Bool: case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong:
    case QMetaType::ULongLong: case QMetaType::Double: case QMetaType::Float: case QMetaType::QChar:
    case QMetaType::QString: case QMetaType::QByteArray: case QMetaType::QColor:
        return loadAs(in, int(type), v);   // fixed sizes; strings are read in chunks
    case QMetaType::QTextLength: {
        // Its kind is checked before it becomes one.
        const qint64 at = in.device()->pos();
        // The 32-bit kind is peeked and the stream is moved back to it, so that loadAs reads the
        // whole QTextLength afterwards.
        qint32 kind = -1;
        in >> kind;
        in.device()->seek(at);
        // A kind outside VariableLength..PercentageLength is refused before any QTextLength is
        // built from it.
        if (in.status() != QDataStream::Ok || kind < QTextLength::VariableLength
            || kind > QTextLength::PercentageLength)
            return false;
        return loadAs(in, int(type), v);
    }
    case QMetaType::QStringList: {
        const qint64 at = in.device()->pos();
        quint32 n = 0;
        // Each string in the list takes at least its 4-byte length, so the count is bounded by
        // bytes left divided by 4. The stream is moved back before loadAs reads the list.
        const bool ok = readCount(in, &n, 4);
        in.device()->seek(at);
        return ok && loadAs(in, int(type), v);
    }
    case QMetaType::QVariantList:
        return readList(in, v, depth);
    // The brush's gradient stop count is checked inside readBrush before the QBrush operator reads
    // it.
    case QMetaType::QBrush: {
        QBrush b;
        if (!readBrush(in, &b))
            return false;
        *v = b;
        return true;
    }
    case QMetaType::QPen:
        return readPen(in, v);
    // A type not listed here has a payload size this reader does not know. Nothing after it could
    // be found, so the whole format fails.
    default:
        return false;
    }
}

// A format: its kind and its properties.
bool readFormat(QDataStream& in, QTextFormat* f)
{
    // If reading the type fails, the stream's status is already bad, and readCount then fails
    // without trusting the count.
    qint32 type = 0;
    quint32 n = 0;
    in >> type;
    if (!readCount(in, &n, 4 + 5))   // key, value type and null mark
        return false;
    // The format is built with whatever kind was read. The overload that takes an expected kind
    // checks, in clean(), that the kind matches.
    QTextFormat read(type);
    for (quint32 i = 0; i < n; ++i) {
        qint32 key = 0;
        QVariant value;
        in >> key;
        if (in.status() != QDataStream::Ok || !readValue(in, &value, 0))
            return false;
        // Invalid values are dropped, so the key stays unset instead of holding an empty variant.
        if (value.isValid())
            read.setProperty(key, value);
    }
    *f = read;
    return true;
}

// Bounds of the values a format may carry. A real text never comes near
// them; beyond them a value is damage, and some would make the text engine
// fail or work without end.
constexpr double MaxLength = 100000;      // margins, widths, indents, positions
constexpr double MaxFontPoints = 1638;    // the largest size a font dialog offers

bool lengthOk(double v)
{
    // NaN and the infinities fail isfinite. A margin of 1e6 is refused, while a negative indent of
    // -5 passes.
    return std::isfinite(v) && v >= -MaxLength && v <= MaxLength;
}

bool lengthOk(const QVariant& v)
{
    // Only QTextLength values are tested here. Every other variant passes, and the list loop in
    // valuesOk tests doubles on its own.
    if (v.typeId() == QMetaType::QTextLength) {
        const QTextLength l = v.value<QTextLength>();
        return l.type() >= QTextLength::VariableLength && l.type() <= QTextLength::PercentageLength
               && lengthOk(l.rawValue());
    }
    return true;
}

// A value that does not convert to a 64-bit integer is refused, whatever its bounds.
bool intIn(const QVariant& v, qint64 lo, qint64 hi)
{
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    return ok && n >= lo && n <= hi;
}

// Every enumerated or bounded property of a format within its range.
bool valuesOk(const QTextFormat& f)
{
    const QMap<int, QVariant> props = f.properties();
    for (auto it = props.cbegin(); it != props.cend(); ++it) {
        const int key = it.key();
        const QVariant& v = it.value();
        // The first test goes by the value's type, whatever its key: every double, every
        // QTextLength, and each element of a list must lie within ±MaxLength.
        switch (v.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
            if (!lengthOk(v.toDouble()))
                return false;
            break;
        case QMetaType::QTextLength:
            if (!lengthOk(v))
                return false;
            break;
        case QMetaType::QVariantList:
            for (const QVariant& e : v.toList())
                if (!lengthOk(e) || ((e.typeId() == QMetaType::Double) && !lengthOk(e.toDouble())))
                    return false;
            break;
        default:
            break;
        }
        bool ok = true;
        // The second test goes by key. A key not named below is kept with any value that passed
        // the type test.
        switch (key) {
        case QTextFormat::FrameBorderStyle:
        case QTextFormat::TableCellTopBorderStyle:
        case QTextFormat::TableCellBottomBorderStyle:
        case QTextFormat::TableCellLeftBorderStyle:
        case QTextFormat::TableCellRightBorderStyle:
            ok = intIn(v, QTextFrameFormat::BorderStyle_None, QTextFrameFormat::BorderStyle_Outset);
            break;
        case QTextFormat::CssFloat: ok = intIn(v, QTextFrameFormat::InFlow, QTextFrameFormat::FloatRight); break;
        case QTextFormat::PageBreakPolicy:
            // The policy is a set of flags, so it may be 0 or any combination of the two flags.
            ok = intIn(v, 0, QTextFormat::PageBreak_AlwaysBefore | QTextFormat::PageBreak_AlwaysAfter);
            break;
        case QTextFormat::TableColumns:
        case QTextFormat::TableHeaderRowCount: ok = intIn(v, 0, 10000); break;
        case QTextFormat::TableCellRowSpan:
        case QTextFormat::TableCellColumnSpan: ok = intIn(v, 1, 10000); break;
        case QTextFormat::LayoutDirection: ok = intIn(v, Qt::LeftToRight, Qt::LayoutDirectionAuto); break;
        case QTextFormat::BlockAlignment: ok = intIn(v, 0, 0x1ff); break;
        case QTextFormat::BlockIndent: ok = intIn(v, 0, MaxBlockIndent); break;
        case QTextFormat::LineHeightType:
            ok = intIn(v, QTextBlockFormat::SingleHeight, QTextBlockFormat::MinimumHeight);
            break;
        case QTextFormat::BlockMarker: ok = intIn(v, 0, 2); break;
        case QTextFormat::HeadingLevel: ok = intIn(v, 0, 6); break;
        // The point size is compared as a double, so an integer or a double value is tested the
        // same way. It must be above 0 and at most MaxFontPoints.
        case QTextFormat::FontPointSize: ok = v.toDouble() > 0 && v.toDouble() <= MaxFontPoints; break;
        case QTextFormat::FontPixelSize: ok = intIn(v, 1, 2200); break;
        case QTextFormat::FontWeight: ok = intIn(v, 1, 1000); break;
        case QTextFormat::FontCapitalization: ok = intIn(v, QFont::MixedCase, QFont::Capitalize); break;
        case QTextFormat::FontLetterSpacingType: ok = intIn(v, QFont::PercentageSpacing, QFont::AbsoluteSpacing); break;
        case QTextFormat::FontStretch: ok = intIn(v, 0, 4000); break;
        case QTextFormat::FontStyleHint: ok = intIn(v, QFont::Helvetica, QFont::Fantasy); break;
        case QTextFormat::FontStyleStrategy: ok = intIn(v, 0, 0xffff); break;
        case QTextFormat::FontHintingPreference: ok = intIn(v, QFont::PreferDefaultHinting, QFont::PreferFullHinting); break;
        case QTextFormat::TextUnderlineStyle:
            ok = intIn(v, QTextCharFormat::NoUnderline, QTextCharFormat::SpellCheckUnderline);
            break;
        case QTextFormat::TextVerticalAlignment:
            ok = intIn(v, QTextCharFormat::AlignNormal, QTextCharFormat::AlignBottom);
            break;
        case QTextFormat::ImageQuality: ok = intIn(v, 0, 100); break;
        case QTextFormat::ObjectType: ok = intIn(v, 0, QTextFormat::UserObject + 0xffff); break;
        // list properties belong to a list's format only
        case QTextFormat::ListStyle:
            // A list style or list indent in a format other than a list format fails the whole
            // format.
            ok = f.isListFormat() && intIn(v, QTextListFormat::ListUpperRoman, QTextListFormat::ListStyleUndefined);
            break;
        case QTextFormat::ListIndent: ok = f.isListFormat() && intIn(v, 0, MaxBlockIndent); break;
        case QTextFormat::ListNumberPrefix:
        case QTextFormat::ListNumberSuffix:
            // In a list format, a prefix or suffix must be a string of at most MaxListAffix
            // characters. In any other kind of format it is accepted unchecked.
            ok = !f.isListFormat() || (v.typeId() == QMetaType::QString && v.toString().size() <= MaxListAffix);
            break;
        default: break;
        }
        if (!ok)
            return false;
    }
    return true;
}

// A format read back: of the expected kind, its values within their ranges,
// and never pointing at an object of the document it came from (the document
// gives its own).
bool clean(QTextFormat& f, int type)
{
    // The ranges are checked before ObjectIndex is removed. Tables, frames and lists get new
    // objects when they are inserted into the document being built.
    if (f.type() != type || !valuesOk(f))
        return false;
    f.clearProperty(QTextFormat::ObjectIndex);
    return true;
}

// Reads a format of the expected kind.
bool readFormat(QDataStream& in, QTextFormat* f, int type)
{
    // Readers of the block call this overload. It refuses a format of another kind as well as one
    // with out-of-range values.
    return readFormat(in, f) && clean(*f, type);
}

// Tab stops are kept apart: their QVariant form has no stream operators.
void writeBlockFormat(QDataStream& out, QTextBlockFormat bf)
{
    // bf is a copy, so clearing the tabs here leaves the caller's block unchanged. The tabs follow
    // the format as a count and then position, type and delimiter for each tab.
    const QList<QTextOption::Tab> tabs = bf.tabPositions();
    bf.clearProperty(QTextFormat::TabPositions);
    out << QTextFormat(bf);
    out << quint32(tabs.size());
    for (const auto& t : tabs)
        out << double(t.position) << qint32(t.type) << t.delimiter;
}

bool readBlockFormat(QDataStream& in, QTextBlockFormat* bf)
{
    QTextFormat f;
    quint32 n = 0;
    // A tab record takes at least 14 bytes: an 8-byte double, a 4-byte int and a 2-byte QChar.
    if (!readFormat(in, &f, QTextFormat::BlockFormat) || !readCount(in, &n, 8 + 4 + 2))
        return false;
    QList<QTextOption::Tab> tabs;
    tabs.reserve(n);
    for (quint32 i = 0; i < n; ++i) {
        double pos = 0;
        qint32 type = 0;
        QChar delim;
        in >> pos >> type >> delim;
        // Both the tab type and the position are checked. An out-of-range value in any tab fails
        // the whole block format.
        if (in.status() != QDataStream::Ok || type < QTextOption::LeftTab || type > QTextOption::DelimiterTab
            || !lengthOk(pos))
            return false;
        tabs.append(QTextOption::Tab(pos, QTextOption::TabType(type), delim));
    }
    *bf = f.toBlockFormat();
    // Tabs are set only when some were read, so a block written without tabs reads back with no
    // tab property.
    if (!tabs.isEmpty())
        bf->setTabPositions(tabs);
    return in.status() == QDataStream::Ok;
}

// The lists of a document, numbered from 1 in order of first use.
using ListNumbers = QHash<const QTextList*, quint32>;

ListNumbers listsOf(const QTextDocument& doc, QList<QTextListFormat>* formats)
{
    // A list's number is its position in *formats plus one. The reader indexes its own list
    // formats the same way.
    ListNumbers numbers;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        if (const QTextList* l = b.textList(); l && !numbers.contains(l)) {
            numbers.insert(l, quint32(numbers.size() + 1));
            formats->append(l->format());
        }
    return numbers;
}

void writeItems(QDataStream& out, QTextFrame::iterator it, const ListNumbers& lists);

void writeBlock(QDataStream& out, const QTextBlock& block, const ListNumbers& lists)
{
    // The indent is clamped when writing, so that valuesOk does not refuse, on reading, a block
    // whose indent was out of range in the document.
    QTextBlockFormat bf = block.blockFormat();
    if (bf.hasProperty(QTextFormat::BlockIndent))
        bf.setIndent(std::clamp(bf.indent(), 0, MaxBlockIndent));
    if (const QTextList* l = block.textList()) {
        // the list's number stands for the document's own object
        out << quint8(TagListBlock) << lists.value(l);
        // The block's tie to its list travels only as the number written above.
        bf.clearProperty(QTextFormat::ObjectIndex);
    } else {
        out << quint8(TagBlock);
    }
    writeBlockFormat(out, bf);
    out << QTextFormat(block.charFormat());
    // Only valid fragments are written, and their count comes before their texts and formats.
    QList<QTextFragment> frags;
    for (auto f = block.begin(); !f.atEnd(); ++f)
        if (f.fragment().isValid())
            frags.append(f.fragment());
    out << quint32(frags.size());
    for (const auto& f : frags)
        out << f.text() << QTextFormat(f.charFormat());
}

void writeTable(QDataStream& out, QTextTable* t, const ListNumbers& lists)
{
    out << quint8(TagTable) << QTextFormat(t->format());
    // A merged cell is returned for each grid position it covers. Only the position where its own
    // row and column match is kept. Example: in a 2×3 table with a 2×2 merge at (0,0), the kept
    // cells are (0,0), (0,2) and (1,2), so 3 are written.
    const int rows = t->rows(), cols = t->columns();
    out << qint32(rows) << qint32(cols);
    QList<QTextTableCell> anchors;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            QTextTableCell cell = t->cellAt(r, c);
            if (cell.row() == r && cell.column() == c)
                anchors.append(cell);
        }
    // All places and spans are written before any cell's format and items. The reader can then
    // merge the cells first and fill them afterwards, in the same order.
    out << quint32(anchors.size());
    for (const auto& cell : anchors)
        out << qint32(cell.row()) << qint32(cell.column()) << qint32(cell.rowSpan())
            << qint32(cell.columnSpan());
    for (const auto& cell : anchors) {
        out << QTextFormat(cell.format());
        writeItems(out, cell.begin(), lists);
    }
}

void writeItems(QDataStream& out, QTextFrame::iterator it, const ListNumbers& lists)
{
    for (; !it.atEnd(); ++it) {
        if (QTextFrame* f = it.currentFrame()) {
            // A table is a frame, so it is tested for first. Any other frame is written as a frame
            // format followed by its own items.
            if (auto* t = qobject_cast<QTextTable*>(f)) {
                writeTable(out, t, lists);
            } else {
                out << quint8(TagFrame) << QTextFormat(f->frameFormat());
                writeItems(out, f->begin(), lists);
            }
        } else {
            writeBlock(out, it.currentBlock(), lists);
        }
    }
    // One end tag closes each container: the root, each frame and each cell.
    out << quint8(TagEnd);
}

// The lists of a block being read: their formats, and each list once its
// first paragraph is read.
struct Lists {
    // made[i] stays null until the first paragraph of list i+1 is read. From then on it holds the
    // list made for that paragraph.
    QList<QTextListFormat> formats;
    QList<QTextList*> made;
};

// Reads items into the container whose empty first block the cursor stands in.
// depth: the tables or frames that hold the container; cells: the grid cells
// read so far, each weighted by its depth.
bool readItems(QDataStream& in, QTextCursor& c, int depth, qint64& cells, Lists& lists)
{
    // A container deeper than MaxNesting is refused.
    if (depth > MaxNesting)
        return false;
    // The first paragraph of a container takes over the empty block the cursor stands in. After a
    // table or a frame, first is set again so that the next paragraph fills the block the cursor
    // is moved to.
    bool first = true;
    for (;;) {
        quint8 tag = 0;
        in >> tag;
        if (in.status() != QDataStream::Ok)
            return false;
        if (tag == TagEnd)
            return true;
        if (tag == TagBlock || tag == TagListBlock) {
            quint32 list = 0;
            if (tag == TagListBlock) {
                in >> list;
                // A list number must be in 1..count. A block written without a list section has no
                // formats, so any list block in it fails.
                if (in.status() != QDataStream::Ok || list < 1 || list > quint32(lists.formats.size()))
                    return false;
            }
            QTextBlockFormat bf;
            if (!readBlockFormat(in, &bf))
                return false;
            QTextFormat cf;
            quint32 n = 0;
            // The runs are bounded twice: by the bytes left at 12 bytes each, and by
            // MaxParagraphRuns.
            if (!readFormat(in, &cf, QTextFormat::CharFormat) || !readCount(in, &n, 4 + 8) || n > MaxParagraphRuns)
                return false;   // fragment: text, format
            if (first) {
                c.setBlockFormat(bf);
                c.setBlockCharFormat(cf.toCharFormat());
                first = false;
            } else {
                c.insertBlock(bf, cf.toCharFormat());
            }
            if (list) {
                // This is a reference into made, so a list created here is stored for the later
                // paragraphs of the same list.
                QTextList*& l = lists.made[list - 1];
                // Later paragraphs of a list are added to it. The first creates the list, with the
                // format read for that number.
                if (l)
                    l->add(c.block());
                else
                    l = c.createList(lists.formats[list - 1]);
            }
            qint64 chars = 0;
            for (quint32 i = 0; i < n; ++i) {
                QString text;
                QTextFormat f;
                in >> text;
                // Characters are counted before the boundary characters are removed, so the bound
                // applies to what was read. The run that takes the total past MaxParagraphChars
                // fails the block.
                chars += text.size();
                if (in.status() != QDataStream::Ok || chars > MaxParagraphChars
                    || !readFormat(in, &f, QTextFormat::CharFormat))
                    return false;
                // frame and block boundaries are the structure's own
                text.remove(QChar::ParagraphSeparator);
                text.remove(QChar(0xFDD0));
                text.remove(QChar(0xFDD1));
                // A run made only of removed characters inserts nothing.
                if (text.isEmpty())
                    continue;
                c.insertText(text, f.toCharFormat());
            }
        } else if (tag == TagTable) {
            QTextFormat tf;
            qint32 rows = 0, cols = 0;
            quint32 n = 0;
            // This test is made before the table is built: a table at MaxNesting would put its
            // cells one level deeper.
            if (depth >= MaxNesting || !readFormat(in, &tf, QTextFormat::FrameFormat)
                || !tf.toFrameFormat().isTableFormat())
                return false;
            // Next, rows, columns and the anchor count are checked together. Each anchor needs at
            // least 25 bytes. The grid must be within MaxTableRows × MaxTableColumns. The running
            // cell weight grows by rows×columns shifted left by depth, so a 10×10 table at depth 2
            // adds 400. Anchors may not outnumber grid positions, the bytes left must cover 16 per
            // grid cell (with a floor of 64), and there may be no more header rows than rows.
            tf.clearProperty(QTextFormat::TableColumns); // the grid below tells them
            in >> rows >> cols;
            // cell: place and spans, format, end of its items
            if (in.status() != QDataStream::Ok || !readCount(in, &n, 16 + 8 + 1) || n == 0 || rows <= 0
                || cols <= 0 || rows > MaxTableRows || cols > MaxTableColumns
                || (cells += (qint64(rows) * cols) << depth) > MaxBlockCells || n > quint32(rows) * quint32(cols)
                || qint64(rows) * cols * MinBytesPerCell > std::max<qint64>(left(in), 64)
                || tf.intProperty(QTextFormat::TableHeaderRowCount) > rows)
                return false;   // the grid costs a block per cell: no more cells than bytes
            // Each span checked below has r, c, rs and cs within the grid.
            struct Span { qint32 r, c, rs, cs; };
            QList<Span> spans;
            spans.reserve(n);
            for (quint32 i = 0; i < n; ++i) {
                Span s{};
                in >> s.r >> s.c >> s.rs >> s.cs;
                // rs ≤ rows − r is tested as a subtraction, so r + rs never has to be formed. A
                // span that would run past the last row or column fails the block.
                if (in.status() != QDataStream::Ok || s.r < 0 || s.c < 0 || s.r >= rows
                    || s.c >= cols || s.rs < 1 || s.cs < 1 || s.rs > rows - s.r || s.cs > cols - s.c)
                    return false;
                spans.append(s);
            }
            // If the table cannot be inserted, the block fails.
            QTextTable* t = c.insertTable(rows, cols, tf.toTableFormat());
            if (!t)
                return false;
            // All merges are done before any cell is filled, so cellAt at an anchor returns the
            // merged cell.
            for (const auto& s : spans)
                if (s.rs > 1 || s.cs > 1)
                    t->mergeCells(s.r, s.c, s.rs, s.cs);
            for (const auto& s : spans) {
                QTextFormat cf;
                if (!readFormat(in, &cf, QTextFormat::CharFormat))
                    return false;
                QTextTableCell cell = t->cellAt(s.r, s.c);
                if (!cell.isValid())
                    return false;
                cf.clearProperty(QTextFormat::TableCellRowSpan); // the spans above tell them
                cf.clearProperty(QTextFormat::TableCellColumnSpan);
                cell.setFormat(cf.toCharFormat());
                // Each cell starts with one empty block, and the cell's items go there. cells is
                // passed by reference, so the weight is summed over the whole block.
                QTextCursor cc = cell.firstCursorPosition();
                if (!readItems(in, cc, depth + 1, cells, lists))
                    return false;
            }
            // The cursor moves to the position just past the table, and the next paragraph takes
            // over the block found there.
            c.setPosition(t->lastPosition() + 1);
            first = true;
        } else if (tag == TagFrame) {
            QTextFormat ff;
            // A table format under a frame tag is refused, as a plain frame format under a table
            // tag is above.
            if (depth >= MaxNesting || !readFormat(in, &ff, QTextFormat::FrameFormat)
                || ff.toFrameFormat().isTableFormat())
                return false;
            QTextFrame* f = c.insertFrame(ff.toFrameFormat());
            if (!f)
                return false;
            QTextCursor fc = f->firstCursorPosition();
            if (!readItems(in, fc, depth + 1, cells, lists))
                return false;
            c.setPosition(f->lastPosition() + 1);
            first = true;
        } else {
            // Any other tag is refused.
            return false;
        }
    }
}

} // namespace

quint32 checksum(const QByteArray& payload)
{
    // The 256-entry table is built once, on the first call, from the constant below with eight
    // shift-and-xor steps for each entry.
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // Each byte indexes the table by the low 8 bits of crc xor byte. The register starts with all
    // bits set and is inverted at the end, so an empty payload gives 0.
    quint32 crc = 0xFFFFFFFFu;
    for (const char ch : payload)
        crc = table[(crc ^ quint8(ch)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

QByteArray encode(const QTextDocument& doc, const Properties& props)
{
    QList<QTextListFormat> listFormats;
    const ListNumbers lists = listsOf(doc, &listFormats);
    // The payload is laid out as the properties, fields, placed images and root frame format, then
    // the list formats (only when the document has lists), then the items ending with the root's
    // end tag.
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
        // The version is fixed so that decodeChecked reads with the same layout.
        out.setVersion(QDataStream::Qt_6_0);
        out << props.backColor << props.verticalOffset << props.nextField << props.nextObject
            << props.nextTable;
        out << quint32(props.fields.size());
        for (auto it = props.fields.cbegin(); it != props.fields.cend(); ++it)
            out << it.key() << it->changeable << it->deleteable << it->type;
        out << quint32(props.placed.size());
        for (const auto& p : props.placed) {
            out << p.id << p.file << p.xTwips << p.yTwips << p.scaleX << p.scaleY;
            for (int i = 0; i < 4; ++i)
                out << p.distance[i];
        }
        out << QTextFormat(doc.rootFrame()->frameFormat());
        // The list section is written only when some block is in a list. The header then carries
        // Version, and the decoder reads that section only for versions from 2.
        if (!lists.isEmpty()) {
            out << quint32(listFormats.size());
            for (const QTextListFormat& f : listFormats)
                out << QTextFormat(withinBounds(f));   // as the reader takes them
        }
        writeItems(out, doc.rootFrame()->begin(), lists);
    }
    // The header is big-endian: the magic in bytes 0–3, the version in 4–5, zero in 6–7, the
    // payload length in 8–11 and the checksum in 12–15.
    QByteArray block(HeaderSize, '\0');
    memcpy(block.data(), Magic, 4);
    qToBigEndian<quint16>(lists.isEmpty() ? VersionWithoutLists : Version, block.data() + 4);
    qToBigEndian<quint16>(0, block.data() + 6);
    qToBigEndian<quint32>(quint32(payload.size()), block.data() + 8);
    qToBigEndian<quint32>(checksum(payload), block.data() + 12);
    block.append(payload);
    return block;
}

// Ok maps to an empty string. Each other status maps to a French line to show to the user.
QString describe(Status s)
{
    switch (s) {
    case Status::Ok: return QString();
    case Status::NotOurs: return QStringLiteral("Bloc de texte non reconnu");
    case Status::TooRecent: return QStringLiteral("Version du bloc de texte trop récente");
    case Status::Truncated: return QStringLiteral("Bloc de texte incomplet");
    case Status::Damaged: return QStringLiteral("Bloc de texte endommagé");
    case Status::Unreadable: return QStringLiteral("Bloc de texte illisible");
    }
    return QString();
}

Status readHeader(const QByteArray& header, quint32* payloadLength, quint32* sum, quint16* version)
{
    // A header shorter than HeaderSize is called Truncated when its first 4 bytes match the magic,
    // and NotOurs otherwise.
    if (header.size() < HeaderSize)
        return header.size() >= 4 && memcmp(header.constData(), Magic, 4) == 0
                   ? Status::Truncated : Status::NotOurs;
    if (memcmp(header.constData(), Magic, 4) != 0)
        return Status::NotOurs;
    const quint16 v = qFromBigEndian<quint16>(header.constData() + 4);
    // The version is given back before it is judged, so a caller also sees the version of a
    // TooRecent block. The length and checksum are filled in only on Ok.
    if (version)
        *version = v;
    if (v == 0)
        return Status::NotOurs;
    if (v > Version)
        return Status::TooRecent;
    if (payloadLength)
        *payloadLength = qFromBigEndian<quint32>(header.constData() + 8);
    if (sum)
        *sum = qFromBigEndian<quint32>(header.constData() + 12);
    return Status::Ok;
}

namespace {
Status decodeChecked(const QByteArray& block, QTextDocument& doc, Properties& props, bool lenient,
                     bool* sumMismatch)
{
    quint32 len = 0, sum = 0;
    quint16 version = 0;
    Status st = readHeader(block, &len, &sum, &version);
    if (st != Status::Ok)
        return st;
    // The sum is taken in 64 bits, so a length near the quint32 limit cannot wrap past the block's
    // size.
    if (quint64(block.size()) < quint64(HeaderSize) + len)
        return Status::Truncated;
    const QByteArray payload = block.mid(HeaderSize, len);
    const bool sumOk = checksum(payload) == sum;
    // When lenient, a payload whose checksum does not match is still read, and the mismatch is
    // reported through sumMismatch.
    if (!sumOk && !lenient)
        return Status::Damaged;
    if (sumMismatch)
        *sumMismatch = !sumOk;

    QDataStream in(payload);
    in.setVersion(QDataStream::Qt_6_0);
    Properties p;
    in >> p.backColor >> p.verticalOffset >> p.nextField >> p.nextObject >> p.nextTable;
    quint32 n = 0;
    if (!readCount(in, &n, 4 + 1 + 1 + 4))   // number, two flags, type
        return Status::Unreadable;
    for (quint32 i = 0; i < n; ++i) {
        qint32 key = 0;
        FieldInfo fi;
        in >> key >> fi.changeable >> fi.deleteable >> fi.type;
        if (in.status() != QDataStream::Ok)
            return Status::Unreadable;
        p.fields.insert(key, fi);
    }
    if (!readCount(in, &n, 4 + 4 + 2 * 4 + 2 * 8 + 4 * 4))   // id, file, place, scales, distances
        return Status::Unreadable;
    p.placed.reserve(n);
    for (quint32 i = 0; i < n; ++i) {
        PlacedImage pi;
        in >> pi.id >> pi.file >> pi.xTwips >> pi.yTwips >> pi.scaleX >> pi.scaleY;
        for (int k = 0; k < 4; ++k)
            in >> pi.distance[k];
        // The scales must lie in (0, 10000]. NaN fails, because every comparison with it is false.
        if (in.status() != QDataStream::Ok || !(pi.scaleX > 0 && pi.scaleX <= 10000)
            || !(pi.scaleY > 0 && pi.scaleY <= 10000))
            return Status::Unreadable;
        p.placed.append(pi);
    }
    QTextFormat rootFmt;
    // The root must carry a frame format that is not a table format.
    if (in.status() != QDataStream::Ok || !readFormat(in, &rootFmt, QTextFormat::FrameFormat)
        || rootFmt.toFrameFormat().isTableFormat())
        return Status::Unreadable;
    Lists lists;
    // Only blocks from version 2 carry the list section. Earlier blocks decode with no list
    // formats.
    if (version >= 2) {
        if (!readCount(in, &n, 4 + 4))   // kind, property count
            return Status::Unreadable;
        for (quint32 i = 0; i < n; ++i) {
            QTextFormat lf;
            if (!readFormat(in, &lf, QTextFormat::ListFormat))
                return Status::Unreadable;
            lists.formats.append(lf.toListFormat());
        }
        lists.made.fill(nullptr, lists.formats.size());
    }
    // The document is cleared only after every section before the items has been read. If the
    // items fail, Unreadable is returned with doc holding what was inserted so far, while props is
    // left untouched.
    doc.clear();
    // Undo is turned off so the rebuild is not recorded as undoable steps. The former setting is
    // restored after the edit block ends.
    const bool undo = doc.isUndoRedoEnabled();
    doc.setUndoRedoEnabled(false);
    doc.rootFrame()->setFrameFormat(rootFmt.toFrameFormat());
    QTextCursor c(&doc);
    c.beginEditBlock();   // one edit: no caret bookkeeping nor layout per insertion
    bool ok = false;
    try {
        qint64 cells = 0;
        // the root's end closes the payload: bytes left after it mean that
        // a count or a tag was misread and the structure is not the one written
        ok = readItems(in, c, 0, cells, lists) && in.status() == QDataStream::Ok && in.atEnd();
    } catch (const std::exception&) {
        // An exception from the text engine also ends the read here, so the edit block and the
        // undo setting are restored before returning.
        ok = false;
    }
    c.endEditBlock();
    doc.setUndoRedoEnabled(undo);
    if (!ok)
        return Status::Unreadable;
    // props is assigned only once everything has been read.
    props = p;
    return Status::Ok;
}
} // namespace

Status decode(const QByteArray& block, QTextDocument& doc, Properties& props, bool lenient, bool* sumMismatch)
{
    // sumMismatch is cleared first, so it reads false on every early return.
    if (sumMismatch)
        *sumMismatch = false;
    // a damaged payload read on the second attempt may claim absurd sizes
    try {
        // This also catches exceptions thrown by the header, checksum and property reads, which
        // sit outside decodeChecked's own try.
        return decodeChecked(block, doc, props, lenient, sumMismatch);
    } catch (const std::exception&) {
        return Status::Unreadable;
    }
}

QTextListFormat withinBounds(QTextListFormat f)
{
    // The indent is clamped into 0..MaxBlockIndent, the same range valuesOk accepts.
    if (f.hasProperty(QTextFormat::ListIndent))
        f.setIndent(std::clamp(f.indent(), 0, MaxBlockIndent));
    for (const int key : {int(QTextFormat::ListNumberPrefix), int(QTextFormat::ListNumberSuffix)})
        if (f.hasProperty(key)) {
            QString affix = f.stringProperty(key);
            if (affix.size() > MaxListAffix) {
                affix.truncate(MaxListAffix);
                // When the cut leaves a high surrogate at the end, it is dropped too, so no half
                // of a pair remains. An affix cut to MaxListAffix characters then becomes
                // MaxListAffix−1 characters.
                if (affix.back().isHighSurrogate())
                    affix.chop(1);
            }
            f.setProperty(key, affix);
        }
    return f;
}

bool bringWithinBounds(QTextDocument& doc)
{
    // Each block's indent is brought into 0..MaxBlockIndent. Each list, collected once in order of
    // first use, then gets withinBounds. The result is true when anything changed.
    bool changed = false;
    QList<QTextList*> lists;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (QTextList* l = b.textList(); l && !lists.contains(l))
            lists.append(l);
        const QTextBlockFormat bf = b.blockFormat();
        if (bf.indent() < 0 || bf.indent() > MaxBlockIndent) {
            QTextBlockFormat within = bf;
            within.setIndent(std::clamp(bf.indent(), 0, MaxBlockIndent));
            QTextCursor(b).setBlockFormat(within);
            changed = true;
        }
    }
    for (QTextList* l : lists) {
        const QTextListFormat within = withinBounds(l->format());
        if (within != l->format()) {
            l->setFormat(within);
            changed = true;
        }
    }
    return changed;
}

int nestingAt(const QTextDocument& doc, int position)
{
    int depth = 0;
    // The position is clamped into the document. An empty document has one character, so any
    // position becomes 0.
    const int at = std::clamp(position, 0, std::max(0, doc.characterCount() - 1));
    // Frames are counted from the innermost one at the position up to the root, and the root
    // itself is not counted. A cell of a top-level table gives 1.
    for (QTextFrame* f = doc.frameAt(at); f && f != doc.rootFrame(); f = f->parentFrame())
        ++depth;
    return depth;
}

int nestingDepth(const QTextDocument& doc)
{
    int deepest = 0;
    // The frame tree is walked with takeLast, so it is explored depth first. The root counts as 0,
    // and the deepest level found is returned.
    QList<std::pair<QTextFrame*, int>> frames{{doc.rootFrame(), 0}};
    while (!frames.isEmpty()) {
        const auto [frame, depth] = frames.takeLast();
        deepest = std::max(deepest, depth);
        for (QTextFrame* f : frame->childFrames())
            frames.append({f, depth + 1});
    }
    return deepest;
}

namespace {

QString tooLong(qint64 chars)
{
    return QStringLiteral("Paragraphe de ") + QString::number(chars) + QStringLiteral(" caractères (au plus ")
           + QString::number(MaxParagraphChars) + QLatin1Char(')');
}

QString tooManyRuns(qint64 runs)
{
    return QStringLiteral("Paragraphe de ") + QString::number(runs)
           + QStringLiteral(" mises en forme différentes (au plus ") + QString::number(MaxParagraphRuns)
           + QLatin1Char(')');
}

QString tooDeep(int depth)
{
    return QStringLiteral("Tableaux imbriqués sur ") + QString::number(depth) + QStringLiteral(" niveaux (au plus ")
           + QString::number(MaxNesting) + QLatin1Char(')');
}

QString tooLarge(int rows, int columns)
{
    return QStringLiteral("Tableau de ") + QString::number(rows) + QStringLiteral(" lignes et ")
           + QString::number(columns) + QStringLiteral(" colonnes (au plus ") + QString::number(MaxTableRows)
           + QStringLiteral(" lignes, ") + QString::number(MaxTableColumns) + QStringLiteral(" colonnes et ")
           + QString::number(MaxBlockCells) + QStringLiteral(" cellules)");
}

// A paragraph's size against the bounds.
QString paragraphBeyond(qint64 chars, qint64 runs)
{
    // The characters are checked before the runs, so a paragraph beyond both bounds is reported
    // for its length.
    if (chars > MaxParagraphChars)
        return tooLong(chars);
    if (runs > MaxParagraphRuns)
        return tooManyRuns(runs);
    return QString();
}

// The tables and frames of a document against the bounds; *cells receives
// their weighted cells.
QString framesBeyond(const QTextDocument& doc, qint64* cells)
{
    // every table or frame with its depth, outermost first
    QList<std::pair<QTextFrame*, int>> frames;
    // Frames are appended as they are found while the loop walks by index, so the whole tree is
    // visited outermost first. A table at depth d weighs rows×columns shifted left by d−1: a 3×4
    // table weighs 12 at depth 1 and 48 at depth 3. This is the same weight readItems gives it
    // with its depth counted from 0.
    for (QTextFrame* f : doc.rootFrame()->childFrames())
        frames.append({f, 1});
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const auto [frame, depth] = frames[i];
        if (depth > MaxNesting)
            return tooDeep(depth);
        if (auto* t = qobject_cast<QTextTable*>(frame)) {
            *cells += (qint64(t->rows()) * t->columns()) << (depth - 1);
            // The running total is checked after each table, and the report names the table that
            // took it over a bound.
            if (t->rows() > MaxTableRows || t->columns() > MaxTableColumns || *cells > MaxBlockCells)
                return tooLarge(t->rows(), t->columns());
        }
        for (QTextFrame* f : frame->childFrames())
            frames.append({f, depth + 1});
    }
    return QString();
}

} // namespace

QString exceedsBounds(const QTextDocument& doc)
{
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        quint32 runs = 0;
        for (auto it = b.begin(); !it.atEnd(); ++it)
            ++runs;
        // A block's length counts its separator, so one is taken off. The runs are its fragments.
        const QString beyond = paragraphBeyond(b.length() - 1, runs);
        if (!beyond.isEmpty())
            return beyond;
    }
    qint64 cells = 0;
    return framesBeyond(doc, &cells);
}

QString exceedsBounds(const QTextDocument& doc, int start, int end, const Insertion& ins)
{
    const int last = std::max(0, doc.characterCount() - 1);
    // Both ends are clamped into the document, and end is never before start.
    start = std::clamp(start, 0, last);
    end = std::clamp(end, start, last);
    // the text that stays before and after the selection in its paragraphs
    const QTextBlock first = doc.findBlock(start), after = doc.findBlock(end);
    // These are the characters of the first paragraph before start and of the last paragraph after
    // end. Example: a paragraph at 10 of length 21 (20 characters and its separator) with start 15
    // and end 25 gives 5 before and 10+21−1−25 = 5 after.
    qint64 beforeChars = start - first.position(), afterChars = after.position() + after.length() - 1 - end;
    qint64 beforeRuns = 0, afterRuns = 0;
    // A fragment that begins before start counts as a run before, and one that ends after end
    // counts as a run after. One fragment spanning the whole selection counts on both sides.
    for (auto it = first.begin(); !it.atEnd(); ++it)
        if (it.fragment().position() < start)
            ++beforeRuns;
    for (auto it = after.begin(); !it.atEnd(); ++it)
        if (it.fragment().position() + it.fragment().length() > end)
            ++afterRuns;
    // The first paragraph of the inserted flow joins the text before the selection, and the last
    // joins the text after it. A single paragraph takes both. Paragraphs marked as tables are not
    // checked here.
    for (qsizetype i = 0; i < ins.flow.size(); ++i) {
        const Insertion::Paragraph& p = ins.flow[i];
        if (p.table)
            continue;
        qint64 chars = p.chars, runs = p.runs;
        if (i == 0) {
            chars += beforeChars;
            runs += beforeRuns;
        }
        if (i == ins.flow.size() - 1) {
            chars += afterChars;
            runs += afterRuns;
        }
        const QString beyond = paragraphBeyond(chars, runs);
        if (!beyond.isEmpty())
            return beyond;
    }
    // Paragraphs inserted in table cells are checked on their own, with no text of the document
    // added.
    for (const Insertion::Paragraph& p : ins.cells) {
        const QString beyond = paragraphBeyond(p.chars, p.runs);
        if (!beyond.isEmpty())
            return beyond;
    }
    // Without any inserted grid, the table bounds are not checked again.
    if (ins.grids.isEmpty())
        return QString();
    // Inserted tables sit one level deeper than the frame that holds the start of the selection.
    const int depth = nestingAt(doc, start) + 1;
    if (depth > MaxNesting)
        return tooDeep(depth);
    qint64 cells = 0;
    // The weight of the document's existing tables comes first. It counts every table in the
    // document, including those inside the selected range.
    const QString beyond = framesBeyond(doc, &cells);
    if (!beyond.isEmpty())
        return beyond;
    for (const auto& [rows, columns] : ins.grids) {
        // Each inserted grid is weighted at the same depth and added to the running total. The
        // first grid that breaks a bound is the one reported.
        cells += (qint64(rows) * columns) << (depth - 1);
        if (rows > MaxTableRows || columns > MaxTableColumns || cells > MaxBlockCells)
            return tooLarge(rows, columns);
    }
    return QString();
}

} // namespace txblock
