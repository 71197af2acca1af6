// TXTextControl, import: a text or RTF file inserted at the caret with its formatting,
// refused whole when the content block could not hold the result.

#include "platform/richtext/TXTextControl_p.h"

#include "platform/Cp1252.h"
#include "platform/RegularFile.h"
#include "platform/richtext/TXContentBlock.h"
#include "platform/richtext/TXRtf.h"

#include <QStringDecoder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLength>
#include <QTextTable>
#include <algorithm>

using namespace txctl;

void TXTextControl::InsertFile(const QString& path, bool rtf)
{
    QByteArray bytes;
    // The whole file is read into memory, and a read failure raises ErrFileIO.
    if (!regularfile::readAll(path, &bytes))
        raiseError(ErrFileIO, QStringLiteral("Impossible d'ouvrir le fichier ") + path);
    InsertContent(bytes, rtf);
}

void TXTextControl::InsertContent(const QByteArray& bytes, bool rtf)
{
    QString text;
    if (rtf) {
        insertRtf(bytes);
        return;
    } else {
        // The bytes are tried as UTF-8 first; on any invalid sequence, all of them are decoded as
        // cp1252 instead.
        QStringDecoder utf8(QStringDecoder::Utf8);
        text = utf8(bytes);
        if (utf8.hasError())
            text = cp1252::decode(bytes);
    }
    // CRLF is replaced before lone CR; otherwise each CRLF would become two line breaks with an
    // empty paragraph between them.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // one run per line, refused before anything is inserted when a content
    // block could not hold the result
    txblock::Insertion lines;
    // Adds one entry per line: its characters, plus 1 run when the line has text or 0 when it is
    // empty. "ab\n\ncd" gives {2,1}, {0,0}, {2,1}, and a trailing newline adds a last {0,0}.
    for (qsizetype from = 0;;) {
        const qsizetype nl = text.indexOf(QLatin1Char('\n'), from);
        const qint64 chars = (nl < 0 ? text.size() : nl) - from;
        lines.flow.append({chars, chars > 0 ? 1u : 0u});
        if (nl < 0)
            break;
        from = nl + 1;
    }
    // The check takes in the selection that the insertion replaces. A non-empty result names what
    // would pass the content block's bounds.
    const QString beyond = txblock::exceedsBounds(*doc(), caret().selectionStart(), caret().selectionEnd(), lines);
    if (!beyond.isEmpty())
        raiseError(ErrTooLarge, QStringLiteral("Texte trop volumineux pour être enregistré : ") + beyond);
    QTextCharFormat fmt = caret().charFormat();
    // Field and object marks are dropped, so the imported text joins no field and carries no
    // picture number.
    fmt.clearProperty(PropField);
    fmt.clearProperty(PropObject);
    // insertText replaces the selection and turns each '\n' into a new paragraph.
    caret().insertText(text, fmt);
    emit Change(m_index);
}

void TXTextControl::insertRtf(const QByteArray& bytes)
{
    QTextCharFormat base = caret().charFormat();
    base.clearProperty(PropField);
    base.clearProperty(PropObject);
    // The same stripped format is used below for a new paragraph that has no runs.
    const QList<txrtf::Item> items = txrtf::read(bytes, base);
    // refused before anything is inserted when a content block could not
    // hold the result (tables are cut to 1000 rows and 63 columns below)
    txblock::Insertion ins;
    auto size = [](const txrtf::Paragraph& p) {
        txblock::Insertion::Paragraph s;
        for (const txrtf::Run& r : p.runs)
            s.chars += r.text.size();
        s.runs = quint32(p.runs.size());
        return s;
    };
    for (const txrtf::Item& it : items) {
        if (!it.isTable) {
            ins.flow.append(size(it.paragraph));
            continue;
        }
        // Tables are measured the way the insertion below builds them: the widest row capped at 63
        // columns, rows capped at 1000, and empty tables skipped. Cells past the cap or missing
        // from a short row add nothing, and each table adds a flow marker, a grid, and its cells'
        // paragraphs in row order.
        int columns = 0;
        for (const txrtf::Row& r : it.rows)
            columns = std::min(63, std::max<int>(columns, int(r.cells.size())));
        const int rows = std::min<int>(int(it.rows.size()), 1000);
        if (rows == 0 || columns == 0)
            continue;
        ins.flow.append({0, 0, true});
        ins.grids.append({rows, columns});
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < columns && c < it.rows[r].cells.size(); ++c)
                for (const txrtf::Paragraph& p : it.rows[r].cells[c])
                    ins.cells.append(size(p));
    }
    const QString beyond = txblock::exceedsBounds(*doc(), caret().selectionStart(), caret().selectionEnd(), ins);
    if (!beyond.isEmpty())
        raiseError(ErrTooLarge, QStringLiteral("Texte trop volumineux pour être enregistré : ") + beyond);
    auto formatBloc = [](const txrtf::Paragraph& p, QTextBlockFormat bf) {
        // Alignment codes 0 to 3 give left, right, centre and justify, and other values clamp to
        // the nearer end. Twips become layout units; negative values become 0, except the
        // first-line indent, which may stay negative.
        static const Qt::Alignment al[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter, Qt::AlignJustify};
        bf.setAlignment(al[std::clamp(p.alignment, 0, 3)]);
        bf.setLeftMargin(std::max(0, p.leftIndent) / Unit);
        bf.setRightMargin(std::max(0, p.rightIndent) / Unit);
        bf.setTextIndent(p.firstIndent / Unit);
        bf.setTopMargin(std::max(0, p.spaceBefore) / Unit);
        bf.setBottomMargin(std::max(0, p.spaceAfter) / Unit);
        static const QTextOption::TabType kinds[] = {QTextOption::LeftTab, QTextOption::RightTab,
                                                     QTextOption::CenterTab, QTextOption::DelimiterTab};
        QList<QTextOption::Tab> tabs;
        // Only tab stops at positive positions are kept, at most MaxTabStops of them. Kinds 1 to 4
        // give left, right, centre and delimiter tabs, and kind 4 aligns on a comma.
        for (const auto& [pos, kind] : p.tabs)
            if (pos > 0 && tabs.size() < txrtf::MaxTabStops)
                tabs.append(QTextOption::Tab(pos / Unit, kinds[std::clamp(kind, 1, 4) - 1],
                                             kind == 4 ? QLatin1Char(',') : QChar()));
        bf.setTabPositions(tabs);
        return bf;
    };
    // A new paragraph gets the paragraph's block format and its first run's format. The first
    // paragraph goes into the caret's own paragraph, whose block format changes only when it is
    // empty, so a paragraph that already holds text keeps its layout.
    auto paragraphe = [&](QTextCursor& c, const txrtf::Paragraph& p, bool nouveau) {
        if (nouveau)
            c.insertBlock(formatBloc(p, c.blockFormat()), p.runs.isEmpty() ? base : p.runs.first().format);
        else if (c.block().length() <= 1)
            c.setBlockFormat(formatBloc(p, c.blockFormat()));
        for (const txrtf::Run& r : p.runs)
            c.insertText(r.text, r.format);
    };
    // The undo count is taken beforehand so that noteUndo can tell which steps the import made.
    // The edit block makes removing the selection and the whole insertion one step.
    const int before = doc()->availableUndoSteps();
    caret().beginEditBlock();
    if (caret().hasSelection())
        caret().removeSelectedText();
    bool premier = true;
    for (const txrtf::Item& it : items) {
        if (!it.isTable) {
            paragraphe(caret(), it.paragraph, !premier);
            premier = false;
            continue;
        }
        int colonnes = 0;
        for (const txrtf::Row& r : it.rows)
            colonnes = std::max<int>(colonnes, int(r.cells.size()));
        const int lignes = std::min<int>(int(it.rows.size()), 1000);
        colonnes = std::min(colonnes, 63);
        if (lignes == 0 || colonnes == 0)
            continue;
        QTextTableFormat tf;
        tf.setBorder(0);
        tf.setCellSpacing(0);
        tf.setCellPadding(2);
        tf.setProperty(PropTableId, d->nextTable++);
        // Column widths come from the first row's cell right edges in twips: each column runs from
        // the previous edge (0 for the first) to its own. Edges 1440 and 4320 give 1440 / Unit and
        // 2880 / Unit; a column with no edge, or one not past the previous edge, gets an equal
        // share of avail.
        const QList<int>& bords = it.rows.first().cellRight;
        // avail is the text width less the margins on both sides and one more unit, and never
        // below 10 units.
        const double avail = std::max(10.0, doc()->textWidth() - 2 * DocMargin - 1);
        QList<QTextLength> largeurs;
        for (int c = 0; c < colonnes; ++c) {
            const int g = c == 0 ? 0 : (c - 1 < bords.size() ? bords[c - 1] : 0);
            const int dr = c < bords.size() ? bords[c] : 0;
            const double w = dr > g ? (dr - g) / Unit : avail / colonnes;
            largeurs.append(QTextLength(QTextLength::FixedLength, w));
        }
        tf.setColumnWidthConstraints(largeurs);
        // When the caret's paragraph already holds text, a new paragraph is opened first.
        if (!premier && caret().block().length() > 1)
            caret().insertBlock();
        QTextTable* t = caret().insertTable(lignes, colonnes, tf);
        for (int r = 0; r < lignes; ++r)
            for (int c = 0; c < colonnes && c < it.rows[r].cells.size(); ++c) {
                // A cell's first paragraph fills the cell's own empty block, and each later
                // paragraph opens a new one.
                QTextCursor cc = t->cellAt(r, c).firstCursorPosition();
                bool debut = true;
                for (const txrtf::Paragraph& p : it.rows[r].cells[c]) {
                    paragraphe(cc, p, !debut);
                    debut = false;
                }
            }
        // The caret goes to the table's last position and then one character on, past the table,
        // so the following items go after it.
        caret() = t->lastCursorPosition();
        caret().movePosition(QTextCursor::NextCharacter);
        premier = false;
    }
    caret().endEditBlock();
    // a table wider than the frame shares its width, undone with the import
    Impl::fitToFrame(*this, true);
    // The steps added since the count was taken are recorded with the UndoTyping kind.
    Impl::noteUndo(*this, before, UndoTyping);
    emit Change(m_index);
}
