#pragma once
// The list grid of the dialogs: a widget around a QTableWidget that speaks in
// the grid's own coordinates. Row 0 holds the column titles (shown as the
// view's header), rows 1 to Rows() - 1 the data rows; column 0 is an ordinary
// column that a width of 0 hides (the dialogs keep each row's key there).
//
// The grid keeps a current cell (Row, Col) and a selection end (RowSel,
// ColSel): the selection is the rectangle between them. Setting Row or Col
// also moves the selection end there; setting RowSel or ColSel moves the end
// only. The cell formats (back and fore colour) apply to every cell of the
// selection. A click in the view makes the clicked row current and selects it
// whole. The arrow keys, Page Suivante / Précédente, Début / Fin and
// Ctrl+Début / Ctrl+Fin move the current cell as in any grid, a hidden
// current column (width 0) keeping its place; Tab leaves the grid.
//
// Colours are 0x00BBGGRR values; widths are twips (15 per pixel).

#include <QPixmap>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <vector>

class QTableWidget;
class QTableWidgetItem;

class MSHFlexGrid : public QWidget
{
    Q_OBJECT
public:
    // Alignment codes: horizontal (left, centre, right) x vertical (top,
    // centre, bottom), then "general" (text left, numbers right).
    enum Alignment : int {
        AlignLeftTop = 0, AlignLeftCenter = 1, AlignLeftBottom = 2,
        AlignCenterTop = 3, AlignCenterCenter = 4, AlignCenterBottom = 5,
        AlignRightTop = 6, AlignRightCenter = 7, AlignRightBottom = 8,
        AlignGeneral = 9,
    };

    explicit MSHFlexGrid(QWidget* parent = nullptr);

    // Empties every cell: texts, pictures and colours; rows, columns, widths
    // and alignments stay.
    void Clear();

    int32_t BackColor() const { return m_backColor; }
    void setBackColor(int32_t colour);
    int32_t BackColorSel() const { return m_backColorSel; }
    void setBackColorSel(int32_t colour);
    // The colour of the area where there are no cells (grey by default);
    // dialogs also use it to grey a grid's cells.
    int32_t BackColorBkg() const { return m_backColorBkg; }
    void setBackColorBkg(int32_t colour);

    // Rows and columns, titles row and key column included. Rows >= 1, Cols >= 1.
    int Rows() const { return m_rows; }
    void setRows(int rows);
    int Cols() const { return m_cols; }
    void setCols(int cols);

    int Row() const { return m_row; }
    void setRow(int row);
    int Col() const { return m_col; }
    void setCol(int col);
    int RowSel() const { return m_rowSel; }
    void setRowSel(int row);
    int ColSel() const { return m_colSel; }
    void setColSel(int col);

    // A cell's text. A row or column out of range raises AppError 381, the
    // grid's own error for a bad subscript (as every cell access below).
    QString TextMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString& text);
    // The current cell's text.
    QString Text() const { return TextMatrix(m_row, m_col); }
    void setText(const QString& text) { setTextMatrix(m_row, m_col, text); }

    // Colours of the current cell; setting applies to the whole selection.
    // -1 reads for a cell without a colour of its own.
    int32_t CellBackColor() const { return CellBackColorAt(m_row, m_col); }
    void setCellBackColor(int32_t colour);
    int32_t CellForeColor() const { return CellForeColorAt(m_row, m_col); }
    void setCellForeColor(int32_t colour);
    int32_t CellBackColorAt(int row, int col) const;
    int32_t CellForeColorAt(int row, int col) const;

    // The current cell's picture and its alignment (an Alignment code).
    QPixmap CellPicture() const { return CellPictureAt(m_row, m_col); }
    void setCellPicture(const QPixmap& picture);
    int CellPictureAlignment() const { return CellPictureAlignmentAt(m_row, m_col); }
    void setCellPictureAlignment(int alignment);
    QPixmap CellPictureAt(int row, int col) const;
    int CellPictureAlignmentAt(int row, int col) const;

    // Column width in twips (0 hides the column).
    int32_t ColWidth(int col) const;
    void setColWidth(int col, int32_t twips);
    // Alignment of a column's data cells and of its title.
    int ColAlignment(int col) const;
    void setColAlignment(int col, int alignment);
    int ColAlignmentFixed(int col) const;
    void setColAlignmentFixed(int col, int alignment);

    // The control's width in twips.
    int32_t Width() const;

    // The cell under the mouse at its last press or release (row 0 for the
    // titles, -1 outside the cells).
    int MouseRow() const { return m_mouseRow; }
    int MouseCol() const { return m_mouseCol; }

    // What a user's click or double click on a data cell does, for tests:
    // the mouse on the cell, then the same signals as the view gives.
    void cliquer(int row, int col);
    void doubleCliquer(int row, int col);

    // The view itself, for layouts and signals the dialogs need.
    QTableWidget* view() const { return m_view; }

signals:
    // The user clicked or double-clicked a data cell (Row and RowSel are
    // already on it), or the selection changed by the keyboard.
    void Click();
    void DblClick();
    void SelChange();
    // A mouse button or a key was released over the grid.
    void MouseUp();
    void KeyUp(int key);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    struct Cellule {
        QString text;
        QPixmap picture;
        int pictureAlignment = AlignLeftCenter;
        int32_t back = -1;
        int32_t fore = -1;
    };
    Cellule& cell(int row, int col);
    const Cellule& cell(int row, int col) const;
    void checkCell(int row, int col) const;
    void checkRow(int row) const;
    void checkCol(int col) const;
    void redimensionner(int rows, int cols);
    // Pushes the state of one cell, one column or everything to the view.
    void showCell(int row, int col);
    void showColumn(int col);
    void showAll();
    void showSelection();
    void applyToSelection(void (*f)(Cellule&, int32_t), int32_t value);
    void onViewClicked(int viewRow, int viewCol, bool dbl);
    void noterSouris(const QPoint& viewportPos);
    void montrerClic(int row, int col);
    // The column the view makes current for a grid column.
    int colonneVue(int col) const;

    QTableWidget* m_view = nullptr;
    int m_rows = 2;
    int m_cols = 2;
    int m_row = 1;
    int m_col = 1;
    int m_rowSel = 1;
    int m_colSel = 1;
    int32_t m_backColor = 0xFFFFFF;
    int32_t m_backColorSel = 0x800000;
    int32_t m_backColorBkg = 0x808080;
    int m_mouseRow = -1;
    int m_mouseCol = -1;
    std::vector<std::vector<Cellule>> m_cells;   // [row][col], row 0 the titles
    std::vector<int32_t> m_widths;               // twips
    std::vector<int> m_align;                    // data cells
    std::vector<int> m_alignFixed;               // titles
    bool m_syncing = false;
};
