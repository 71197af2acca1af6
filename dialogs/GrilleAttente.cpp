/*
 * Wraps QTableWidget in a flex-grid style API: colours are integers with red in the low byte,
 * widths are twips turned into pixels at 15 per pixel, and picture keys sit in a custom item role
 * that a private delegate paints. The free functions build a keyed list on top of it, with titles
 * in row 0 and a hidden key in column 0. fc_Grille_Initialiser must run first, since it sizes the
 * grid, hides column 0 and creates every item, and the other helpers read data rows from 1 onward.
 * The mouse and key overrides emit Click, MouseUp, DblClick and KeyUp after Qt has moved the
 * current cell.
 */
#include "dialogs/GrilleAttente.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace grille_attente {

namespace {
// Item data role that holds a cell's picture key; the delegate, CellPictureKey and setCellPicture
// all rely on this one value.
constexpr int RolePicture = Qt::UserRole + 1;
// Each twips value becomes pixels by integer division by this, so 1000 twips give 66 pixels and
// anything under 15 gives 0.
constexpr int TwipsParPixel = 15;

// Unpacks red from bits 0–7, green from 8–15 and blue from 16–23: 0x0000FF gives pure red and
// 0xFF0000 pure blue.
QColor enQColor(int32_t bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}
// Inverse of enQColor. Alpha is dropped, so a round trip keeps only the three 8-bit channels.
int32_t deQColor(const QColor& c)
{
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

// Draws the cell's picture centred, over its text.
class DelegueImage : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& opt, const QModelIndex& idx) const override
    {
        // The base delegate draws background, text and selection first, so the pixmap lands on top
        // of them.
        QStyledItemDelegate::paint(p, opt, idx);
        const QString key = idx.data(RolePicture).toString();
        if (key.isEmpty())
            return;
        const QPixmap pm = Iml_Grid(key);
        const QRect r = opt.rect;
        // Centres the pixmap by offsetting half the spare space with integer division: a 16×16
        // pixmap in a 100×17 cell is drawn at x+42, y+0.
        p->drawPixmap(r.x() + (r.width() - pm.width()) / 2, r.y() + (r.height() - pm.height()) / 2, pm);
    }
};
} // namespace

// Sets up a read-only grid with no headers and 17-pixel rows. Mouse tracking makes mouseMoveEvent
// fire with no button held, which the pointer-cursor logic needs.
MSHFlexGrid::MSHFlexGrid(QWidget* parent) : QTableWidget(parent)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(17);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setItemDelegate(new DelegueImage(this));
    setMouseTracking(true);
    // Goes through setBackColor so that m_backColor and the palette's Base colour start out
    // matching.
    setBackColor(0xFFFFFF);
}

void MSHFlexGrid::setRow(int r)
{
    // Out-of-range rows are ignored. With no current column the cursor goes to column 1, past the
    // hidden key column. NoUpdate moves the current cell without touching the selection, which the
    // row helpers set on their own.
    if (r >= 0 && r < rowCount())
        setCurrentCell(r, currentColumn() < 0 ? 1 : currentColumn(), QItemSelectionModel::NoUpdate);
}

// Creates and installs an empty item when the cell has none, so setters never work on null; the
// getters call item() and create nothing.
QTableWidgetItem* MSHFlexGrid::cell(int r, int c)
{
    QTableWidgetItem* it = item(r, c);
    if (!it) {
        it = new QTableWidgetItem();
        setItem(r, c, it);
    }
    return it;
}

QString MSHFlexGrid::TextMatrix(int r, int c) const
{
    const QTableWidgetItem* it = item(r, c);
    return it ? it->text() : QString();
}

void MSHFlexGrid::setTextMatrix(int r, int c, const QString& t)
{
    cell(r, c)->setText(t);
}

QString MSHFlexGrid::CellPictureKey(int r, int c) const
{
    const QTableWidgetItem* it = item(r, c);
    return it ? it->data(RolePicture).toString() : QString();
}

void MSHFlexGrid::setCellPicture(int r, int c, const QString& key)
{
    cell(r, c)->setData(RolePicture, key);
}

int32_t MSHFlexGrid::CellBackColor(int r, int c) const
{
    const QTableWidgetItem* it = item(r, c);
    // A cell whose brush was never set (NoBrush) reports the grid's m_backColor rather than black,
    // matching what the palette shows.
    return it && it->background().style() != Qt::NoBrush ? deQColor(it->background().color()) : m_backColor;
}

int32_t MSHFlexGrid::CellForeColor(int r, int c) const
{
    const QTableWidgetItem* it = item(r, c);
    // With no foreground brush the text colour is reported as 0, which enQColor turns into black.
    return it && it->foreground().style() != Qt::NoBrush ? deQColor(it->foreground().color()) : 0;
}

// Both brushes are always set together, which is why fc_Grille_Alterner_couleurs reads the current
// foreground back before recolouring.
void MSHFlexGrid::setCellColors(int r, int c, int32_t back, int32_t fore)
{
    QTableWidgetItem* it = cell(r, c);
    it->setBackground(enQColor(back));
    it->setForeground(enQColor(fore));
}

// Keeps the integer for CellBackColor's fallback and sets it as the palette's Base, which fills
// cells that have no brush of their own.
void MSHFlexGrid::setBackColor(int32_t c)
{
    m_backColor = c;
    QPalette p = palette();
    p.setColor(QPalette::Base, enQColor(c));
    setPalette(p);
}

// Keeps the exact twips for fc_Grille_Ajuster_colonne and fixes the pixel width: 4500 twips give
// 300 pixels.
void MSHFlexGrid::setWidthTwips(int w)
{
    m_widthTwips = w;
    setFixedWidth(w / TwipsParPixel);
}

int MSHFlexGrid::ColWidthTwips(int c) const
{
    // A column whose width was never set counts as 0 twips, including indices past the lazily
    // grown vector.
    return c >= 0 && c < m_colTwips.size() ? m_colTwips[c] : 0;
}

void MSHFlexGrid::setColWidthTwips(int c, int w)
{
    if (c < 0 || c >= columnCount())
        return;
    // The twips vector grows lazily and is sized to the column count the first time any column is
    // set.
    if (m_colTwips.size() < columnCount())
        m_colTwips.resize(columnCount());
    m_colTwips[c] = w;
    // A width of 0 or less hides the column instead of sizing it, which is how column 0 keeps a
    // key the user never sees. The stored twips still record the value given.
    setColumnHidden(c, w <= 0);
    if (w > 0)
        setColumnWidth(c, w / TwipsParPixel);
}

// Simulates a click: moves the current cell, records the column for MouseCol, then emits Click and
// MouseUp in the order a real press and release would.
void MSHFlexGrid::cliquer(int r, int c)
{
    setCurrentCell(r, c);
    m_mouseCol = c;
    emit Click();
    emit MouseUp();
}

void MSHFlexGrid::doubleCliquer(int r, int c)
{
    setCurrentCell(r, c);
    m_mouseCol = c;
    emit DblClick();
}

void MSHFlexGrid::mousePressEvent(QMouseEvent* e)
{
    // The column is recorded before the base class handles the press, and Click is emitted after
    // it, so handlers see the new current cell. columnAt gives -1 beyond the last column.
    m_mouseCol = columnAt(int(e->position().x()));
    QTableWidget::mousePressEvent(e);
    emit Click();
}

void MSHFlexGrid::mouseReleaseEvent(QMouseEvent* e)
{
    // The base class runs first, so the selection is final when MouseUp handlers run.
    QTableWidget::mouseReleaseEvent(e);
    emit MouseUp();
}

void MSHFlexGrid::mouseDoubleClickEvent(QMouseEvent* e)
{
    QTableWidget::mouseDoubleClickEvent(e);
    emit DblClick();
}

void MSHFlexGrid::keyReleaseEvent(QKeyEvent* e)
{
    // KeyUp fires after every key release, arrow keys included, so listeners can reselect the row
    // the keyboard reached.
    QTableWidget::keyReleaseEvent(e);
    emit KeyUp();
}

void MSHFlexGrid::mouseMoveEvent(QMouseEvent* e)
{
    QTableWidget::mouseMoveEvent(e);
    // The hand cursor shows only while the mouse is over a column listed in the dynamic property
    // colonnesPointeur. With the property set to [1], only column 1 shows it. Without the property
    // the cursor is never changed here.
    const int c = columnAt(int(e->position().x()));
    const QVariant pointeur = property("colonnesPointeur");
    if (pointeur.isValid()) {
        const QList<QVariant> cols = pointeur.toList();
        bool dessus = false;
        for (const QVariant& v : cols)
            dessus = dessus || v.toInt() == c;
        viewport()->setCursor(dessus ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
}

QPixmap Iml_Grid(const QString& key)
{
    // Each call paints a fresh transparent 16×16 pixmap, and the delegate calls this for every
    // painted cell that has a key. An unknown key returns the pixmap still fully transparent.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (key == QLatin1String("Un")) {
        p.setBrush(QColor(0, 90, 200));
        p.setPen(Qt::NoPen);
        p.drawEllipse(1, 1, 14, 14);
        p.setPen(Qt::white);
        QFont f = p.font();
        f.setPixelSize(11);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("1"));
    } else if (key == QLatin1String("CocheVert")) {
        p.setPen(QPen(QColor(0, 150, 0), 2.5));
        p.drawPolyline(QPolygonF({QPointF(2, 8), QPointF(6, 13), QPointF(14, 3)}));
    } else if (key == QLatin1String("CroixRouge")) {
        p.setPen(QPen(QColor(210, 0, 0), 2.5));
        p.drawLine(3, 3, 13, 13);
        p.drawLine(13, 3, 3, 13);
    } else if (key == QLatin1String("FlecheJaune")) {
        p.setBrush(QColor(255, 210, 0));
        p.setPen(QColor(120, 90, 0));
        p.drawPolygon(QPolygonF({QPointF(2, 5), QPointF(8, 5), QPointF(8, 1), QPointF(15, 8),
                                 QPointF(8, 15), QPointF(8, 11), QPointF(2, 11)}));
    } else if (key == QLatin1String("Case") || key == QLatin1String("Coche")) {
        p.setPen(QColor(60, 60, 60));
        p.setBrush(Qt::white);
        p.drawRect(2, 2, 12, 12);
        // Coche draws the same box as Case and adds a tick inside it.
        if (key == QLatin1String("Coche")) {
            p.setPen(QPen(Qt::black, 2));
            p.drawPolyline(QPolygonF({QPointF(4, 8), QPointF(7, 11), QPointF(12, 4)}));
        }
    }
    return pm;
}

void fc_Grille_Initialiser(MSHFlexGrid* g, int colonnes, int lignes)
{
    // Rebuilds from scratch: colonnes visible columns plus key column 0, and lignes data rows plus
    // the title row. Zero rows still give two rows, so an empty row 1 always exists;
    // fc_Grille_Nombre_lignes relies on its empty key to report 0.
    g->clear();
    g->setBackColor(0xFFFFFF);
    g->setColumnCount(colonnes + 1);
    g->setRowCount(lignes == 0 ? 2 : lignes + 1);
    // Hides the key column. Each visible column then starts at 1000 twips.
    g->setColWidthTwips(0, 0);
    for (int c = 1; c <= colonnes; ++c)
        g->setColWidthTwips(c, 1000);
    // Every item is created up front: row 0 centred, bold and with its own background; data rows
    // left-aligned and vertically centred.
    for (int r = 0; r < g->rowCount(); ++r)
        for (int c = 0; c < g->columnCount(); ++c) {
            auto* it = new QTableWidgetItem();
            it->setTextAlignment(r == 0 ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
            if (r == 0) {
                it->setBackground(QColor(0xD4, 0xD0, 0xC8));
                QFont f = it->font();
                f.setBold(true);
                it->setFont(f);
            }
            g->setItem(r, c, it);
        }
}

// Alignment "R" gives right and "C" centred; anything else, the empty string included, gives left.
// Only data rows that already have items are aligned, and the title row stays centred.
void fc_Grille_Format_colonne(MSHFlexGrid* g, int colonne, int largeur, const QString& alignement)
{
    g->setColWidthTwips(colonne, largeur);
    Qt::Alignment a = Qt::AlignLeft;
    if (alignement == QLatin1String("R"))
        a = Qt::AlignRight;
    else if (alignement == QLatin1String("C"))
        a = Qt::AlignHCenter;
    for (int r = 1; r < g->rowCount(); ++r)
        if (QTableWidgetItem* it = g->item(r, colonne))
            it->setTextAlignment(a | Qt::AlignVCenter);
}

// Gives one column the remaining width: grid width minus every other column's stored twips, minus
// 250 more, floored at 0 (which hides it). A 4500-twip grid with columns of 0 and 500 leaves 4500
// − 500 − 250 = 3750. If setWidthTwips was never called, the column ends hidden.
void fc_Grille_Ajuster_colonne(MSHFlexGrid* g, int colonne)
{
    int reste = g->WidthTwips();
    for (int c = 0; c < g->columnCount(); ++c)
        if (c != colonne)
            reste -= g->ColWidthTwips(c);
    reste -= 250;
    g->setColWidthTwips(colonne, reste < 0 ? 0 : reste);
}

void fc_Grille_Titre_colonne(MSHFlexGrid* g, int colonne, const QString& texte)
{
    g->setTextMatrix(0, colonne, texte);
}

void fc_Grille_Ecrire_cle(MSHFlexGrid* g, int ligne, const QString& cle)
{
    // Keys go in hidden column 0, where fc_Grille_Cle_ligne and fc_Grille_Chercher_cle look for
    // them.
    g->setTextMatrix(ligne, 0, cle);
}

void fc_Grille_Ecrire_texte(MSHFlexGrid* g, int ligne, int colonne, const QString& texte)
{
    g->setTextMatrix(ligne, colonne, texte);
}

void fc_Grille_Couleurs_ligne(MSHFlexGrid* g, int ligne, int32_t fond, int32_t texte)
{
    // Both colours go on every column of the row, the hidden key column included.
    for (int c = 0; c < g->columnCount(); ++c)
        g->setCellColors(ligne, c, fond, texte);
}

void fc_Grille_Alterner_couleurs(MSHFlexGrid* g, int32_t impaires, int32_t paires)
{
    // Rows are coloured by parity, keeping each cell's text colour: row 1 takes impaires and row 2
    // paires. The title row is skipped.
    for (int r = 1; r < g->rowCount(); ++r)
        for (int c = 0; c < g->columnCount(); ++c)
            g->setCellColors(r, c, (r % 2) ? impaires : paires, g->CellForeColor(r, c));
}

QString fc_Grille_Cle_ligne_courante(MSHFlexGrid* g)
{
    const int r = g->Row();
    // Row() gives 0 when there is no current row, so no selection and the title row both yield an
    // empty key.
    return r <= 0 ? QString() : g->TextMatrix(r, 0);
}

QString fc_Grille_Texte_ligne_courante(MSHFlexGrid* g, int colonne)
{
    const int r = g->Row();
    // Column 0, the key, is refused here, whereas fc_Grille_Texte accepts it.
    if (r <= 0 || colonne <= 0 || colonne >= g->columnCount())
        return QString();
    return g->TextMatrix(r, colonne);
}

QString fc_Grille_Cle_ligne(MSHFlexGrid* g, int ligne)
{
    return ligne >= 1 && ligne < g->rowCount() ? g->TextMatrix(ligne, 0) : QString();
}

QString fc_Grille_Texte(MSHFlexGrid* g, int ligne, int colonne)
{
    if (ligne < 1 || ligne >= g->rowCount() || colonne < 0 || colonne >= g->columnCount())
        return QString();
    return g->TextMatrix(ligne, colonne);
}

void fc_Grille_Selectionner_ligne(MSHFlexGrid* g)
{
    const int r = g->Row();
    g->clearSelection();
    // Selects the whole current row across all columns. With no current row, Row() is 0 and the
    // title row is selected.
    g->setRangeSelected(QTableWidgetSelectionRange(r, 0, r, g->columnCount() - 1), true);
}

void fc_Grille_Deplacer_ligne(MSHFlexGrid* g, int sens)
{
    // Swaps the current row with the row sens steps away (−1 up, +1 down), exchanging text and
    // picture keys cell by cell; colours and alignment stay put. A move that would reach the title
    // row or pass the last row does nothing.
    const int r = g->Row();
    const int autre = r + sens;
    if (r < 1 || autre < 1 || autre >= g->rowCount())
        return;
    for (int c = 0; c < g->columnCount(); ++c) {
        // Row r's values are saved before they are overwritten.
        const QString t = g->TextMatrix(r, c);
        const QString p = g->CellPictureKey(r, c);
        g->setTextMatrix(r, c, g->TextMatrix(autre, c));
        g->setCellPicture(r, c, g->CellPictureKey(autre, c));
        g->setTextMatrix(autre, c, t);
        g->setCellPicture(autre, c, p);
    }
    // The cursor follows the moved data and the row is reselected.
    g->setRow(autre);
    fc_Grille_Selectionner_ligne(g);
}

void fc_Grille_Effacer_image(MSHFlexGrid* g, int ligne, int colonne)
{
    g->setCellPicture(ligne, colonne, QString());
}

int16_t fc_Grille_Nombre_lignes(MSHFlexGrid* g)
{
    // Counts data rows. An empty grid keeps one blank data row, so a two-row grid gives 0 or 1
    // depending on whether row 1 has a key. From three rows the count is rowCount − 1, so 5 rows
    // give 4.
    if (g->rowCount() >= 3)
        return int16_t(g->rowCount() - 1);
    return g->TextMatrix(1, 0).isEmpty() ? 0 : 1;
}

int16_t fc_Grille_Chercher_cle(MSHFlexGrid* g, const QString& texte)
{
    // Returns the first data row whose key equals texte, or 0 when none does. An empty texte
    // returns 0 at once, so blank rows never match.
    if (texte.isEmpty())
        return 0;
    for (int r = 1; r < g->rowCount(); ++r)
        if (g->TextMatrix(r, 0) == texte)
            return int16_t(r);
    return 0;
}

} // namespace grille_attente
