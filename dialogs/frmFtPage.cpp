/*
 * Builds the sheet-properties dialog and fills it from g_Page_Courante and g_Doc; the constructor
 * lays out the two tabs and then loads the values. The copies grid lists every copy the document
 * returns from DiffExemps, ticked when the reference page holds it. A click in column 1 adds or
 * removes the copy on this sheet. Column 4, a double click, Entrée or the buttons open frmExemp
 * through g_Exemp_Courant and read g_Retour_OK afterwards. Before each refill the grid's row order
 * and titles are written to the document, or the refill would lose them. m_Chargement and m_Garde
 * silence handlers while the code itself changes boxes.
 */
#include "dialogs/frmFtPage.h"

#include "dialogs/frmExemp.h"
#include "document/ClaDoc.h"
#include "document/ClaExemp.h"
#include "document/ClaPage.h"
#include "document/ColExemps.h"
#include "document/ColPages.h"
#include "platform/AppError.h"
#include "platform/MsgBox.h"
#include "platform/richtext/TXTextControl.h"
#include "rules/ColConds.h"
#include "services/ModApplication.h"
#include "services/ModComHFlexGrid.h"
#include "services/global.h"

#include <QTableWidget>
#include <QCheckBox>
#include <QKeyEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Entrée on the copies' grid opens the copy of the line, as a double click
// does, instead of pressing the dialog's default button.
class EntreeOuvre : public QObject
{
public:
    // The filter's parent owns it, and ouvrir runs once for each plain Entrée that it consumes.
    EntreeOuvre(QObject* parent, std::function<void()> ouvrir) : QObject(parent), m_ouvrir(std::move(ouvrir)) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        // Every event other than a key press passes on untouched, because returning false lets the
        // grid handle it.
        if (e->type() != QEvent::KeyPress)
            return false;
        auto* k = static_cast<QKeyEvent*>(e);
        // Return and keypad Enter both count. Any modifier other than the keypad flag, such as
        // Shift+Enter, lets the key through to the grid.
        if ((k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter)
            || (k->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // Returning true consumes the key, so the dialog never sees it and "Fermer", the default
        // button, is not pressed.
        k->accept();
        m_ouvrir();
        return true;
    }

private:
    std::function<void()> m_ouvrir;
};
} // namespace


frmFtPage::frmFtPage()
{
    construire();
    Form_Load();
}

void frmFtPage::construire()
{
    auto* lay = new QVBoxLayout(this);
    Onglets = new QTabWidget(this);
    lay->addWidget(Onglets);

    auto* ge = new QWidget();
    auto* gel = new QVBoxLayout(ge);
    auto* nom = new QLabel(QStringLiteral("Nom de la feuille"), ge);
    gel->addWidget(nom);
    txt_Title = new QLineEdit(ge);
    nom->setBuddy(txt_Title);
    gel->addWidget(txt_Title);
    auto* go = new QGroupBox(QStringLiteral("Orientation"), ge);
    auto* gol = new QHBoxLayout(go);
    auto* golv = new QVBoxLayout();
    rad_Portrait = new QRadioButton(QStringLiteral("Portrait"), go);
    rad_Paysage = new QRadioButton(QStringLiteral("Paysage"), go);
    golv->addWidget(rad_Portrait);
    golv->addWidget(rad_Paysage);
    gol->addLayout(golv);
    auto* zone = new QWidget(go);
    // The 56 by 56 area is the box in which fm_Maj_Apercu_Orientation centres the preview
    // rectangle; both use the same 56.
    zone->setFixedSize(56, 56);
    shape_Orientation = new QFrame(zone);
    shape_Orientation->setFrameShape(QFrame::Box);
    fd_Fond(shape_Orientation, 0xFFFFFF);
    gol->addWidget(zone);
    gol->addStretch();
    gel->addWidget(go);
    auto* gc = new QGroupBox(QStringLiteral("Feuille spéciale \"Commande système\""), ge);
    auto* gcl = new QVBoxLayout(gc);
    Chk_IsCmd = new QCheckBox(QStringLiteral("Chaque cadre de cette feuille contient une commande qui sera executée par le système"), gc);
    gcl->addWidget(Chk_IsCmd);
    gcl->addWidget(new QLabel(QStringLiteral("Cette feuille ne sera pas imprimée."), gc));
    gel->addWidget(gc);
    gel->addStretch();
    Onglets->addTab(ge, QStringLiteral("&Général"));

    auto* ex = new QWidget();
    auto* exl = new QVBoxLayout(ex);
    Chk_Following = new QCheckBox(QStringLiteral("Cette feuille est la suite de la feuille précédente"), ex);
    chk_Enclosure = new QCheckBox(QStringLiteral("Cette feuille est une pièce annexe, non dupliquée à chaque saut de page"), ex);
    exl->addWidget(Chk_Following);
    exl->addWidget(chk_Enclosure);
    auto* bl = new QHBoxLayout();
    auto bouton = [&](const QString& t, const QString& tip) {
        auto* b = new QPushButton(t, ex);
        b->setToolTip(tip);
        // Without autoDefault these buttons do not become the default when focused, so Entrée
        // keeps going to "Fermer" or to the grid's filter.
        b->setAutoDefault(false);
        bl->addWidget(b);
        return b;
    };
    btn_exemp_Ajouter = bouton(QStringLiteral("Ajouter"), QStringLiteral("Créer un nouvel exemplaire"));
    btn_exemp_Modifier = bouton(QStringLiteral("Modifier"), QStringLiteral("Modifier l'exemplaire"));
    btn_exemp_Cond = bouton(QStringLiteral("Gérer les Conditions"), QStringLiteral("Modifier l'exemplaire"));
    bl->addStretch();
    exl->addLayout(bl);
    // 7200 / 15 gives 480, the first size passed for the grid; the same helper also creates the
    // two arrow buttons.
    exl->addLayout(fd_Grille_avec_fleches(ex, 7200 / 15, 150, {1, 4}, Grid_Exemps, UpDown_haut, UpDown_bas));
    Opt_Sort[0] = new QRadioButton(QStringLiteral("Edition triée par documents, feuilles, exemplaires"), ex);
    Opt_Sort[1] = new QRadioButton(QStringLiteral("Edition triée par documents, exemplaires, feuilles"), ex);
    exl->addWidget(Opt_Sort[0]);
    exl->addWidget(Opt_Sort[1]);
    Onglets->addTab(ex, QStringLiteral("&Exemplaires et conditions"));

    auto* bas = new QHBoxLayout();
    bas->addStretch();
    btn_Fermer = new QPushButton(QStringLiteral("Fermer"), this);
    btn_Fermer->setDefault(true);
    bas->addWidget(btn_Fermer);
    lay->addLayout(bas);
    // No close box: "Fermer" is the only exit.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    connect(btn_Fermer, &QPushButton::clicked, this, &frmFtPage::btn_Fermer_Click);
    // Only Portrait is connected, but the two radios are exclusive, so a switch in either
    // direction toggles it and refreshes the preview.
    connect(rad_Portrait, &QRadioButton::toggled, this, [this] { fm_Maj_Apercu_Orientation(); });
    connect(Chk_Following, &QCheckBox::toggled, this, &frmFtPage::Chk_Following_Click);
    connect(btn_exemp_Ajouter, &QPushButton::clicked, this, [this] { fm_Ajouter_Exemplaire(QString()); });
    // The number passed is frmExemp's x_Onglet_1ere_activation: 0 for plain editing, 2 for the
    // conditions button and column 4.
    connect(btn_exemp_Modifier, &QPushButton::clicked, this, [this] { fm_Modifier_Exemplaire(0); });
    connect(btn_exemp_Cond, &QPushButton::clicked, this, [this] { fm_Modifier_Exemplaire(2); });
    connect(Grid_Exemps, &MSHFlexGrid::DblClick, this, [this] { fm_Modifier_Exemplaire(0); });
    // The filter sits on the grid's view, where the key presses arrive, so Entrée opens the
    // current line's copy as a double click does.
    Grid_Exemps->view()->installEventFilter(new EntreeOuvre(this, [this] { fm_Modifier_Exemplaire(0); }));
    connect(Grid_Exemps, &MSHFlexGrid::Click, this, &frmFtPage::Grid_Exemps_Click);
    // After a key or mouse move, the whole current line is selected again.
    connect(Grid_Exemps, &MSHFlexGrid::KeyUp, this, [this] { fc_Grille_Selectionner_ligne(*Grid_Exemps); });
    connect(Grid_Exemps, &MSHFlexGrid::MouseUp, this, [this] { fc_Grille_Selectionner_ligne(*Grid_Exemps); });
    connect(UpDown_haut, &QToolButton::clicked, this, [this] { UpDown_exemp(-1); });
    connect(UpDown_bas, &QToolButton::clicked, this, [this] { UpDown_exemp(+1); });
    for (int i = 0; i < 2; ++i)
        connect(Opt_Sort[i], &QRadioButton::toggled, this, [this, i](bool on) { if (on) Opt_Sort_Click(i); });
    focusSurChangementOnglet(Onglets, btn_Fermer);
}

void frmFtPage::Form_Load()
{
    ClaPage* page = g_Page_Courante;
    // The grid fill below can check Opt_Sort[0] under m_Garde, and Opt_Sort_Click ignores option 0
    // anyway.
    m_Chargement = true;
    // The title shows the sheet's name in brackets, or else its number, which is 0 when there is
    // no page.
    setWindowTitle(page && !page->Title().isEmpty()
                       ? QStringLiteral("Propriétés de la feuille [") + page->Title() + QStringLiteral("]")
                       : QStringLiteral("Propriétés de la feuille ") + QString::number(page ? page->PageNum() : 0));
    fa_App_Raz_retour_dialogue();
    // With no page or no document the dialog still opens, empty; btn_Fermer_Click then only calls
    // the base reject.
    if (!page || !g_Doc) {
        finaliserFenetre();
        return;
    }
    txt_Title->setText(page->Title());
    // Orientation 0 is portrait and any other value is landscape, which matches the 0 or 1 that
    // fm_Valider_Feuille writes.
    if (page->Orientation() == 0)
        rad_Portrait->setChecked(true);
    else
        rad_Paysage->setChecked(true);
    fm_Maj_Apercu_Orientation();
    Chk_IsCmd->setChecked(page->IsCmd());
    fm_Remplir_Grille_Exemplaires();
    // A stored sort other than 0 or 1 leaves both radios unchecked, and btn_Fermer_Click then
    // stores 0.
    const int tri = g_Doc->Sort();
    if (tri == 0 || tri == 1)
        Opt_Sort[tri]->setChecked(true);
    chk_Enclosure->setChecked(page->Enclosure() != 0);
    // Continuation is offered only from the second sheet on.
    Chk_Following->setEnabled(page->PageNum() > 1);
    // m_Chargement is cleared before the box is set, so for a following sheet Chk_Following_Click
    // runs here. It refuses the box if the sheet has copies; otherwise it clears the annex box and
    // writes both values to the page.
    m_Chargement = false;
    Chk_Following->setChecked(page->IsFollowing());
    // The grid is filled a second time because row colours depend on Chk_Following, which is only
    // now set.
    fm_Remplir_Grille_Exemplaires();
    fm_Maj_Suite_Feuille();
    finaliserFenetre();
}

void frmFtPage::Form_Activate()
{
    // The dialog always shows the first tab when it is activated.
    Onglets->setCurrentIndex(0);
}

// Because of this override, Escape saves the dialog's values through btn_Fermer_Click. The base
// reject runs only when there is no page or document.
void frmFtPage::reject()
{
    // Escape presses "Fermer".
    btn_Fermer_Click();
}

void frmFtPage::fm_Maj_Apercu_Orientation()
{
    const bool p = rad_Portrait->isChecked();
    // Portrait gives w = 500/15 = 33 and h = 750/15 = 50, placed at (11, 3) in the 56 box;
    // landscape swaps them and is placed at (3, 11).
    const int w = (p ? 500 : 750) / 15, h = (p ? 750 : 500) / 15;
    shape_Orientation->setGeometry((56 - w) / 2, (56 - h) / 2, w, h);
}

void frmFtPage::fm_Poser_Icone_Cellule(int ligne, int colonne, const QString& image)
{
    fd_Poser_image(*Grid_Exemps, ligne, colonne, image);
}

void frmFtPage::fm_Remplir_Grille_Exemplaires()
{
    ClaDoc* doc = g_Doc;
    // The list is rebuilt from the document on every fill, before DiffExemps is read.
    doc->SetColDiffExemps();
    ColExemps* diff = doc->DiffExemps();
    const int n = diff ? diff->Count() : 0;
    // With no copies the sort is forced to 0, both in the radio (under m_Garde) and in the
    // document, since sorting by copies needs one.
    if (n == 0) {
        m_Garde = true;
        Opt_Sort[0]->setChecked(true);
        m_Garde = false;
        doc->setSort(0);
    }
    fc_Grille_Initialiser(*Grid_Exemps, 4, n);
    fc_Grille_Format_colonne(*Grid_Exemps, 1, 400, QString());
    fc_Grille_Format_colonne(*Grid_Exemps, 3, 700, QStringLiteral("R"));
    fc_Grille_Format_colonne(*Grid_Exemps, 4, 1000, QString());
    fc_Grille_Ajuster_colonne(*Grid_Exemps, 2);
    fc_Grille_Titre_colonne(*Grid_Exemps, 1, QStringLiteral("Sél"));
    fc_Grille_Titre_colonne(*Grid_Exemps, 2, QStringLiteral("Exemplaires"));
    fc_Grille_Titre_colonne(*Grid_Exemps, 3, QStringLiteral("Copies"));
    fc_Grille_Titre_colonne(*Grid_Exemps, 4, QStringLiteral("Conditions"));
    if (n == 0)
        return;
    // Ticks come from the page that GetFirstPageFollowing returns for this sheet, or from this
    // sheet when it returns null. If that is another page, its number goes into the column title.
    ClaPage* reference = doc->Pages().GetFirstPageFollowing(g_Page_Courante);
    if (!reference)
        reference = g_Page_Courante;
    if (reference->PageNum() != g_Page_Courante->PageNum())
        fc_Grille_Titre_colonne(*Grid_Exemps, 2, QStringLiteral("Exemplaires (page ") + QString::number(reference->PageNum())
                                                    + QStringLiteral(")"));
    int i = 0;
    // Data rows start at 1, above the title row 0, which is why i is incremented before use.
    for (const auto& e : *diff)
        fm_Afficher_Ligne_Exemplaire(reference, ++i, e->Key(), e->Title());
}

void frmFtPage::fm_Afficher_Ligne_Exemplaire(ClaPage* reference, int ligne, const QString& cle, const QString& titre)
{
    fc_Grille_Ecrire_cle(*Grid_Exemps, ligne, cle);
    fc_Grille_Ecrire_texte(*Grid_Exemps, ligne, 2, titre);
    // The key is looked up in the reference page, not necessarily this sheet, so the tick and
    // count describe that page.
    const bool present = reference->Exemps().ExistKey(cle);
    if (present) {
        const ClaExemp* e = reference->Exemps().Item(cle);
        fm_Poser_Icone_Cellule(ligne, 1, QStringLiteral("Coche"));
        QString compte;
        // Without SelectCopy the column shows the plain count. With it, nbCopy 2 shows "x-2", 0
        // shows "x" and -2 shows "x+2".
        if (!e->SelectCopy())
            compte = QString::number(e->nbCopy());
        else if (e->nbCopy() > 0)
            compte = QStringLiteral("x-") + QString::number(e->nbCopy());
        else if (e->nbCopy() == 0)
            compte = QStringLiteral("x");
        else
            compte = QStringLiteral("x+") + QString::number(-e->nbCopy());
        fc_Grille_Ecrire_texte(*Grid_Exemps, ligne, 3, compte);
        if (e->Conds().Count() > 0)
            fm_Poser_Icone_Cellule(ligne, 4, QStringLiteral("CocheVert"));
    } else {
        fm_Poser_Icone_Cellule(ligne, 1, QStringLiteral("Case"));
        fc_Grille_Ecrire_texte(*Grid_Exemps, ligne, 3, QStringLiteral("0"));
    }
    // On a following sheet every row takes the grid's BackColorBkg with text colour 0. Otherwise
    // the background is 0xFFFFFF and absent copies get text colour 0x808080.
    if (Chk_Following->isChecked())
        fc_Grille_Couleurs_ligne(*Grid_Exemps, ligne, Grid_Exemps->BackColorBkg(), 0);
    else
        fc_Grille_Couleurs_ligne(*Grid_Exemps, ligne, 0xFFFFFF, present ? 0 : 0x808080);
}

void frmFtPage::fm_Enregistrer_Ordre_Exemplaires()
{
    // Each data row writes its key, its row number as the order and its column 2 title to the
    // document. This keeps moves made with the arrows and titles edited in the grid.
    for (int r = 1; r < Grid_Exemps->Rows(); ++r)
        g_Doc->UpdateExemps(fc_Grille_Cle_ligne(*Grid_Exemps, r), int16_t(r), fc_Grille_Texte(*Grid_Exemps, r, 2));
}

void frmFtPage::fm_Ajouter_Exemplaire(const QString& cle)
{
    // The current row is read before any dialog opens; it gives the order of an existing copy and
    // the line to return to.
    const int ligne = Grid_Exemps->Row();
    auto nouveau = std::make_unique<ClaExemp>();
    // A new copy takes the font of the active text control, when there is one.
    if (TXTextControl* tx = g_TX_Actif) {
        nouveau->setFontName(tx->FontName());
        nouveau->setFontSize(int16_t(tx->FontSize()));
        nouveau->setFontBold(tx->FontBold() ? 1 : 0);
        nouveau->setFontItalic(tx->FontItalic() ? 1 : 0);
        nouveau->setFontStrikeThru(tx->FontStrikeThru() ? 1 : 0);
        nouveau->setFontUnderLine(tx->FontUnderLine() ? 1 : 0);
    }
    g_Exemp_Courant = nouveau.get();
    // An empty key creates a new copy in frmExemp. A key adds an existing document copy to this
    // sheet, using the grid's row and title; setting g_Retour_OK to -1 sends that case down the
    // save path.
    if (cle.isEmpty()) {
        frmExemp d;
        d.x_Onglet_1ere_activation = 0;
        d.afficherModal();
    } else {
        nouveau->setKey(cle);
        nouveau->setOrder(int16_t(ligne));
        nouveau->setTitle(fc_Grille_Texte(*Grid_Exemps, ligne, 2));
        g_Retour_OK = -1;
    }
    if (g_Retour_OK != 0) {
        fm_Enregistrer_Ordre_Exemplaires();
        // Only a copy made in frmExemp gets SelectCopy set again on the object that Clone returns.
        if (ClaExemp* c = g_Page_Courante->Exemps().Clone(nouveau.get()); c && cle.isEmpty())
            c->setSelectCopy(nouveau->SelectCopy());
        fm_Remplir_Grille_Exemplaires();
    }
    // The line is reselected even when the dialog was cancelled.
    fm_Revenir_Ligne(ligne);
    // nouveau is freed when the method returns, so the global must not keep pointing at it.
    g_Exemp_Courant = nullptr;
    fa_App_Raz_retour_dialogue();
}

void frmFtPage::fm_Retirer_Exemplaire(const QString& cle)
{
    const int rep = msgbox::show(QStringLiteral("Supprimer l'exemplaire [") + fc_Grille_Texte_ligne_courante(*Grid_Exemps, 2)
                                     + QStringLiteral("] sur cette feuille ?"),
                                 msgbox::Question | msgbox::YesNo);
    // Only Yes removes the copy; any other answer leaves the sheet as it is.
    if (rep != msgbox::Yes)
        return;
    fm_Enregistrer_Ordre_Exemplaires();
    g_Page_Courante->Exemps().Remove(cle);
    fm_Remplir_Grille_Exemplaires();
    // After a removal the selection goes back to the first line.
    fm_Revenir_Ligne(1);
}

void frmFtPage::fm_Revenir_Ligne(int ligne)
{
    Grid_Exemps->setFocus();
    Grid_Exemps->setRow(ligne);
    fc_Grille_Selectionner_ligne(*Grid_Exemps);
}

void frmFtPage::fm_Modifier_Exemplaire(int onglet)
{
    const int ligne = Grid_Exemps->Row();
    const QString cle = fc_Grille_Cle_ligne_courante(*Grid_Exemps);
    // An empty key, for example on an empty grid, does nothing.
    if (cle.isEmpty())
        return;
    // Only copies ticked on this sheet can be edited; an unticked row gets a message instead.
    if (!g_Page_Courante->Exemps().ExistKey(cle)) {
        msgbox::show(QStringLiteral("L'exemplaire [") + fc_Grille_Texte_ligne_courante(*Grid_Exemps, 2)
                         + QStringLiteral("] n'existe pas sur cette feuille"),
                     msgbox::Exclamation | msgbox::OKOnly);
        return;
    }
    g_Exemp_Courant = g_Page_Courante->Exemps().Item(cle);
    {
        frmExemp d;
        d.x_Onglet_1ere_activation = onglet;
        d.afficherModal();
    }
    if (g_Retour_OK != 0) {
        // The new title is written into the grid first, because fm_Enregistrer_Ordre_Exemplaires
        // copies the grid's titles into the document before the refill.
        fc_Grille_Ecrire_texte(*Grid_Exemps, ligne, 2, g_Exemp_Courant->Title());
        fm_Enregistrer_Ordre_Exemplaires();
        fm_Remplir_Grille_Exemplaires();
    }
    fm_Revenir_Ligne(ligne);
    g_Exemp_Courant = nullptr;
    fa_App_Raz_retour_dialogue();
}

void frmFtPage::Grid_Exemps_Click()
{
    // The column under the mouse chooses the action: 1 toggles the copy on this sheet and 4 opens
    // the conditions tab.
    const int col = Grid_Exemps->MouseCol();
    if (col == 1) {
        // A disabled grid, as on a following sheet, ignores clicks in the tick column.
        if (!Grid_Exemps->isEnabled())
            return;
        const QString cle = fc_Grille_Cle_ligne_courante(*Grid_Exemps);
        if (cle.isEmpty())
            return;
        if (g_Page_Courante->Exemps().ExistKey(cle))
            fm_Retirer_Exemplaire(cle);
        else
            fm_Ajouter_Exemplaire(cle);
    } else if (col == 4) {
        fm_Modifier_Exemplaire(2);
    }
}

void frmFtPage::UpDown_exemp(int sens)
{
    // sens is -1 to move up and +1 to move down. Only the grid moves here; the document gets the
    // order at the next add, edit, removal or "Fermer".
    fc_Grille_Deplacer_ligne(*Grid_Exemps, sens);
}

void frmFtPage::Chk_Following_Click()
{
    if (m_Chargement)
        return;
    ClaPage* page = g_Page_Courante;
    // Continuation is refused while the sheet has copies. Clearing the box fires this handler
    // again, which then writes IsFollowing false.
    if (Chk_Following->isChecked() && page->Exemps().Count() > 0) {
        Chk_Following->setChecked(false);
        msgbox::show(QStringLiteral("Pour que cette feuille soit la suite de la page précédente,\r\nIl ne faut pas gérer d'exemplaire"),
                     msgbox::Critical | msgbox::OKOnly);
        return;
    }
    // A following sheet cannot also be an annex, so the annex box is cleared first.
    if (Chk_Following->isChecked())
        chk_Enclosure->setChecked(false);
    // Both values go to the page at once instead of waiting for "Fermer"; annex is stored as 2 or
    // 0.
    page->setIsFollowing(Chk_Following->isChecked());
    page->setEnclosure(chk_Enclosure->isChecked() ? 2 : 0);
    fm_Remplir_Grille_Exemplaires();
    fm_Maj_Suite_Feuille();
}

void frmFtPage::fm_Maj_Suite_Feuille()
{
    const bool suite = Chk_Following->isChecked();
    btn_exemp_Ajouter->setEnabled(!suite);
    btn_exemp_Modifier->setEnabled(!suite);
    UpDown_haut->setEnabled(!suite);
    UpDown_bas->setEnabled(!suite);
    Grid_Exemps->setEnabled(!suite);
    Grid_Exemps->setBackColor(suite ? Grid_Exemps->BackColorBkg() : 0xFFFFFF);
    // The annex box is offered only from the second sheet on, and never on a following sheet.
    chk_Enclosure->setEnabled(!suite && g_Page_Courante && g_Page_Courante->PageNum() > 1);
    // The conditions button stays enabled in both states.
    btn_exemp_Cond->setEnabled(true);
}

void frmFtPage::Opt_Sort_Click(int index)
{
    // Only a switch to option 1 is checked, and not while the code itself is setting the radios.
    if (m_Garde || index != 1)
        return;
    ColExemps* diff = g_Doc->DiffExemps();
    if (!diff || diff->Count() == 0) {
        // With no copies, option 0 is checked again under m_Garde; the document's sort is written
        // only at "Fermer" or by a grid fill that finds no copies.
        m_Garde = true;
        Opt_Sort[0]->setChecked(true);
        m_Garde = false;
        msgbox::show(QStringLiteral("Pour trier en priorité par exemplaires,\r\nIl faut créer au moins un exemplaire"),
                     msgbox::Critical | msgbox::OKOnly);
    }
}

bool frmFtPage::fm_Valider_Feuille()
{
    // setOrientation can throw; its text is shown as an invalid entry and "Fermer" stops, leaving
    // the dialog open.
    try {
        g_Page_Courante->setOrientation(rad_Portrait->isChecked() ? 0 : 1);
        return true;
    } catch (const std::exception& e) {
        fd_Saisie_non_valide(apperr::describe(e));
        return false;
    }
}

void frmFtPage::btn_Fermer_Click()
{
    if (!g_Page_Courante || !g_Doc) {
        QDialog::reject();
        return;
    }
    // Orientation is written first, so a refusal there leaves every other value unsaved.
    if (!fm_Valider_Feuille())
        return;
    ClaPage* page = g_Page_Courante;
    page->setTitle(txt_Title->text());
    page->setEnclosure(chk_Enclosure->isChecked() ? 2 : 0);
    page->setIsCmd(Chk_IsCmd->isChecked());
    fm_Enregistrer_Ordre_Exemplaires();
    // When neither option is checked, the sort is stored as 0.
    g_Doc->setSort(Opt_Sort[0]->isChecked() ? 0 : (Opt_Sort[1]->isChecked() ? 1 : 0));
    g_Doc->NeedUpdate(true);
    // -1 in g_Retour_OK reports that the dialog's values were saved.
    g_Retour_OK = -1;
    accept();
}
