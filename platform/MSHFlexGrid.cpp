/*
 * Keeps the whole grid state (cells, widths, alignments, current cell and selection end) in its
 * own members and mirrors it into a QTableWidget through showCell, showColumn and showSelection.
 * Grid row r is view row r - 1, and grid row 0 is the view's horizontal header. Each write to the
 * view is wrapped in m_syncing, so the view's currentCellChanged handler ignores it; only user
 * clicks and keyboard moves flow back into Row, Col and the selection. Mouse and key releases
 * caught by the event filter come back out as MouseUp and KeyUp through queued calls.
 */
#include "platform/MSHFlexGrid.h"

#include "platform/AppError.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// A fixed conversion that ignores the screen's DPI: 1500 twips is 100 pixels.
constexpr int kTwipsParPixel = 15;
// Item role telling the delegate to centre the cell's picture.
constexpr int kRoleImageCentree = Qt::UserRole + 1;

// Reads the value as 0x00BBGGRR, so 0x0000FF gives (255, 0, 0). Bits above 23 are dropped, so -1
// would give white; this is why showCell tests for a negative value before calling it.
QColor enCouleur(int32_t c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Code 7 gives h[2] | v[1], which is AlignRight | AlignVCenter. AlignGeneral (9) and any code
// outside 0 to 8 fall back to left and vertically centred.
Qt::Alignment enAlignement(int code)
{
    if (code < 0 || code > 8)
        return Qt::AlignLeft | Qt::AlignVCenter;
    static const Qt::Alignment h[3] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    static const Qt::Alignment v[3] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    return h[code / 3] | v[code % 3];
}

[[noreturn]] void horsLimites()
{
    throw AppError(381, QStringLiteral("Indice de tableau de propriétés non valide"));
}

// Draws a centred picture in place of the usual decoration on the left.
// A disabled grid shows no selection: every cell keeps its own colours.
class Delegue : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        if (!(opt.state & QStyle::State_Enabled))
            opt.state &= ~QStyle::State_Selected;
        if (!index.data(kRoleImageCentree).toBool()) {
            QStyledItemDelegate::paint(painter, opt, index);
            return;
        }
        // initStyleOption fills in the text, colours and icon from the item. The icon and the
        // decoration flag are then removed, so the style draws only the background and text, and
        // the pixmap is painted centred on top.
        initStyleOption(&opt, index);
        const QPixmap pix = index.data(Qt::DecorationRole).value<QPixmap>();
        opt.icon = QIcon();
        opt.features &= ~QStyleOptionViewItem::HasDecoration;
        const QWidget* w = opt.widget;
        // Without a widget there is no style to ask, so only the picture is drawn.
        QStyle* style = w ? w->style() : nullptr;
        if (style)
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
        if (!pix.isNull()) {
            // The size is divided by the pixmap's device pixel ratio, so centring uses logical
            // pixels. A 32x32 pixmap in a 100x20 cell lands at x + 34, y - 6.
            const QSize s = pix.deviceIndependentSize().toSize();
            const QPoint p(opt.rect.x() + (opt.rect.width() - s.width()) / 2,
                           opt.rect.y() + (opt.rect.height() - s.height()) / 2);
            painter->drawPixmap(p, pix);
        }
    }
};

} // namespace

MSHFlexGrid::MSHFlexGrid(QWidget* parent) : QWidget(parent)
{
    m_view = new QTableWidget(this);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(m_view);
    m_view->setItemDelegate(new Delegue(m_view));
    m_view->verticalHeader()->setVisible(false);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab and Shift+Tab go to the dialog's next and previous controls, as
    // in the grid control the dialogs were drawn with; the arrows move
    // between the cells.
    m_view->setTabKeyNavigation(false);
    m_view->horizontalHeader()->setHighlightSections(false);
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
    // Mouse presses and releases arrive on the viewport and keys on the view itself, hence two
    // filters.
    m_view->viewport()->installEventFilter(this);
    m_view->installEventFilter(this);
    // Builds the cells, widths and view for the 2x2 defaults of the members.
    redimensionner(2, 2);
    // Writes the members' default colours into the view's palette, which otherwise holds the
    // style's colours.
    setBackColor(m_backColor);
    setBackColorBkg(m_backColorBkg);
    setBackColorSel(m_backColorSel);

    connect(m_view, &QTableWidget::cellClicked, this, [this](int r, int c) { onViewClicked(r, c, false); });
    connect(m_view, &QTableWidget::cellDoubleClicked, this, [this](int r, int c) { onViewClicked(r, c, true); });
    // Keyboard moves land here. m_syncing filters out the grid's own changes, and -1 comes from a
    // view with no current cell.
    connect(m_view, &QTableWidget::currentCellChanged, this, [this](int r, int c, int, int) {
        if (m_syncing || r < 0 || c < 0)
            return;
        m_row = m_rowSel = r + 1;
        // a move along the column the view shows for a hidden current
        // column keeps the grid's column
        if (c != colonneVue(m_col))
            m_col = c;
        // Moving the selection end to the last column selects the whole row, as a click does.
        m_colSel = m_cols - 1;
        emit SelChange();
    });
}

// ---------------------------------------------------------------------------
// Cells
// ---------------------------------------------------------------------------

void MSHFlexGrid::checkRow(int row) const
{
    if (row < 0 || row >= m_rows)
        horsLimites();
}

void MSHFlexGrid::checkCol(int col) const
{
    if (col < 0 || col >= m_cols)
        horsLimites();
}

void MSHFlexGrid::checkCell(int row, int col) const
{
    checkRow(row);
    checkCol(col);
}

MSHFlexGrid::Cellule& MSHFlexGrid::cell(int row, int col)
{
    checkCell(row, col);
    return m_cells[size_t(row)][size_t(col)];
}

const MSHFlexGrid::Cellule& MSHFlexGrid::cell(int row, int col) const
{
    checkCell(row, col);
    return m_cells[size_t(row)][size_t(col)];
}

// Counts below 1 are raised to 1. New columns get the header's default width in twips and the
// default alignments; kept cells, widths and alignments stay as they were.
void MSHFlexGrid::redimensionner(int rows, int cols)
{
    rows = std::max(rows, 1);
    cols = std::max(cols, 1);
    m_cells.resize(size_t(rows));
    for (auto& r : m_cells)
        r.resize(size_t(cols));
    const int32_t largeur = m_view->horizontalHeader()->defaultSectionSize() * kTwipsParPixel;
    m_widths.resize(size_t(cols), largeur);
    m_align.resize(size_t(cols), AlignGeneral);
    m_alignFixed.resize(size_t(cols), AlignLeftCenter);
    m_rows = rows;
    m_cols = cols;
    // The current cell and the selection end are clamped into the new size, so with one row Row
    // drops to 0, the titles row.
    m_row = std::min(m_row, rows - 1);
    m_rowSel = std::min(m_rowSel, rows - 1);
    m_col = std::min(m_col, cols - 1);
    m_colSel = std::min(m_colSel, cols - 1);
    // Changing the view's size can move its current cell; m_syncing stops that from rewriting Row
    // and Col.
    m_syncing = true;
    m_view->setColumnCount(cols);
    // The view has one row fewer, because grid row 0 is its header.
    m_view->setRowCount(rows - 1);
    m_syncing = false;
    // Every column width, every cell and the selection are pushed again after the resize.
    for (int c = 0; c < cols; ++c)
        showColumn(c);
    showAll();
}

void MSHFlexGrid::showCell(int row, int col)
{
    // Indexes without a check: every caller passes a row and column already in range.
    const Cellule& x = m_cells[size_t(row)][size_t(col)];
    m_syncing = true;
    if (row == 0) {
        // Row 0 goes to a header item created on first use. Only its text and the title alignment
        // are shown; pictures and colours are not.
        QTableWidgetItem* h = m_view->horizontalHeaderItem(col);
        if (!h) {
            h = new QTableWidgetItem;
            m_view->setHorizontalHeaderItem(col, h);
        }
        h->setText(x.text);
        h->setTextAlignment(enAlignement(m_alignFixed[size_t(col)]));
        m_syncing = false;
        return;
    }
    QTableWidgetItem* it = m_view->item(row - 1, col);
    if (!it) {
        it = new QTableWidgetItem;
        // No editable flag is set, so cells stay read-only whatever the edit triggers are.
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_view->setItem(row - 1, col, it);
    }
    it->setText(x.text);
    it->setTextAlignment(enAlignement(m_align[size_t(col)]));
    it->setData(Qt::DecorationRole, x.picture.isNull() ? QVariant() : QVariant(x.picture));
    it->setData(kRoleImageCentree, x.pictureAlignment == AlignCenterCenter);
    // A negative colour clears the role, so the palette's colour shows through.
    it->setData(Qt::BackgroundRole, x.back < 0 ? QVariant() : QVariant(enCouleur(x.back)));
    it->setData(Qt::ForegroundRole, x.fore < 0 ? QVariant() : QVariant(enCouleur(x.fore)));
    m_syncing = false;
}

void MSHFlexGrid::showColumn(int col)
{
    // Twips are rounded to the nearest pixel: 1000 twips gives (1000 + 7) / 15 = 67 pixels. 1 to 7
    // twips still give 1 pixel, and 0 hides the column.
    const int32_t tw = m_widths[size_t(col)];
    m_view->setColumnHidden(col, tw <= 0);
    if (tw > 0)
        m_view->setColumnWidth(col, std::max(1, (tw + kTwipsParPixel / 2) / kTwipsParPixel));
}

void MSHFlexGrid::showAll()
{
    for (int r = 0; r < m_rows; ++r)
        for (int c = 0; c < m_cols; ++c)
            showCell(r, c);
    showSelection();
}

void MSHFlexGrid::showSelection()
{
    m_syncing = true;
    m_view->clearSelection();
    // If Row or RowSel is on the titles row, the view shows no selection. Otherwise the current
    // index is set without touching the selection, using the shown column for a hidden Col. Row 2,
    // RowSel 4, Col 0, ColSel 3 selects view rows 1 to 3 and columns 0 to 3.
    if (m_row >= 1 && m_rowSel >= 1) {
        const int r1 = std::min(m_row, m_rowSel) - 1;
        const int r2 = std::max(m_row, m_rowSel) - 1;
        const int c1 = std::min(m_col, m_colSel);
        const int c2 = std::max(m_col, m_colSel);
        QItemSelectionModel* sm = m_view->selectionModel();
        const QModelIndex cur = m_view->model()->index(m_row - 1, colonneVue(m_col));
        sm->setCurrentIndex(cur, QItemSelectionModel::NoUpdate);
        sm->select(QItemSelection(m_view->model()->index(r1, c1), m_view->model()->index(r2, c2)),
                   QItemSelectionModel::ClearAndSelect);
    }
    m_syncing = false;
}

void MSHFlexGrid::Clear()
{
    for (auto& r : m_cells)
        for (auto& c : r)
            c = Cellule{};
    showAll();
}

void MSHFlexGrid::setBackColor(int32_t colour)
{
    m_backColor = colour;
    QPalette p = m_view->palette();
    // Base is the colour behind the cells; Window, set by setBackColorBkg, is the area beyond
    // them.
    p.setColor(QPalette::Base, enCouleur(colour));
    m_view->setPalette(p);
}

void MSHFlexGrid::setBackColorSel(int32_t colour)
{
    m_backColorSel = colour;
    QPalette p = m_view->palette();
    // Setting both the active and inactive groups keeps the selection colour when the grid loses
    // focus.
    p.setColor(QPalette::Active, QPalette::Highlight, enCouleur(colour));
    p.setColor(QPalette::Inactive, QPalette::Highlight, enCouleur(colour));
    m_view->setPalette(p);
}

void MSHFlexGrid::setRows(int rows)
{
    // Raises 381 instead of clamping to 1 as redimensionner would.
    if (rows < 1)
        horsLimites();
    redimensionner(rows, m_cols);
}

void MSHFlexGrid::setCols(int cols)
{
    if (cols < 1)
        horsLimites();
    redimensionner(m_rows, cols);
}

void MSHFlexGrid::setRow(int row)
{
    checkRow(row);
    // Row 0 passes the check; showSelection then shows no selection in the view.
    m_row = m_rowSel = row;
    showSelection();
}

void MSHFlexGrid::setCol(int col)
{
    checkCol(col);
    m_col = m_colSel = col;
    showSelection();
}

void MSHFlexGrid::setRowSel(int row)
{
    checkRow(row);
    m_rowSel = row;
    showSelection();
}

void MSHFlexGrid::setColSel(int col)
{
    checkCol(col);
    m_colSel = col;
    showSelection();
}

QString MSHFlexGrid::TextMatrix(int row, int col) const
{
    return cell(row, col).text;
}

void MSHFlexGrid::setTextMatrix(int row, int col, const QString& text)
{
    cell(row, col).text = text;
    showCell(row, col);
}

// Takes a plain function pointer, so the setters pass lambdas without captures. A rectangle that
// touches row 0 also stores the format on title cells, but showCell shows only a title's text.
void MSHFlexGrid::applyToSelection(void (*f)(Cellule&, int32_t), int32_t value)
{
    const int r1 = std::min(m_row, m_rowSel), r2 = std::max(m_row, m_rowSel);
    const int c1 = std::min(m_col, m_colSel), c2 = std::max(m_col, m_colSel);
    for (int r = r1; r <= r2; ++r)
        for (int c = c1; c <= c2; ++c) {
            f(cell(r, c), value);
            showCell(r, c);
        }
}

void MSHFlexGrid::setCellBackColor(int32_t colour)
{
    applyToSelection([](Cellule& c, int32_t v) { c.back = v; }, colour);
}

void MSHFlexGrid::setCellForeColor(int32_t colour)
{
    applyToSelection([](Cellule& c, int32_t v) { c.fore = v; }, colour);
}

int32_t MSHFlexGrid::CellBackColorAt(int row, int col) const
{
    return cell(row, col).back;
}

int32_t MSHFlexGrid::CellForeColorAt(int row, int col) const
{
    return cell(row, col).fore;
}

void MSHFlexGrid::setCellPicture(const QPixmap& picture)
{
    // Only the current cell gets the picture, unlike the colours, which go to the whole selection.
    cell(m_row, m_col).picture = picture;
    showCell(m_row, m_col);
}

void MSHFlexGrid::setCellPictureAlignment(int alignment)
{
    cell(m_row, m_col).pictureAlignment = alignment;
    showCell(m_row, m_col);
}

QPixmap MSHFlexGrid::CellPictureAt(int row, int col) const
{
    return cell(row, col).picture;
}

int MSHFlexGrid::CellPictureAlignmentAt(int row, int col) const
{
    return cell(row, col).pictureAlignment;
}

int32_t MSHFlexGrid::ColWidth(int col) const
{
    checkCol(col);
    return m_widths[size_t(col)];
}

void MSHFlexGrid::setColWidth(int col, int32_t twips)
{
    checkCol(col);
    // A negative width is stored as 0 and hides the column. The selection is shown again because
    // hiding a column can change the column that colonneVue picks for Col.
    m_widths[size_t(col)] = std::max<int32_t>(twips, 0);
    showColumn(col);
    showSelection();
}

int MSHFlexGrid::ColAlignment(int col) const
{
    checkCol(col);
    return m_align[size_t(col)];
}

void MSHFlexGrid::setColAlignment(int col, int alignment)
{
    checkCol(col);
    m_align[size_t(col)] = alignment;
    // Starts at row 1 because row 0 uses the title alignment.
    for (int r = 1; r < m_rows; ++r)
        showCell(r, col);
}

int MSHFlexGrid::ColAlignmentFixed(int col) const
{
    checkCol(col);
    return m_alignFixed[size_t(col)];
}

void MSHFlexGrid::setColAlignmentFixed(int col, int alignment)
{
    checkCol(col);
    m_alignFixed[size_t(col)] = alignment;
    showCell(0, col);
}

void MSHFlexGrid::setBackColorBkg(int32_t colour)
{
    m_backColorBkg = colour;
    QPalette p = m_view->palette();
    p.setColor(QPalette::Window, enCouleur(colour));
    m_view->setPalette(p);
}

void MSHFlexGrid::noterSouris(const QPoint& pos)
{
    // rowAt gives -1 below the last row. View row r is grid row r + 1, while columns map one to
    // one.
    const int r = m_view->rowAt(pos.y());
    const int c = m_view->columnAt(pos.x());
    m_mouseRow = r < 0 ? -1 : r + 1;
    m_mouseCol = c;
}

bool MSHFlexGrid::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_view->viewport()) {
        if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease)
            noterSouris(static_cast<QMouseEvent*>(e)->position().toPoint());
        // Queued, so MouseUp reaches listeners only after the view has handled the release and any
        // click signal, with Row already updated.
        if (e->type() == QEvent::MouseButtonRelease)
            QMetaObject::invokeMethod(this, &MSHFlexGrid::MouseUp, Qt::QueuedConnection);
    } else if (watched == m_view && e->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // The key code is captured by value because the event is gone when the queued call runs.
        QMetaObject::invokeMethod(this, [this, key] { emit KeyUp(key); }, Qt::QueuedConnection);
    }
    // The event is never consumed, so the view still handles it.
    return QWidget::eventFilter(watched, e);
}

int MSHFlexGrid::colonneVue(int col) const
{
    // The view moves its current cell by the keyboard only from a column it
    // shows: a hidden current column (the key column, say) is shown as the
    // nearest shown one, to its right first.
    if (col < 0 || col >= m_cols || !m_view->isColumnHidden(col))
        return col;
    // If column 0 is hidden and column 1 is shown, this gives 1. If every column is hidden, the
    // column itself comes back.
    for (int c = col + 1; c < m_cols; ++c)
        if (!m_view->isColumnHidden(c))
            return c;
    for (int c = col - 1; c >= 0; --c)
        if (!m_view->isColumnHidden(c))
            return c;
    return col;
}

void MSHFlexGrid::montrerClic(int row, int col)
{
    // Makes the view look as a real click would: the current cell moves and the whole row is
    // selected. m_syncing keeps SelChange from firing.
    m_syncing = true;
    m_view->setCurrentCell(row - 1, colonneVue(col));
    m_view->selectRow(row - 1);
    m_syncing = false;
}

void MSHFlexGrid::cliquer(int row, int col)
{
    checkCell(row, col);
    m_mouseRow = row;
    m_mouseCol = col;
    // A click on the titles row only records the mouse cell and emits MouseUp; no Click follows.
    if (row >= 1) {
        montrerClic(row, col);
        // onViewClicked takes view coordinates, hence row - 1.
        onViewClicked(row - 1, col, false);
    }
    emit MouseUp();
}

void MSHFlexGrid::doubleCliquer(int row, int col)
{
    checkCell(row, col);
    m_mouseRow = row;
    m_mouseCol = col;
    if (row >= 1) {
        montrerClic(row, col);
        onViewClicked(row - 1, col, true);
    }
    emit MouseUp();
}

int32_t MSHFlexGrid::Width() const
{
    // Uses the same fixed 15 twips per pixel as the column widths.
    return width() * kTwipsParPixel;
}

void MSHFlexGrid::onViewClicked(int viewRow, int viewCol, bool dbl)
{
    // A click on no cell changes nothing and emits nothing.
    if (viewRow < 0 || viewCol < 0)
        return;
    m_row = m_rowSel = viewRow + 1;
    m_col = viewCol;
    // The selection end goes to the last column, so the clicked row is selected whole.
    m_colSel = m_cols - 1;
    if (dbl)
        emit DblClick();
    else
        emit Click();
}
