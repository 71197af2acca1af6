/*
 * Builds the conditions tab: fixed-size buttons above a grid where each row holds a key, a status
 * icon and a condition title. fm_Brancher supplies the ColConds and the two callbacks. While
 * x_Conds is null the grid is filled with no condition rows, and Modifier, Première and Supprimer
 * return at once. Editing hands the condition to the owner's editor through g_Cond_Courante and
 * g_Grille_Conds, then reads g_Retour_OK. After every change the whole grid is rebuilt rather than
 * patched.
 */
#include "dialogs/GrilleConditions.h"

#include "dialogs/DlgCommun.h"
#include "platform/MSHFlexGrid.h"
#include "platform/MsgBox.h"
#include "rules/ClaCond.h"
#include "rules/ColConds.h"
#include "services/ModApplication.h"
#include "services/ModComHFlexGrid.h"
#include "services/ModComOutils1.h"
#include "services/global.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QTableWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>


GrilleConditions::GrilleConditions(int largeur, int hauteur, QWidget* parent)
    : QWidget(parent), m_largeur(largeur)
{
    auto* lay = new QVBoxLayout(this);
    auto* boutons = new QHBoxLayout();
    // Sizes are twips divided by 15 into pixels. autoDefault is off so the buttons do not become
    // the dialog's default.
    auto bouton = [&](const QString& texte, const QString& tip) {
        auto* b = new QPushButton(texte, this);
        b->setToolTip(tip);
        b->setFixedSize(1200 / 15, 350 / 15);
        b->setAutoDefault(false);
        boutons->addWidget(b);
        return b;
    };
    btn_cond_Ajouter = bouton(QStringLiteral("Ajouter"), QStringLiteral("Créer une nouvelle condition"));
    btn_cond_Modifier = bouton(QStringLiteral("Modifier"), QStringLiteral("Modifier la condition"));
    btn_cond_FirstKey = bouton(QStringLiteral("Première"), QStringLiteral("Débuter par cette condition"));
    btn_cond_Supprimer = bouton(QStringLiteral("Supprimer"), QStringLiteral("Supprimer la condition"));
    boutons->addStretch();
    lay->addLayout(boutons);
    Grid_Conds = new MSHFlexGrid(this);
    Grid_Conds->setFocusProxy(Grid_Conds->view());
    // The constructor's largeur and hauteur are twips, converted at 15 per pixel.
    Grid_Conds->setFixedWidth(largeur / 15);
    Grid_Conds->setFixedHeight(hauteur / 15);
    lay->addWidget(Grid_Conds);
    lay->addStretch();

    connect(btn_cond_Ajouter, &QPushButton::clicked, this, &GrilleConditions::btn_cond_Ajouter_Click);
    connect(btn_cond_Modifier, &QPushButton::clicked, this, &GrilleConditions::btn_cond_Modifier_Click);
    connect(btn_cond_FirstKey, &QPushButton::clicked, this, &GrilleConditions::btn_cond_FirstKey_Click);
    connect(btn_cond_Supprimer, &QPushButton::clicked, this, &GrilleConditions::btn_cond_Supprimer_Click);
    connect(Grid_Conds, &MSHFlexGrid::DblClick, this, &GrilleConditions::btn_cond_Modifier_Click);
    // Entrée in the grid opens the condition under the cursor, as a double
    // click does, rather than confirming the whole dialog.
    Grid_Conds->view()->installEventFilter(this);
    // After any key or mouse release the whole current row is reselected, so the selection spans
    // the row rather than one cell.
    connect(Grid_Conds, &MSHFlexGrid::KeyUp, this, [this] { fc_Grille_Selectionner_ligne(*Grid_Conds); });
    connect(Grid_Conds, &MSHFlexGrid::MouseUp, this, [this] { fc_Grille_Selectionner_ligne(*Grid_Conds); });
}

bool GrilleConditions::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == Grid_Conds->view() && e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        // Plain Return or keypad Enter opens the editor and the key press is consumed. The keypad
        // modifier is ignored, but any other modifier lets the key through.
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
            && (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            btn_cond_Modifier_Click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void GrilleConditions::fm_Poser_Icone_Condition(int ligne, const QString& icone)
{
    fd_Poser_image(*Grid_Conds, ligne, 1, icone);
}

void GrilleConditions::fm_Ajouter_Ligne_Condition(int& ligne, const QString& cle)
{
    // ligne is advanced before writing, so callers pass the last filled row (0 before the first).
    ++ligne;
    const ClaCond* c = x_Conds->Item(cle);
    fc_Grille_Ecrire_cle(*Grid_Conds, ligne, cle);
    fc_Grille_Ecrire_texte(*Grid_Conds, ligne, 1, QString());
    fc_Grille_Ecrire_texte(*Grid_Conds, ligne, 2, c->Title());
    // The icon shows the chain state: Un for the first key, CocheVert when Get1KeyRef gives a
    // non-empty result, CroixRouge otherwise.
    if (cle == x_Conds->FirstKey())
        fm_Poser_Icone_Condition(ligne, QStringLiteral("Un"));
    else if (!x_Conds->Get1KeyRef(cle).isEmpty())
        fm_Poser_Icone_Condition(ligne, QStringLiteral("CocheVert"));
    else
        fm_Poser_Icone_Condition(ligne, QStringLiteral("CroixRouge"));
}

void GrilleConditions::fm_Brancher(ColConds* conds, std::function<void(ClaCond&)> preselections,
                                   std::function<void()> ouvrirEditeur)
{
    // The grid is filled as soon as the conditions and callbacks are stored.
    x_Conds = conds;
    x_Preselections = std::move(preselections);
    x_Ouvrir_editeur = std::move(ouvrirEditeur);
    fm_Remplir_Grille_Conditions();
}

void GrilleConditions::fm_Remplir_Grille_Conditions()
{
    const int n = x_Conds ? x_Conds->Count() : 0;
    fc_Grille_Initialiser(*Grid_Conds, 2, n);
    // Column 1 is 500 twips for the icon; column 2 takes the rest of the grid's width.
    fc_Grille_Format_colonne(*Grid_Conds, 1, 500, QString());
    fc_Grille_Ajuster_colonne(*Grid_Conds, 2);
    fc_Grille_Titre_colonne(*Grid_Conds, 1, QString());
    fc_Grille_Titre_colonne(*Grid_Conds, 2, QStringLiteral("Condition/Actions"));
    if (n == 0)
        return;
    int ligne = 0;
    const QString first = x_Conds->FirstKey();
    // The first key always goes to row 1, and the other conditions follow in the collection's
    // order.
    fm_Ajouter_Ligne_Condition(ligne, first);
    for (const auto& c : *x_Conds)
        if (c->Key() != first)
            fm_Ajouter_Ligne_Condition(ligne, c->Key());
    // More than 3 rows means two or more rows after row 1 to sort. Row 1, the first condition,
    // stays where it is.
    if (Grid_Conds->Rows() > 3) {
        struct Ligne { QString cle; QPixmap icone; QString titre; };
        std::vector<Ligne> lignes;
        // Rows are copied out with their icon pixmaps, sorted by title and written back, so each
        // key, icon and title stay together. stable_sort keeps equal titles in collection order.
        for (int r = 2; r < Grid_Conds->Rows(); ++r)
            lignes.push_back({Grid_Conds->TextMatrix(r, 0), Grid_Conds->CellPictureAt(r, 1),
                              Grid_Conds->TextMatrix(r, 2)});
        // In the order of the program's lists, as the variable chooser sorts
        // its own.
        std::stable_sort(lignes.begin(), lignes.end(), [](const Ligne& a, const Ligne& b) {
            return fc_Comparer_libelles(a.titre, b.titre) < 0;
        });
        int r = 2;
        for (const Ligne& l : lignes) {
            Grid_Conds->setTextMatrix(r, 0, l.cle);
            fd_Poser_image(*Grid_Conds, r, 1, l.icone);
            Grid_Conds->setTextMatrix(r, 2, l.titre);
            ++r;
        }
    }
}

void GrilleConditions::fm_Disponibilite(bool disponible)
{
    for (QPushButton* b : {btn_cond_Ajouter, btn_cond_Modifier, btn_cond_FirstKey, btn_cond_Supprimer})
        b->setEnabled(disponible);
    Grid_Conds->setEnabled(disponible);
    // A greyed grid takes BackColorBkg as its background.
    Grid_Conds->setBackColor(disponible ? 0xFFFFFF : Grid_Conds->BackColorBkg());
}

void GrilleConditions::fm_Apres_editeur(int ligne)
{
    // Shared tail of Ajouter and Modifier: it returns the cursor to the row the user started on,
    // then clears the hand-over globals. Modifier nulls g_Cond_Courante first so the collection's
    // own condition is not deleted.
    Grid_Conds->setFocus();
    Grid_Conds->setRow(ligne);
    fc_Grille_Selectionner_ligne(*Grid_Conds);
    delete g_Cond_Courante;   // only a new condition is owned here; see callers
    g_Cond_Courante = nullptr;
    g_Grille_Conds = nullptr;
    fa_App_Raz_retour_dialogue();
}

void GrilleConditions::btn_cond_Ajouter_Click()
{
    const int ligne = Grid_Conds->Row();
    // The new condition stays in a unique_ptr while the editor runs. On a non-zero g_Retour_OK it
    // goes to x_Conds->Clone and the grid is rebuilt. It is then released to g_Cond_Courante,
    // whether confirmed or not, so fm_Apres_editeur deletes it.
    auto nouvelle = std::make_unique<ClaCond>();
    g_Cond_Courante = nouvelle.get();
    g_Grille_Conds = Grid_Conds;
    if (x_Preselections)
        x_Preselections(*nouvelle);
    if (x_Ouvrir_editeur)
        x_Ouvrir_editeur();
    if (g_Retour_OK != 0 && x_Conds) {
        x_Conds->Clone(nouvelle.get(), QString());
        fm_Remplir_Grille_Conditions();
    }
    g_Cond_Courante = nouvelle.release();
    fm_Apres_editeur(ligne);
}

void GrilleConditions::btn_cond_Modifier_Click()
{
    const int ligne = Grid_Conds->Row();
    const QString cle = fc_Grille_Cle_ligne_courante(*Grid_Conds);
    if (cle.isEmpty() || !x_Conds)
        return;
    g_Grille_Conds = Grid_Conds;
    // The editor works on the collection's own condition for the current row; the grid is rebuilt
    // only when it reports OK.
    g_Cond_Courante = x_Conds->Item(cle);
    if (x_Ouvrir_editeur)
        x_Ouvrir_editeur();
    if (g_Retour_OK != 0)
        fm_Remplir_Grille_Conditions();
    g_Cond_Courante = nullptr;   // the working copy's own: not released here
    fm_Apres_editeur(ligne);
}

void GrilleConditions::btn_cond_Supprimer_Click()
{
    const QString cle = fc_Grille_Cle_ligne_courante(*Grid_Conds);
    if (cle.isEmpty() || !x_Conds)
        return;
    // The confirmation text includes the row's title. After removal the cursor goes to row 1,
    // since the deleted row's position may no longer exist.
    const int rep = msgbox::show(QStringLiteral("Supprimer la condition ")
                                     + fc_Grille_Texte_ligne_courante(*Grid_Conds, 2) + QStringLiteral(" ?"),
                                 msgbox::Question | msgbox::YesNo);
    if (rep != msgbox::Yes)
        return;
    x_Conds->Remove(cle);
    fm_Remplir_Grille_Conditions();
    Grid_Conds->setFocus();
    Grid_Conds->setRow(1);
    fc_Grille_Selectionner_ligne(*Grid_Conds);
}

void GrilleConditions::btn_cond_FirstKey_Click()
{
    const int ligne = Grid_Conds->Row();
    const QString cle = fc_Grille_Cle_ligne_courante(*Grid_Conds);
    if (cle.isEmpty() || !x_Conds)
        return;
    // After the rebuild the chosen condition sits in row 1, but the cursor goes back to the old
    // row number.
    x_Conds->setFirstKey(cle);
    fm_Remplir_Grille_Conditions();
    Grid_Conds->setFocus();
    Grid_Conds->setRow(ligne);
    fc_Grille_Selectionner_ligne(*Grid_Conds);
}
