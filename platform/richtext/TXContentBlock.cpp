#include "platform/richtext/TXContentBlock.h"

#include <QDataStream>
#include <QIODevice>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextOption>
#include <QTextTable>
#include <QtEndian>
#include <array>

namespace txblock {
namespace {

enum Tag : quint8 { TagEnd = 0, TagBlock = 1, TagTable = 2, TagFrame = 3 };
constexpr int MaxDepth = 32;          // nested tables/frames accepted when reading
constexpr quint32 MaxCount = 1u << 24; // sanity bound on any count read

// A format read back: of the expected kind, and never pointing at an object
// of the document it came from (the document gives its own).
bool clean(QTextFormat& f, int type)
{
    if (f.type() != type)
        return false;
    f.clearProperty(QTextFormat::ObjectIndex);
    return true;
}

// Tab stops are kept apart: their QVariant form has no stream operators.
void writeBlockFormat(QDataStream& out, QTextBlockFormat bf)
{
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
    in >> f;
    quint32 n = 0;
    in >> n;
    if (in.status() != QDataStream::Ok || n > 1000)
        return false;
    QList<QTextOption::Tab> tabs;
    for (quint32 i = 0; i < n; ++i) {
        double pos = 0;
        qint32 type = 0;
        QChar delim;
        in >> pos >> type >> delim;
        tabs.append(QTextOption::Tab(pos, QTextOption::TabType(type), delim));
    }
    if (!clean(f, QTextFormat::BlockFormat))
        return false;
    *bf = f.toBlockFormat();
    if (!tabs.isEmpty())
        bf->setTabPositions(tabs);
    return in.status() == QDataStream::Ok;
}

void writeItems(QDataStream& out, QTextFrame::iterator it);

void writeBlock(QDataStream& out, const QTextBlock& block)
{
    out << quint8(TagBlock);
    writeBlockFormat(out, block.blockFormat());
    out << QTextFormat(block.charFormat());
    QList<QTextFragment> frags;
    for (auto f = block.begin(); !f.atEnd(); ++f)
        if (f.fragment().isValid())
            frags.append(f.fragment());
    out << quint32(frags.size());
    for (const auto& f : frags)
        out << f.text() << QTextFormat(f.charFormat());
}

void writeTable(QDataStream& out, QTextTable* t)
{
    out << quint8(TagTable) << QTextFormat(t->format());
    const int rows = t->rows(), cols = t->columns();
    out << qint32(rows) << qint32(cols);
    QList<QTextTableCell> anchors;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            QTextTableCell cell = t->cellAt(r, c);
            if (cell.row() == r && cell.column() == c)
                anchors.append(cell);
        }
    out << quint32(anchors.size());
    for (const auto& cell : anchors)
        out << qint32(cell.row()) << qint32(cell.column()) << qint32(cell.rowSpan())
            << qint32(cell.columnSpan());
    for (const auto& cell : anchors) {
        out << QTextFormat(cell.format());
        writeItems(out, cell.begin());
    }
}

void writeItems(QDataStream& out, QTextFrame::iterator it)
{
    for (; !it.atEnd(); ++it) {
        if (QTextFrame* f = it.currentFrame()) {
            if (auto* t = qobject_cast<QTextTable*>(f)) {
                writeTable(out, t);
            } else {
                out << quint8(TagFrame) << QTextFormat(f->frameFormat());
                writeItems(out, f->begin());
            }
        } else {
            writeBlock(out, it.currentBlock());
        }
    }
    out << quint8(TagEnd);
}

// Reads items into the container whose empty first block the cursor stands in.
bool readItems(QDataStream& in, QTextCursor& c, int depth)
{
    if (depth > MaxDepth)
        return false;
    bool first = true;
    for (;;) {
        quint8 tag = 0;
        in >> tag;
        if (in.status() != QDataStream::Ok)
            return false;
        if (tag == TagEnd)
            return true;
        if (tag == TagBlock) {
            QTextBlockFormat bf;
            if (!readBlockFormat(in, &bf))
                return false;
            QTextFormat cf;
            quint32 n = 0;
            in >> cf >> n;
            if (in.status() != QDataStream::Ok || n > MaxCount || !clean(cf, QTextFormat::CharFormat))
                return false;
            if (first) {
                c.setBlockFormat(bf);
                c.setBlockCharFormat(cf.toCharFormat());
                first = false;
            } else {
                c.insertBlock(bf, cf.toCharFormat());
            }
            for (quint32 i = 0; i < n; ++i) {
                QString text;
                QTextFormat f;
                in >> text >> f;
                if (in.status() != QDataStream::Ok || !clean(f, QTextFormat::CharFormat))
                    return false;
                // frame and block boundaries are the structure's own
                text.remove(QChar::ParagraphSeparator);
                text.remove(QChar(0xFDD0));
                text.remove(QChar(0xFDD1));
                if (text.isEmpty())
                    continue;
                c.insertText(text, f.toCharFormat());
            }
        } else if (tag == TagTable) {
            QTextFormat tf;
            qint32 rows = 0, cols = 0;
            quint32 n = 0;
            in >> tf >> rows >> cols >> n;
            if (in.status() != QDataStream::Ok || !clean(tf, QTextFormat::FrameFormat)
                || !tf.toFrameFormat().isTableFormat() || rows <= 0 || cols <= 0 || rows > 10000
                || cols > 1000 || n > quint32(rows) * quint32(cols))
                return false;
            struct Span { qint32 r, c, rs, cs; };
            QList<Span> spans;
            for (quint32 i = 0; i < n; ++i) {
                Span s{};
                in >> s.r >> s.c >> s.rs >> s.cs;
                if (in.status() != QDataStream::Ok || s.r < 0 || s.c < 0 || s.r >= rows
                    || s.c >= cols || s.rs < 1 || s.cs < 1)
                    return false;
                spans.append(s);
            }
            QTextTable* t = c.insertTable(rows, cols, tf.toTableFormat());
            if (!t)
                return false;
            for (const auto& s : spans)
                if (s.rs > 1 || s.cs > 1)
                    t->mergeCells(s.r, s.c, s.rs, s.cs);
            for (const auto& s : spans) {
                QTextFormat cf;
                in >> cf;
                if (in.status() != QDataStream::Ok || !clean(cf, QTextFormat::CharFormat))
                    return false;
                QTextTableCell cell = t->cellAt(s.r, s.c);
                if (!cell.isValid())
                    return false;
                cell.setFormat(cf.toCharFormat());
                QTextCursor cc = cell.firstCursorPosition();
                if (!readItems(in, cc, depth + 1))
                    return false;
            }
            c.setPosition(t->lastPosition() + 1);
            first = true;
        } else if (tag == TagFrame) {
            QTextFormat ff;
            in >> ff;
            if (in.status() != QDataStream::Ok || !clean(ff, QTextFormat::FrameFormat)
                || ff.toFrameFormat().isTableFormat())
                return false;
            QTextFrame* f = c.insertFrame(ff.toFrameFormat());
            if (!f)
                return false;
            QTextCursor fc = f->firstCursorPosition();
            if (!readItems(in, fc, depth + 1))
                return false;
            c.setPosition(f->lastPosition() + 1);
            first = true;
        } else {
            return false;
        }
    }
}

// CRC-32 (IEEE) of the payload.
quint32 checksum(const QByteArray& payload)
{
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
    quint32 crc = 0xFFFFFFFFu;
    for (const char ch : payload)
        crc = table[(crc ^ quint8(ch)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

} // namespace

QByteArray encode(const QTextDocument& doc, const Properties& props)
{
    QByteArray payload;
    {
        QDataStream out(&payload, QIODevice::WriteOnly);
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
        writeItems(out, doc.rootFrame()->begin());
    }
    QByteArray block(HeaderSize, '\0');
    memcpy(block.data(), Magic, 4);
    qToBigEndian<quint16>(Version, block.data() + 4);
    qToBigEndian<quint16>(0, block.data() + 6);
    qToBigEndian<quint32>(quint32(payload.size()), block.data() + 8);
    qToBigEndian<quint32>(checksum(payload), block.data() + 12);
    block.append(payload);
    return block;
}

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
    if (header.size() < HeaderSize)
        return header.size() >= 4 && memcmp(header.constData(), Magic, 4) == 0
                   ? Status::Truncated : Status::NotOurs;
    if (memcmp(header.constData(), Magic, 4) != 0)
        return Status::NotOurs;
    const quint16 v = qFromBigEndian<quint16>(header.constData() + 4);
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
Status decodeChecked(const QByteArray& block, QTextDocument& doc, Properties& props, bool lenient)
{
    quint32 len = 0, sum = 0;
    Status st = readHeader(block, &len, &sum, nullptr);
    if (st != Status::Ok)
        return st;
    if (quint64(block.size()) < quint64(HeaderSize) + len)
        return Status::Truncated;
    const QByteArray payload = block.mid(HeaderSize, len);
    const bool sumOk = checksum(payload) == sum;
    if (!sumOk && !lenient)
        return Status::Damaged;

    QDataStream in(payload);
    in.setVersion(QDataStream::Qt_6_0);
    Properties p;
    in >> p.backColor >> p.verticalOffset >> p.nextField >> p.nextObject >> p.nextTable;
    quint32 n = 0;
    in >> n;
    if (in.status() != QDataStream::Ok || n > MaxCount)
        return Status::Unreadable;
    for (quint32 i = 0; i < n; ++i) {
        qint32 key = 0;
        FieldInfo fi;
        in >> key >> fi.changeable >> fi.deleteable >> fi.type;
        p.fields.insert(key, fi);
    }
    in >> n;
    if (in.status() != QDataStream::Ok || n > MaxCount)
        return Status::Unreadable;
    for (quint32 i = 0; i < n; ++i) {
        PlacedImage pi;
        in >> pi.id >> pi.file >> pi.xTwips >> pi.yTwips >> pi.scaleX >> pi.scaleY;
        for (int k = 0; k < 4; ++k)
            in >> pi.distance[k];
        p.placed.append(pi);
    }
    QTextFormat rootFmt;
    in >> rootFmt;
    if (in.status() != QDataStream::Ok || !clean(rootFmt, QTextFormat::FrameFormat)
        || rootFmt.toFrameFormat().isTableFormat())
        return Status::Unreadable;
    doc.clear();
    const bool undo = doc.isUndoRedoEnabled();
    doc.setUndoRedoEnabled(false);
    doc.rootFrame()->setFrameFormat(rootFmt.toFrameFormat());
    QTextCursor c(&doc);
    c.beginEditBlock();   // one edit: no caret bookkeeping nor layout per insertion
    bool ok = false;
    try {
        ok = readItems(in, c, 0) && in.status() == QDataStream::Ok;
    } catch (const std::exception&) {
        ok = false;
    }
    c.endEditBlock();
    doc.setUndoRedoEnabled(undo);
    if (!ok)
        return Status::Unreadable;
    props = p;
    return Status::Ok;
}
} // namespace

Status decode(const QByteArray& block, QTextDocument& doc, Properties& props, bool lenient)
{
    // a damaged payload read on the second attempt may claim absurd sizes
    try {
        return decodeChecked(block, doc, props, lenient);
    } catch (const std::exception&) {
        return Status::Unreadable;
    }
}

} // namespace txblock
