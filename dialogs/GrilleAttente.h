#pragma once
// Stand-in for the shell's grid helpers and its grid picture list, used by
// the dialogs until the shell's own are in this branch (same names and
// arguments, kept in their own namespace so both can live side by side).
//
// The grid keeps its title row as row 0 and a hidden key in column 0.
// Widths are twips (15 twips to the pixel).

#include <QPixmap>
#include <QString>
#include <QTableWidget>
#include <cstdint>

namespace grille_attente {

class MSHFlexGrid : public QTableWidget
{
    Q_OBJECT
public:
    explicit MSHFlexGrid(QWidget* parent = nullptr);
    int Rows() const { return rowCount(); }
    int Cols() const { return columnCount(); }
    // The row where the selection ends (the current row).
    int Row() const { return currentRow() < 0 ? 0 : currentRow(); }
    void setRow(int r);
    int Col() const { return currentColumn() < 0 ? 0 : currentColumn(); }
    // Column under the mouse at the last press.
    int MouseCol() const { return m_mouseCol; }
    void setMouseCol(int c) { m_mouseCol = c; }
    QString TextMatrix(int r, int c) const;
    void setTextMatrix(int r, int c, const QString& t);
    // Name of the picture shown in a cell ("" none).
    QString CellPictureKey(int r, int c) const;
    void setCellPicture(int r, int c, const QString& key);
    int32_t CellBackColor(int r, int c) const;
    int32_t CellForeColor(int r, int c) const;
    void setCellColors(int r, int c, int32_t back, int32_t fore);
    // Colour of the grid's empty area.
    int32_t BackColorBkg() const { return m_backColorBkg; }
    // Background of the data cells and of the grid.
    void setBackColor(int32_t c);
    int32_t BackColor() const { return m_backColor; }
    // Width in twips.
    int WidthTwips() const { return m_widthTwips; }
    void setWidthTwips(int w);
    int ColWidthTwips(int c) const;
    void setColWidthTwips(int c, int w);
    // Simulated user actions (tests).
    void cliquer(int r, int c);
    void doubleCliquer(int r, int c);

signals:
    void Click();
    void DblClick();
    void KeyUp();
    void MouseUp();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    QTableWidgetItem* cell(int r, int c);
    int m_mouseCol = 0;
    int32_t m_backColorBkg = 0x808080;
    int32_t m_backColor = 0xFFFFFF;
    int m_widthTwips = 0;
    QVector<int> m_colTwips;
};

// The main window's grid pictures by key: "Un", "CocheVert", "CroixRouge",
// "FlecheJaune", "Case", "Coche".
QPixmap Iml_Grid(const QString& key);

void fc_Grille_Initialiser(MSHFlexGrid* g, int colonnes, int lignes);
void fc_Grille_Format_colonne(MSHFlexGrid* g, int colonne, int largeur, const QString& alignement);
void fc_Grille_Ajuster_colonne(MSHFlexGrid* g, int colonne);
void fc_Grille_Titre_colonne(MSHFlexGrid* g, int colonne, const QString& texte);
void fc_Grille_Ecrire_cle(MSHFlexGrid* g, int ligne, const QString& cle);
void fc_Grille_Ecrire_texte(MSHFlexGrid* g, int ligne, int colonne, const QString& texte);
void fc_Grille_Couleurs_ligne(MSHFlexGrid* g, int ligne, int32_t fond, int32_t texte);
void fc_Grille_Alterner_couleurs(MSHFlexGrid* g, int32_t impaires, int32_t paires);
QString fc_Grille_Cle_ligne_courante(MSHFlexGrid* g);
QString fc_Grille_Texte_ligne_courante(MSHFlexGrid* g, int colonne);
QString fc_Grille_Cle_ligne(MSHFlexGrid* g, int ligne);
QString fc_Grille_Texte(MSHFlexGrid* g, int ligne, int colonne);
void fc_Grille_Selectionner_ligne(MSHFlexGrid* g);
void fc_Grille_Deplacer_ligne(MSHFlexGrid* g, int sens);
void fc_Grille_Effacer_image(MSHFlexGrid* g, int ligne, int colonne);
int16_t fc_Grille_Nombre_lignes(MSHFlexGrid* g);
int16_t fc_Grille_Chercher_cle(MSHFlexGrid* g, const QString& texte);

} // namespace grille_attente
