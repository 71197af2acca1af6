/*
 * Lists the active sheets of g_Doc in a grid with one row per page number, and stores each sheet's
 * collection index as the row's key. Clicking column 1 or 2 sends the document to that sheet and
 * moves the yellow arrow, whose row is kept in m_Fleche. The up and down buttons reorder rows in
 * the grid only. fm_Renumeroter_Feuilles, called by OK and after the sheet properties dialog,
 * turns the row order into page numbers. Editing and moving are enabled only when Edition() is 0.
 */
#include "dialogs/frmListePage.h"

#include "dialogs/frmFtPage.h"
#include "document/ClaDoc.h"
#include "document/ClaPage.h"
#include "document/ColExemps.h"
#include "document/ColPages.h"
#include "services/ModApplication.h"
#include "services/ModComHFlexGrid.h"
#include "services/global.h"

#include <QTableWidget>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>


frmListePage::frmListePage()
{
    setWindowTitle(QStringLiteral("Liste des feuilles"));
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(fd_Grille_avec_fleches(this, 6600 / 15, 240, {1, 2}, Grid_Pages, UpDown_haut, UpDown_bas));
    auto* bas = new QHBoxLayout();
    btn_Page_Modifier = new QPushButton(QStringLiteral("Modifier"), this);
    btn_Page_Modifier->setAutoDefault(false);
    bas->addWidget(btn_Page_Modifier);
    bas->addStretch();
    ajouterBoutons(bas, Btn_OK, QStringLiteral("OK"), Btn_Annuler, QStringLiteral("Fermer"));
    lay->addLayout(bas);

    connect(Grid_Pages, &MSHFlexGrid::Click, this, &frmListePage::Grid_Pages_Click);
    connect(Grid_Pages, &MSHFlexGrid::DblClick, this, &frmListePage::fm_Modifier_Feuille);
    connect(btn_Page_Modifier, &QPushButton::clicked, this, &frmListePage::fm_Modifier_Feuille);
    connect(UpDown_haut, &QToolButton::clicked, this, [this] { fm_Deplacer_Feuille(-1); });
    connect(UpDown_bas, &QToolButton::clicked, this, [this] { fm_Deplacer_Feuille(+1); });
    connect(Btn_OK, &QPushButton::clicked, this, &frmListePage::Btn_OK_Click);
    connect(Btn_Annuler, &QPushButton::clicked, this, &QDialog::reject);

    fa_App_Raz_retour_dialogue();
    if (g_Doc) {
        fm_Remplir_Grille_Feuilles();
        // Edition 0 is the only case that enables the edit and move buttons; fm_Modifier_Feuille
        // checks the same value again before doing anything.
        const bool modele = g_Doc->Edition() == 0;
        btn_Page_Modifier->setEnabled(modele);
        UpDown_haut->setEnabled(modele);
        UpDown_bas->setEnabled(modele);
    }
    finaliserFenetre();
}

void frmListePage::fm_Poser_Icone_Cellule(int ligne, int colonne, const QString& image)
{
    fd_Poser_image(*Grid_Pages, ligne, colonne, image);
}

void frmListePage::fm_Remplir_Grille_Feuilles()
{
    ClaDoc* doc = g_Doc;
    const int16_t n = doc->Pages().ActivesCount();
    // The grid has 5 columns and n data rows, numbered 1 to n; the loops below treat row 0 as the
    // header row.
    fc_Grille_Initialiser(*Grid_Pages, 5, n);
    // The arrow row starts at 1 so that it points at a real row even when no listed sheet is
    // current; fm_Afficher_Ligne_Feuille moves it to the current sheet's row.
    m_Fleche = 1;
    fc_Grille_Format_colonne(*Grid_Pages, 1, 300, QString());
    fc_Grille_Format_colonne(*Grid_Pages, 2, 700, QStringLiteral("R"));
    // The column titled with the catalogue is given width 0 when Edition() is 0 and 2500
    // otherwise.
    fc_Grille_Format_colonne(*Grid_Pages, 3, doc->Edition() != 0 ? 2500 : 0, QString());
    fc_Grille_Format_colonne(*Grid_Pages, 5, 500, QStringLiteral("R"));
    fc_Grille_Ajuster_colonne(*Grid_Pages, 4);
    fc_Grille_Titre_colonne(*Grid_Pages, 1, QStringLiteral("Aff"));
    fc_Grille_Titre_colonne(*Grid_Pages, 2, QStringLiteral("Num"));
    fc_Grille_Titre_colonne(*Grid_Pages, 3, doc->Catalogue());
    fc_Grille_Titre_colonne(*Grid_Pages, 4, QStringLiteral("Nom feuille"));
    fc_Grille_Titre_colonne(*Grid_Pages, 5, QStringLiteral("Ex"));
    // Row p shows the sheet whose page number is p; GetIdxOfNum turns that number into the
    // collection index used as the row key.
    for (int16_t p = 1; p <= n; ++p)
        fm_Afficher_Ligne_Feuille(p, doc->Pages().GetIdxOfNum(p));
}

// The "Ex" column: its copies for a sheet that has some; a sheet without
// copies is printed its own number of times per header (1 unless the host
// asked for more), never 0. A continuation sheet is printed with the sheet
// it continues and shows that sheet's figure.
int frmListePage::fm_Nombre_Exemplaires(const ClaDoc& doc, int16_t index)
{
    // Example: if sheets 3 and 4 continue sheet 2, index 4 walks back to 2 and gets sheet 2's
    // count; the walk never goes below index 1.
    const ColPages& pages = doc.Pages();
    while (index > 1 && pages.Item(index)->IsFollowing())
        --index;
    const ClaPage* page = pages.Item(index);
    return page->Exemps().Count() > 0 ? int(page->Exemps().Count()) : int(page->nbCopy());
}

void frmListePage::fm_Afficher_Ligne_Feuille(int ligne, int16_t index)
{
    ClaDoc* doc = g_Doc;
    if (index == doc->CurrentPageIdx()) {
        m_Fleche = ligne;
        fm_Poser_Icone_Cellule(ligne, 1, QStringLiteral("FlecheJaune"));
    }
    // An index of 0 or less means no page has that number; the row then gets only its key and its
    // cells stay empty.
    const ClaPage* page = index > 0 ? doc->Pages().Item(index) : nullptr;
    fc_Grille_Ecrire_cle(*Grid_Pages, ligne, QString::number(index));
    if (page) {
        // The "~" prefix marks a continuation sheet, and fm_Deplacer_Feuille reads it back from
        // this column. The number shown is the row, which becomes the page number on OK.
        fc_Grille_Ecrire_texte(*Grid_Pages, ligne, 2, (page->IsFollowing() ? QStringLiteral("~") : QString()) + QString::number(ligne));
        fc_Grille_Ecrire_texte(*Grid_Pages, ligne, 3, page->Header());
        fc_Grille_Ecrire_texte(*Grid_Pages, ligne, 4, page->Title());
        fc_Grille_Ecrire_texte(*Grid_Pages, ligne, 5, QString::number(fm_Nombre_Exemplaires(*doc, index)));
    }
    fc_Grille_Alterner_couleurs(*Grid_Pages, 0xFFFFFF, fd_Cyan_clair);
}

void frmListePage::Grid_Pages_Click()
{
    const int r = Grid_Pages->Row();
    const int col = Grid_Pages->MouseCol();
    // Only clicks in the arrow or number columns react; the header row and the row that already
    // has the arrow are ignored.
    if ((col != 1 && col != 2) || r < 1 || r == m_Fleche)
        return;
    g_Doc->GoPage(int16_t(fc_Grille_Cle_ligne(*Grid_Pages, r).toInt()));
    // The old arrow is cleared while m_Fleche still holds its row.
    fc_Grille_Effacer_image(*Grid_Pages, int16_t(m_Fleche), 1);
    Grid_Pages->setRow(r);   // the clicked row stays the selected one
    m_Fleche = r;
    fm_Poser_Icone_Cellule(r, 1, QStringLiteral("FlecheJaune"));
    fc_Grille_Selectionner_ligne(*Grid_Pages);
}

void frmListePage::fm_Modifier_Feuille()
{
    if (g_Doc->Edition() != 0)
        return;
    const QString cle = fc_Grille_Cle_ligne_courante(*Grid_Pages);
    if (cle.isEmpty())
        return;
    // frmFtPage takes the sheet from g_Page_Courante; the global is cleared once the dialog,
    // scoped by the braces, has closed.
    g_Page_Courante = g_Doc->Pages().Item(cle.toInt());
    {
        frmFtPage d;
        d.afficherModal();
    }
    g_Page_Courante = nullptr;
    // The refill orders rows by page number, so renumbering first keeps the moves already made in
    // the grid.
    fm_Renumeroter_Feuilles();
    fm_Remplir_Grille_Feuilles();
}

void frmListePage::fm_Deplacer_Feuille(int sens)
{
    const int s = Grid_Pages->Row();
    const int dernier = Grid_Pages->Rows() - 1;
    const auto suite = [this](int r) { return Grid_Pages->TextMatrix(r, 2).startsWith(QLatin1Char('~')); };
    if (s < 1 || (sens < 0 && s == 1) || (sens > 0 && s == dernier))
        return;
    // A continuation sheet cannot move, and neither can a sheet followed by one; only sheets
    // outside a block move.
    if (suite(s))
        return;
    if (s < dernier && suite(s + 1))
        return;
    // When the moving row trades places with the arrow's row, m_Fleche follows the sheet it marks.
    const auto suivreFleche = [this](int de, int vers) {
        if (m_Fleche == de)
            m_Fleche = vers;
        else if (m_Fleche == vers)
            m_Fleche = de;
    };
    if (sens < 0) {
        bool continuer;
        // The loop re-reads Row() after each shift, so the selected sheet jumps over a whole
        // block. Example: A, B, ~C, ~D, E with E moved up goes to row 4, then 3, then 2, giving A,
        // E, B, ~C, ~D.
        do {
            const int r = Grid_Pages->Row();
            continuer = suite(r - 1);
            suivreFleche(r, r - 1);
            fc_Grille_Deplacer_ligne(*Grid_Pages, -1);
        } while (continuer && Grid_Pages->Row() > 1);
    } else {
        do {
            const int r = Grid_Pages->Row();
            suivreFleche(r, r + 1);
            fc_Grille_Deplacer_ligne(*Grid_Pages, +1);
        } while (Grid_Pages->Row() < Grid_Pages->Rows() - 1 && suite(Grid_Pages->Row() + 1));
    }
}

void frmListePage::fm_Renumeroter_Feuilles()
{
    ClaDoc* doc = g_Doc;
    // Row r gives page number r to the sheet in its key; rows with key 0 have no sheet and are
    // skipped.
    for (int r = 1; r < Grid_Pages->Rows(); ++r) {
        const int idx = fc_Grille_Cle_ligne(*Grid_Pages, r).toInt();
        if (idx > 0)
            doc->Pages().Item(idx)->setPageNum(int16_t(r));
    }
    doc->RefreshNumPage();
}

void frmListePage::Btn_OK_Click()
{
    fm_Renumeroter_Feuilles();
    g_Doc->NeedUpdate(true);
    // Only OK sets the return to -1; the Fermer button just rejects, and sheet moves made in the
    // grid are then not applied as page numbers.
    g_Retour_OK = -1;
    accept();
}
