// TXTextControl, tables: inserting a table, reading and writing its cells, adding and
// removing rows and columns. The interface and its units are described in TXTextControl.h.

#include "platform/richtext/TXTextControl_p.h"

#include "platform/AppError.h"
#include "platform/richtext/TXContentBlock.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <algorithm>
#include <cmath>

using namespace txctl;

// Finds a table by the id stored in its format's PropTableId property. It searches every table
// that allTables collects under the root frame, nested ones included. It returns null when no
// table carries that id, so each caller must test the result.
static QTextTable* tableById(QTextDocument* doc, int id)
{
    QList<QTextTable*> all;
    allTables(doc->rootFrame(), all);
    for (QTextTable* t : all)
        if (t->format().intProperty(PropTableId) == id)
            return t;
    return nullptr;
}

// Turns the public row and column, counted from 1, into Qt's 0-based cell. An unknown table id, or
// an index outside 1..rows or 1..columns, throws ErrNoTable instead of giving an invalid cell. For
// example, row 1, column 3 of a 2x3 table gives cellAt(0, 2), while column 4 throws.
static QTextTableCell cellOf(QTextDocument* doc, int table, int row, int col)
{
    QTextTable* t = tableById(doc, table);
    if (!t || row < 1 || col < 1 || row > t->rows() || col > t->columns())
        throw AppError(TXTextControl::ErrNoTable, QStringLiteral("Cellule de tableau inexistante"));
    return t->cellAt(row - 1, col - 1);
}

namespace txctl {

namespace {

// The right edge a table may reach: its frame's text edge, or that of the
// cell it stands in.
double roomRight(QTextDocument* doc, QAbstractTextDocumentLayout* layout, QTextTable* t)
{
    // qobject_cast gives null when the parent frame is not a table, for instance the root frame.
    // Such a table is bounded by the document's text width less its margin.
    auto* outer = qobject_cast<QTextTable*>(t->parentFrame());
    if (!outer)
        return doc->textWidth() - doc->documentMargin();
    // the cell's first paragraph stands before the table and spans the cell
    const QTextTableCell cell = outer->cellAt(t->firstPosition() - 1);
    // Falls back to the document's edge when no cell holds that position.
    if (!cell.isValid())
        return doc->textWidth() - doc->documentMargin();
    // The right edge of that first paragraph's laid-out rectangle is the cell's usable right edge.
    return layout->blockBoundingRect(cell.firstCursorPosition().block()).right();
}

} // namespace

// Reports true as soon as any table's laid-out right edge passes its room by more than half a
// layout unit. This is the same tolerance fitTables stops at, so a table fitTables has fitted is
// not reported again.
bool tablesPastFrame(QTextDocument* doc, QAbstractTextDocumentLayout* layout)
{
    QList<QTextTable*> tables;
    allTables(doc->rootFrame(), tables);
    return std::any_of(tables.begin(), tables.end(), [&](QTextTable* t) {
        return layout->frameBoundingRect(t).right() - roomRight(doc, layout, t) > 0.5;
    });
}

// Shrinks the fixed-width columns of each table that overflows its room, scaling them all by one
// factor. Percentage and variable columns are left as they are. Each round measures the overflow
// again, because Qt can keep a column as wide as its longest word. A table stops after 8 rounds,
// or sooner when it fits, has no fixed width, or can shrink no further. Returns true when any
// table's format was changed.
bool fitTables(QTextDocument* doc, QAbstractTextDocumentLayout* layout, bool join)
{
    // A column never narrower than this (layout units), whatever the frame.
    constexpr double kNarrowest = 6;
    QList<QTextTable*> tables;
    allTables(doc->rootFrame(), tables);   // a table before those in its cells
    bool changed = false;
    for (QTextTable* t : tables) {
        // Qt widens a column to its longest word: a few rounds share what is left.
        for (int round = 0; round < 8; ++round) {
            // Measured afresh each round, since the previous round's edit block has ended and the
            // layout has followed it.
            const double over = layout->frameBoundingRect(t).right() - roomRight(doc, layout, t);
            if (over <= 0.5)
                break;
            QTextTableFormat tf = t->format();
            QList<QTextLength> w = tf.columnWidthConstraints();
            double fixed = 0;
            for (const QTextLength& l : w)
                if (l.type() == QTextLength::FixedLength)
                    fixed += l.rawValue();
            // With no fixed-width column there is nothing to scale.
            if (fixed <= 0)
                break;
            // one unit of room to spare, as a new table leaves
            const double k = std::max(0.0, fixed - over - 1) / fixed;
            bool narrower = false;
            for (QTextLength& l : w) {
                if (l.type() != QTextLength::FixedLength)
                    continue;
                // A column's floor is the smaller of kNarrowest and its own width. So a 100 column
                // becomes about 89.3 with the k above, and a 5-wide column stays at 5.
                const double v = std::max(std::min(kNarrowest, l.rawValue()), l.rawValue() * k);
                if (v < l.rawValue() - 0.001) {
                    l = QTextLength(QTextLength::FixedLength, v);
                    narrower = true;
                }
            }
            // Every column already sits at its floor, so further rounds cannot help.
            if (!narrower)
                break;
            tf.setColumnWidthConstraints(w);
            // the layout follows a change once its edit block ends
            QTextCursor block(doc);
            // When join is set, the width change is merged into the previous edit block, so one
            // undo restores it together with the change that caused the overflow.
            if (join)
                block.joinPreviousEditBlock();
            else
                block.beginEditBlock();
            t->setFormat(tf);
            block.endEditBlock();
            changed = true;
        }
    }
    return changed;
}

} // namespace txctl

bool TXTextControl::Impl::fitToFrame(TXTextControl& tx, bool join)
{
    // Without a document there are no tables to fit.
    if (!tx.m_doc)
        return false;
    // The layout of a group of changes or of a user step under way follows
    // only when it ends: the fit waits for it.
    if (tx.d->batchDepth > 0 || tx.d->userStepDepth > 0) {
        // Sets fitPending and returns false without fitting while a batch or a user step is open.
        tx.d->fitPending = true;
        return false;
    }
    tx.d->fitPending = false;
    const int before = tx.m_doc->availableUndoSteps();
    // Joins only when the undo history holds a step to join to; otherwise the fit opens its own
    // edit block.
    if (!fitTables(tx.m_doc, layout(tx), join && before > 0))
        return false;
    tx.d->runEnd = -1;
    // When joining, the caller records the undo step and emits Change itself, as TableInsertColumn
    // does.
    if (!join) {
        noteUndo(tx, before, UndoFormat);
        tx.d->redoKinds.clear();
        emit tx.Change(tx.m_index);
    }
    return true;
}

// When no document has been made, one is made for fitting only if the kept content is a block that
// holds tables. Otherwise there is nothing to fit, and the result is false.
bool TXTextControl::FitTables()
{
    // Content kept unmade is made for this only when it holds a table.
    if (!m_doc && !(d->kept == Impl::Kept::Block && d->keptTables))
        return false;
    // Called so that the document exists before fitting.
    doc();
    return Impl::fitToFrame(*this, false);
}

int TXTextControl::TableInsert(int rows, int columns, int pos)
{
    // Counts below 1 insert nothing and return 0, the same value TableAtInputPos gives outside any
    // table.
    if (rows < 1 || columns < 1)
        return 0;
    rows = std::min(rows, 1000);
    // 63 columns is also the limit TableCanInsertColumn keeps.
    columns = std::min(columns, 63);
    // A negative pos inserts at the caret. Any other pos is clamped to 0..TextLength and mapped to
    // a document position.
    if (pos >= 0)
        caret().setPosition(Impl::docPos(*this, std::clamp(pos, 0, TextLength())));
    // no table deeper than a content block may hold
    if (txblock::nestingAt(*doc(), caret().selectionStart()) >= txblock::MaxNesting) {
        // Too deep a nesting beeps and returns 0.
        QApplication::beep();
        return 0;
    }
    // Ids come from a counter that only increases, so a deleted table's id is not given again by
    // this counter.
    const int id = d->nextTable++;
    QTextTableFormat tf;
    tf.setBorder(0);
    tf.setCellSpacing(0);
    tf.setCellPadding(2);
    tf.setProperty(PropTableId, id);
    // The columns share the frame's width less both margins and one unit, the unit of room
    // fitTables also leaves. For example, textWidth 600 and DocMargin 20 give 559, about 186.33
    // per column of 3. The result is never below 10.
    const double avail = std::max(10.0, doc()->textWidth() - 2 * DocMargin - 1);
    QList<QTextLength> widths;
    for (int c = 0; c < columns; ++c)
        widths.append(QTextLength(QTextLength::FixedLength, avail / columns));
    tf.setColumnWidthConstraints(widths);
    const int before = doc()->availableUndoSteps();
    // The selection's removal and the insert form one edit block, recorded as one UndoTyping step.
    caret().beginEditBlock();
    if (caret().hasSelection())
        caret().removeSelectedText();
    caret().insertTable(rows, columns, tf);
    caret().endEditBlock();
    Impl::noteUndo(*this, before, UndoTyping);
    emit Change(m_index);
    return id;
}

int TXTextControl::TableAtInputPos() const
{
    QTextTable* t = caret().currentTable();
    return t ? t->format().intProperty(PropTableId) : 0;
}

int TXTextControl::TableRowAtInputPos() const
{
    QTextTable* t = caret().currentTable();
    // Gives the caret cell's row counted from 1, or 0 outside a table; for a spanning cell this is
    // its first row.
    return t ? t->cellAt(caret()).row() + 1 : 0;
}

int TXTextControl::TableColAtInputPos() const
{
    QTextTable* t = caret().currentTable();
    return t ? t->cellAt(caret()).column() + 1 : 0;
}

int TXTextControl::TableRows(int table) const
{
    // An unknown id gives 0 here, whereas the cell accessors throw.
    QTextTable* t = tableById(doc(), table);
    return t ? t->rows() : 0;
}

int TXTextControl::TableColumns(int table) const
{
    QTextTable* t = tableById(doc(), table);
    return t ? t->columns() : 0;
}

// For CellWidth, the column's constraint is read. A fixed length is taken as it is, and a
// percentage is taken of the frame width. Otherwise, for a variable length or a column with no
// constraint, it is an even share: for example, 560 over 4 columns gives 140. The layout value is
// multiplied by Unit and rounded.
int TXTextControl::TableCellAttribute(int table, int row, int col, int attr) const
{
    const QTextTableCell cell = cellOf(doc(), table, row, col);
    QTextTable* t = tableById(doc(), table);
    const QTextTableFormat tf = t->format();
    const QTextTableCellFormat cf = cell.format().toTableCellFormat();
    // A cell uses its own padding only when its format sets that property; otherwise it uses the
    // table's cellPadding, which TableInsert sets to 2.
    auto pad = [&](int prop, double v) {
        return int(std::lround((cf.hasProperty(prop) ? v : tf.cellPadding()) * Unit));
    };
    switch (attr) {
    case CellWidth: {
        const QList<QTextLength> w = tf.columnWidthConstraints();
        const double avail = doc()->textWidth() - 2 * DocMargin;
        double units = avail / t->columns();
        if (col - 1 < w.size()) {
            const QTextLength& l = w[col - 1];
            if (l.type() == QTextLength::FixedLength)
                units = l.rawValue();
            else if (l.type() == QTextLength::PercentageLength)
                units = avail * l.rawValue() / 100.0;
        }
        return int(std::lround(units * Unit));
    }
    case CellLeftDistance: return pad(QTextFormat::TableCellLeftPadding, cf.leftPadding());
    case CellTopDistance: return pad(QTextFormat::TableCellTopPadding, cf.topPadding());
    case CellRightDistance: return pad(QTextFormat::TableCellRightPadding, cf.rightPadding());
    case CellBottomDistance: return pad(QTextFormat::TableCellBottomPadding, cf.bottomPadding());
    }
    raiseError(ErrBadValue, QStringLiteral("Attribut de cellule incorrect"));
    return 0;
}

// The value, 0..32767 in public units, is divided by Unit into layout units. A width applies to
// the whole column, while a padding applies to this cell only.
void TXTextControl::setTableCellAttribute(int table, int row, int col, int attr, int value)
{
    QTextTableCell cell = cellOf(doc(), table, row, col);
    QTextTable* t = tableById(doc(), table);
    if (value < 0 || value > 32767)
        raiseError(ErrBadValue, QStringLiteral("Valeur de cellule incorrecte"));
    const double units = value / Unit;
    if (attr == CellWidth) {
        QTextTableFormat tf = t->format();
        QList<QTextLength> w = tf.columnWidthConstraints();
        const double avail = doc()->textWidth() - 2 * DocMargin;
        // Missing constraints are filled with even shares first, so that index col - 1 exists and
        // the other columns keep a definite width.
        while (w.size() < t->columns())
            w.append(QTextLength(QTextLength::FixedLength, avail / t->columns()));
        w[col - 1] = QTextLength(QTextLength::FixedLength, units);
        tf.setColumnWidthConstraints(w);
        t->setFormat(tf);
        return;
    }
    QTextTableCellFormat cf = cell.format().toTableCellFormat();
    switch (attr) {
    case CellLeftDistance: cf.setLeftPadding(units); break;
    case CellTopDistance: cf.setTopPadding(units); break;
    case CellRightDistance: cf.setRightPadding(units); break;
    case CellBottomDistance: cf.setBottomPadding(units); break;
    default: raiseError(ErrBadValue, QStringLiteral("Attribut de cellule incorrect"));
    }
    cell.setFormat(cf);
}

int TXTextControl::TableCellStart(int table, int row, int col) const
{
    // readPos maps the cell's document position to a public position, and the +1 counts it from 1.
    return Impl::readPos(*this, cellOf(doc(), table, row, col).firstPosition()) + 1;
}

int TXTextControl::TableCellLength(int table, int row, int col) const
{
    const QTextTableCell c = cellOf(doc(), table, row, col);
    // The length is the difference of the public positions of the cell's last and first positions.
    return Impl::readPos(*this, c.lastPosition()) - Impl::readPos(*this, c.firstPosition());
}

QString TXTextControl::TableCellText(int table, int row, int col) const
{
    const QTextTableCell cell = cellOf(doc(), table, row, col);
    QTextCursor c(doc());
    c.setPosition(cell.firstPosition());
    c.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
    QString t = c.selectedText();
    // selectedText separates paragraphs with U+2029, so they are turned into '\n' here.
    t.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return withoutJoiners(t);
}

void TXTextControl::setTableCellText(int table, int row, int col, const QString& text)
{
    const QTextTableCell cell = cellOf(doc(), table, row, col);
    QTextCursor c(doc());
    c.setPosition(cell.firstPosition());
    c.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
    // The cell's whole content is replaced by the text. The text takes the selection's character
    // format, passed through plainFormat.
    const QTextCharFormat f = plainFormat(c.charFormat());
    c.insertText(text, f);
    emit Change(m_index);
}

// m_editMode 2 turns off each table edit these checks guard.
bool TXTextControl::TableCanInsertLines() const { return caret().currentTable() && m_editMode != 2; }
bool TXTextControl::TableCanInsertColumn() const
{
    QTextTable* t = caret().currentTable();
    return t && t->columns() < 63 && m_editMode != 2;
}
bool TXTextControl::TableCanDeleteLines() const { return caret().currentTable() && m_editMode != 2; }
bool TXTextControl::TableCanDeleteColumn() const
{
    QTextTable* t = caret().currentTable();
    return t && t->columns() > 1 && m_editMode != 2;
}
bool TXTextControl::TableCanChangeAttr() const { return caret().currentTable() && m_editMode != 2; }

// Position 1 inserts above the caret cell's row. Any other value inserts below the last row the
// cell spans: a cell at row 2 spanning 2 rows gives insertRows(4, count). A count below 1 does
// nothing.
void TXTextControl::TableInsertLines(int position, int count)
{
    QTextTable* t = caret().currentTable();
    if (!t)
        raiseError(ErrNoTable, QStringLiteral("Le curseur n'est pas dans un tableau"));
    if (count < 1)
        return;
    const QTextTableCell cell = t->cellAt(caret());
    const int before = doc()->availableUndoSteps();
    // one edit, undone at once (the table adds its cells one by one)
    QTextCursor block(caret());
    block.beginEditBlock();
    t->insertRows(position == 1 ? cell.row() : cell.row() + cell.rowSpan(), count);
    block.endEditBlock();
    Impl::noteUndo(*this, before, UndoTyping);
    emit Change(m_index);
}

void TXTextControl::TableInsertColumn(int position)
{
    QTextTable* t = caret().currentTable();
    if (!t)
        raiseError(ErrNoTable, QStringLiteral("Le curseur n'est pas dans un tableau"));
    const QTextTableCell cell = t->cellAt(caret());
    // Position 1 puts the new column before the caret's cell; any other value puts it after the
    // columns that cell spans.
    const int at = position == 1 ? cell.column() : cell.column() + cell.columnSpan();
    QTextTableFormat tf = t->format();
    QList<QTextLength> w = tf.columnWidthConstraints();
    const int before = doc()->availableUndoSteps();
    // one edit, undone at once (the table adds its cells one by one)
    QTextCursor block(caret());
    block.beginEditBlock();
    t->insertColumns(at, 1);
    if (!w.isEmpty()) {
        // the new column takes the width of the one it stands beside; when
        // the table then passes its frame, the columns share the room
        w.insert(std::min<qsizetype>(at, w.size()), w[std::min<qsizetype>(cell.column(), w.size() - 1)]);
        // The format is read again so that what insertColumns set in it is kept; only the widths
        // come from w.
        tf = t->format();
        tf.setColumnWidthConstraints(w);
        t->setFormat(tf);
    }
    block.endEditBlock();
    // Runs after the edit block ends so the layout shows the new column. join merges the shrink
    // into that block, so one undo removes the column and restores the widths.
    Impl::fitToFrame(*this, true);
    Impl::noteUndo(*this, before, UndoTyping);
    emit Change(m_index);
}

void TXTextControl::TableDeleteLines()
{
    QTextTable* t = caret().currentTable();
    if (!t)
        raiseError(ErrNoTable, QStringLiteral("Le curseur n'est pas dans un tableau"));
    // By default one row is deleted, the caret's. A selection of table cells replaces this with
    // its first row and row count.
    int r0 = t->cellAt(caret()).row(), n = 1;
    if (caret().hasSelection()) {
        int fr = 0, nr = 0, fc = 0, nc = 0;
        caret().selectedTableCells(&fr, &nr, &fc, &nc);
        if (nr > 0) {
            r0 = fr;
            n = nr;
        }
    }
    // one step of Annuler, which brings the rows back with the caret in
    // its cell, after the history the user had
    beginUserStep();
    caret().clearSelection();
    // Read after clearing the selection, so the column is that of the caret's own position.
    const int col = t->cellAt(caret()).column();
    // Deleting as many rows as the table has removes every row at once.
    if (n >= t->rows()) {
        t->removeRows(0, t->rows());
    } else {
        t->removeRows(r0, n);
        // The caret goes to the row now at r0, or to the last row when the deleted rows were at
        // the bottom. For example, 4 rows with r0 = 3 and n = 1 leave 3 rows and put the caret in
        // row 2.
        caret() = t->cellAt(std::min(r0, t->rows() - 1), std::max(0, col)).firstCursorPosition();
    }
    // Change is emitted only when endUserStep reports that the step changed the content.
    if (endUserStep(UndoDeletion))
        emit Change(m_index);
}

void TXTextControl::TableDeleteColumn()
{
    QTextTable* t = caret().currentTable();
    if (!t)
        raiseError(ErrNoTable, QStringLiteral("Le curseur n'est pas dans un tableau"));
    const int c = t->cellAt(caret()).column();
    QTextTableFormat tf = t->format();
    QList<QTextLength> w = tf.columnWidthConstraints();
    // one step of Annuler, as for rows
    beginUserStep();
    caret().clearSelection();
    const int row = t->cellAt(caret()).row();
    t->removeColumns(c, 1);
    if (t->columns() > 0)
        caret() = t->cellAt(std::max(0, row), std::min(c, t->columns() - 1)).firstCursorPosition();
    // The column's width entry is dropped so the list matches the remaining columns.
    if (c < w.size() && t->columns() > 0) {
        w.removeAt(c);
        tf = t->format();
        tf.setColumnWidthConstraints(w);
        t->setFormat(tf);
    }
    if (endUserStep(UndoDeletion))
        emit Change(m_index);
}
