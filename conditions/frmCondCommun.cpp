/*
 * Provides the common part of the condition editors: a modal dialog with the condition's name, its
 * "Si ..." comparison and two tabs of actions. The comparison is a first variable, an operator,
 * and then either a free text or a second variable. The "Alors" tab holds set 1 and "Sinon" set 0;
 * the derived editor builds, fills and writes their widgets through the fm_ hooks. The derived
 * constructor must call construireActions, since virtual calls made during this constructor would
 * not reach it. Afficher opens the dialog, and the first activation loads g_Cond_Courante into
 * every control. Variable choices are held in x_Exp, x_IsRow and x_Type_donnee until btn_OK_Click
 * validates them, checks the chaining of next conditions for loops and only then writes everything
 * back.
 */
#include "conditions/frmCondCommun.h"

#include "conditions/frmListeVar.h"
#include "platform/CommonDialog.h"
#include "platform/ModalDialog.h"
#include "platform/MSHFlexGrid.h"
#include "platform/MsgBox.h"
#include "platform/Yield.h"
#include "rules/ClaCat.h"
#include "rules/ClaCond.h"
#include "rules/ColConds.h"
#include "services/ModApplication.h"
#include "services/ModComHFlexGrid.h"
#include "services/ModComOutils1.h"
#include "services/global.h"
#include "shell/frmMain.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// One test driver shared by every condition editor; when set, Afficher runs it instead of the
// modal loop.
frmCondCommun::Pilote s_pilote;

// Twips to pixels at 15 per pixel, with integer division: 9420 gives 628.
constexpr int px(int twips) { return twips / 15; }

const QString kTitreCond = QStringLiteral("Condition");
const QString kSans = QStringLiteral("(sans condition suivante)");

// Colours are held as 0x00BBGGRR: 0x0000FF is red and 0xFF0000 is blue.
QColor versQColor(int32_t bgr)
{
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

int32_t versBgr(const QColor& c)
{
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

QIcon iconeCatalogue()
{
    // The catalogue button's 16×16 icon is drawn at run time.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(60, 60, 60));
    p.setBrush(QColor(235, 195, 70));
    p.drawRect(1, 4, 13, 10);
    p.drawRect(1, 2, 5, 2);
    p.setBrush(QColor(70, 120, 210));
    p.drawEllipse(7, 7, 6, 6);
    return QIcon(pm);
}

} // namespace

frmCondCommun::Pilote frmCondCommun::setPilote(Pilote p)
{
    // The previous driver is returned so a test can put it back.
    Pilote old = std::move(s_pilote);
    s_pilote = std::move(p);
    return old;
}

frmCondCommun::frmCondCommun(int largeur, int hauteur, bool decale) : QDialog(nullptr)
{
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QFont verdana(QStringLiteral("Verdana"));
    verdana.setPointSizeF(8.25);
    setFont(verdana);
    setModal(true);
    setWindowTitle(kTitreCond);
    // For example 9420 by 6555 twips gives a fixed 628 by 437 pixels.
    setFixedSize(px(largeur), px(hauteur));
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect r = s->availableGeometry();
        // Centred on the available area of the primary screen; decale moves it px(600), 40 pixels,
        // right and down.
        QPoint at((r.width() - width()) / 2, (r.height() - height()) / 2);
        if (decale)
            at += QPoint(px(600), px(600));
        move(r.topLeft() + at);
    }
    if (frmMain* m = frmMain::instance())
        setWindowIcon(m->windowIcon());
    fa_App_Raz_retour_dialogue();

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(8, 6, 8, 6);
    lay->setSpacing(5);

    auto* ligneTitre = new QHBoxLayout();
    ligneTitre->addWidget(new QLabel(QStringLiteral("Nom de la condition "), this));
    txt_Title = new QLineEdit(this);
    ligneTitre->addWidget(txt_Title, 1);
    lay->addLayout(ligneTitre);

    Frame1 = new QGroupBox(QStringLiteral("Si ..."), this);
    Frame1->setStyleSheet(QStringLiteral("QGroupBox { color: #0000FF; font-weight: bold; }"));
    auto* si = new QHBoxLayout(Frame1);
    si->setSpacing(6);
    // Builds operand i's read-only box and catalogue button. It is called only for 1 and 2, so
    // index 0 of Txt_Exp and btn_Catalogue is never created.
    auto variable = [this](int i) {
        auto* box = new QHBoxLayout();
        box->setSpacing(2);
        Txt_Exp[size_t(i)] = new QLineEdit(Frame1);
        Txt_Exp[size_t(i)]->setReadOnly(true);
        Txt_Exp[size_t(i)]->setFrame(false);
        Txt_Exp[size_t(i)]->setFocusPolicy(Qt::NoFocus);
        Txt_Exp[size_t(i)]->setStyleSheet(QStringLiteral("QLineEdit { background: #80FFFF; font-weight: normal; color: black; }"));
        btn_Catalogue[size_t(i)] = new QPushButton(iconeCatalogue(), QString(), Frame1);
        btn_Catalogue[size_t(i)]->setToolTip(QStringLiteral("Choisir une variable du catalogue"));
        btn_Catalogue[size_t(i)]->setFixedWidth(28);
        btn_Catalogue[size_t(i)]->setAutoDefault(false);
        connect(btn_Catalogue[size_t(i)], &QPushButton::clicked, this, [this, i] { btn_Catalogue_Click(i); });
        box->addWidget(Txt_Exp[size_t(i)], 1);
        box->addWidget(btn_Catalogue[size_t(i)]);
        return box;
    };
    auto* col1 = new QVBoxLayout();
    col1->addStretch();
    col1->addLayout(variable(1));
    col1->addStretch();
    si->addLayout(col1, 5);

    auto* col2 = new QVBoxLayout();
    cbo_Ope = new QComboBox(Frame1);
    QFont arialGras(QStringLiteral("Arial"));
    arialGras.setPointSizeF(9);
    arialGras.setBold(true);
    cbo_Ope->setFont(arialGras);
    col2->addWidget(cbo_Ope);
    chk_OptionOpe = new QCheckBox(QStringLiteral("Respecter la casse"), Frame1);
    chk_OptionOpe->setStyleSheet(QStringLiteral("QCheckBox { color: black; font-weight: normal; }"));
    col2->addWidget(chk_OptionOpe);
    si->addLayout(col2, 3);

    auto* col3 = new QVBoxLayout();
    auto* options = new QHBoxLayout();
    opt_Exp2[0] = new QRadioButton(QStringLiteral("Texte libre"), Frame1);
    opt_Exp2[1] = new QRadioButton(QStringLiteral("Variable"), Frame1);
    for (QRadioButton* o : opt_Exp2) {
        o->setStyleSheet(QStringLiteral("QRadioButton { color: black; font-weight: normal; }"));
        options->addWidget(o);
    }
    options->addStretch();
    auto* groupe = new QButtonGroup(this);
    groupe->addButton(opt_Exp2[0], 0);
    groupe->addButton(opt_Exp2[1], 1);
    connect(opt_Exp2[0], &QRadioButton::clicked, this, [this] { opt_Exp2_Click(0); });
    connect(opt_Exp2[1], &QRadioButton::clicked, this, [this] { opt_Exp2_Click(1); });
    col3->addLayout(options);
    txt_Exp2Libre = new QLineEdit(Frame1);
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSizeF(9);
    txt_Exp2Libre->setFont(arial);
    txt_Exp2Libre->setStyleSheet(QStringLiteral("QLineEdit { color: black; font-weight: normal; }"));
    col3->addWidget(txt_Exp2Libre);
    col3->addLayout(variable(2));
    si->addLayout(col3, 5);
    lay->addWidget(Frame1);

    Onglets = new QTabWidget(this);
    for (int tab = 0; tab < 2; ++tab) {
        const int i = tab == 0 ? 1 : 0;   // the first tab shows set 1
        auto* p = new QWidget();
        // Pages and action layouts are indexed by set, not by tab: page[1] is the first tab.
        page[size_t(i)] = p;
        auto* pl = new QVBoxLayout(p);
        pl->setContentsMargins(8, 6, 8, 6);
        pl->setSpacing(3);
        m_actions[size_t(i)] = new QVBoxLayout();
        m_actions[size_t(i)]->setSpacing(3);
        pl->addLayout(m_actions[size_t(i)]);
        pl->addStretch();
        Fra_nextkey[size_t(i)] = new QGroupBox(QStringLiteral("Executer ensuite la condition "), p);
        auto* nl = new QHBoxLayout(Fra_nextkey[size_t(i)]);
        cbo_NextKey[size_t(i)] = new QComboBox(Fra_nextkey[size_t(i)]);
        nl->addWidget(cbo_NextKey[size_t(i)]);
        pl->addWidget(Fra_nextkey[size_t(i)]);
        Onglets->addTab(p, tab == 0 ? QStringLiteral("&Alors ...") : QStringLiteral("&Sinon ..."));
    }
    // Each tab change puts the focus on OK.
    connect(Onglets, &QTabWidget::currentChanged, this, [this](int) {
        if (btn_OK)
            btn_OK->setFocus();
    });
    lay->addWidget(Onglets, 1);

    auto* boutons = new QHBoxLayout();
    boutons->addStretch();
    btn_OK = new QPushButton(QStringLiteral("OK"), this);
    btn_Annuler = new QPushButton(QStringLiteral("Annuler"), this);
    btn_OK->setAutoDefault(false);
    btn_Annuler->setAutoDefault(false);
    // Entrée in the editor's boxes confirms
    btn_OK->setDefault(true);
    btn_OK->setMinimumWidth(px(1500));
    btn_Annuler->setMinimumWidth(px(1500));
    connect(btn_OK, &QPushButton::clicked, this, [this] { btn_OK_Click(); });
    connect(btn_Annuler, &QPushButton::clicked, this, [this] { btn_Annuler_Click(); });
    boutons->addWidget(btn_OK);
    boutons->addWidget(btn_Annuler);
    boutons->addStretch();
    lay->addLayout(boutons);

    // Operators, in the order of their codes.
    cbo_Ope->clear();
    // Each combo index equals its operator code, 0 to 6; remplirControles selects by code and
    // btn_OK_Click stores the index as the code.
    for (int16_t code = 0; code <= 6; ++code)
        cbo_Ope->addItem(fa_App_Libelle_operateur(code));
}

frmCondCommun::~frmCondCommun() = default;

void frmCondCommun::construireActions()
{
    // Set 1 is built first, the same order as the tabs.
    for (int i : {1, 0})
        fm_Construire_actions(i, m_actions[size_t(i)]);
}

int32_t frmCondCommun::couleurFond() const
{
    return versBgr(palette().color(QPalette::Window));
}

void frmCondCommun::peindre(QWidget* swatch, int32_t bgr)
{
    swatch->setProperty("couleur", bgr);
    // A negative colour or 0x40000000 is drawn transparent, but the value itself is still stored
    // in the property, so couleurDe returns the value, not the look.
    const QColor c = (bgr < 0 || bgr == 0x40000000) ? QColor(Qt::transparent) : versQColor(bgr);
    swatch->setStyleSheet(QStringLiteral("QLabel { background: %1; border: 1px solid #808080; }")
                              .arg(c.alpha() == 0 ? QStringLiteral("transparent") : c.name()));
}

int32_t frmCondCommun::couleurDe(const QWidget* swatch)
{
    // A widget never painted has no property and gives 0; pastille always paints one.
    return swatch->property("couleur").toInt();
}

QLabel* frmCondCommun::pastille(QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setFixedSize(32, 18);
    peindre(l, couleurFond());
    return l;
}

int32_t frmCondCommun::choisirCouleur(int32_t couleur)
{
    return commondialog::chooseColor(couleur);
}

void frmCondCommun::Afficher(QWidget* ouvreur)
{
    modaldialog::ParentWhileShown parent(*this, ouvreur);
    const yield::Scope cession;   // the dialog is open: events run
    // m_ouvert is true only while the dialog is up; every way out clears it.
    m_ouvert = true;
    fm_Activer();
    // With a driver, the dialog is shown without a modal loop, the driver runs at once on it, and
    // the dialog is hidden again.
    if (s_pilote) {
        show();
        s_pilote(*this);
        m_ouvert = false;
        hide();
        return;
    }
    // Without a display and without a driver, nothing is edited: the refusal is logged and
    // g_Retour_OK is left as it was.
    if (!msgbox::interactive()) {
        msgbox::log(windowTitle() + QStringLiteral(" : aucune saisie possible sans écran"));
        m_ouvert = false;
        return;
    }
    exec();
    m_ouvert = false;
}

void frmCondCommun::fm_Activer()
{
    // Only the first activation fills the controls. Later ones return at once unless the editor
    // asks for each activation, in which case they only reset the tab and the focus.
    if (x_1ere_activation) {
        x_1ere_activation = false;
        remplirControles();
    } else if (!fm_Chaque_activation()) {
        return;
    }
    Onglets->setCurrentIndex(0);
    txt_Title->setFocus();
}

void frmCondCommun::remplirControles()
{
    ClaCond* c = g_Cond_Courante;
    setWindowTitle(fm_Titre_fenetre());
    // The next-condition lists are filled even when there is no current condition.
    fm_Remplir_conditions_suivantes();
    if (!c)
        return;
    afficherVariable(1, c->Exp1());
    // Any second operand type other than 1 is treated as free text.
    const int type = c->TypeExp2() == 1 ? 1 : 0;
    opt_Exp2[size_t(type)]->setChecked(true);
    appliquerTypeExp2(type);
    if (type == 1) {
        afficherVariable(2, c->Exp2());
        txt_Exp2Libre->clear();
    } else {
        Txt_Exp[2]->clear();
        Txt_Exp[2]->setToolTip(QString());
        txt_Exp2Libre->setText(c->Exp2());
    }
    // The case option exists only for data type "A"; for any other type it is cleared and hidden.
    if (c->DataType() == QLatin1String("A")) {
        chk_OptionOpe->setVisible(true);
        chk_OptionOpe->setChecked(c->BinCompare());
    } else {
        chk_OptionOpe->setChecked(false);
        chk_OptionOpe->setVisible(false);
    }
    for (int i : {0, 1}) {
        fm_Remplir_actions(i);
    }
    txt_Title->setText(c->Title());
    // An operator outside 0 to 6 leaves no selection, and btn_OK_Click would then store -1.
    cbo_Ope->setCurrentIndex(c->Ope() >= 0 && c->Ope() <= 6 ? c->Ope() : -1);
    // x_Exp[1] holds the second operand only when it is a variable; a free text stays in
    // txt_Exp2Libre.
    x_Exp[0] = c->Exp1();
    x_Exp[1] = type == 1 ? c->Exp2() : QString();
    x_IsRow = {c->IsRow1(), c->IsRow2()};
    x_Type_donnee = c->DataType();
    // The initial next keys are kept so a failing loop check on OK can restore them.
    x_NextKey_initiales = {c->NextKey(0), c->NextKey(1)};
}

// The title of an operand's variable, its place in the catalogue as tooltip.
// A code the catalogue lacks shows as the code itself in brackets.
void frmCondCommun::afficherVariable(int i, const QString& key)
{
    QLineEdit* box = Txt_Exp[size_t(i)];
    if (key.isEmpty()) {
        box->clear();
        box->setToolTip(QString());
        return;
    }
    const ClaVariable* v = g_Cat ? g_Cat->Variables().Item(key) : nullptr;
    if (!v) {
        box->setText(QStringLiteral("[") + key + QStringLiteral("]"));
        box->setToolTip(QString());
        return;
    }
    box->setText(v->Title());
    box->setToolTip(g_Cat->Variables().GetTree(v->Key()));
}

void frmCondCommun::selectionnerSuivante(int i, const QString& key)
{
    // Each list entry's data is its grid row, so selecting the row of the key selects the entry.
    fc_Combo_Selectionner(cbo_NextKey[size_t(i)], g_Grille_Conds ? fc_Grille_Chercher_cle(*g_Grille_Conds, key) : 0);
}

void frmCondCommun::activerSuivante(int i, bool actif)
{
    const size_t k = size_t(i);
    // Disabling also returns the list to its first entry, "(sans condition suivante)" with data 0.
    if (!actif)
        fc_Combo_Selectionner(cbo_NextKey[k], 0);
    cbo_NextKey[k]->setStyleSheet(actif ? QStringLiteral("QComboBox { background: #FFFFFF; }")
                                        : QStringLiteral("QComboBox { background: palette(window); }"));
    cbo_NextKey[k]->setEnabled(actif);
    Fra_nextkey[k]->setEnabled(actif);
}

void frmCondCommun::choixImpression(int i, QBoxLayout* rangee, const QString& non, const QString& oui,
                                    QRadioButton*& nonImprime, QRadioButton*& imprime)
{
    QWidget* p = page[size_t(i)];
    nonImprime = new QRadioButton(non, p);
    imprime = new QRadioButton(oui, p);
    // The group is not given ids; it only makes the two choices exclusive.
    auto* groupe = new QButtonGroup(p);
    groupe->addButton(nonImprime);
    groupe->addButton(imprime);
    rangee->addWidget(nonImprime);
    rangee->addWidget(imprime);
}

void frmCondCommun::activerTexte(QCheckBox* chk, QLineEdit* box, const QString& stocke)
{
    if (chk->isChecked()) {
        box->setText(stocke);
        box->setStyleSheet(QStringLiteral("QLineEdit { background: #FFFFFF; }"));
        box->setEnabled(true);
    } else {
        box->clear();
        box->setStyleSheet(QStringLiteral("QLineEdit { background: palette(window); }"));
        box->setEnabled(false);
    }
}

void frmCondCommun::fm_Remplir_conditions_suivantes()
{
    // The first condition of the collection and the current condition itself are left out of the
    // lists, so neither can be chosen as next.
    const ColConds* conds = fm_Conds();
    const QString premier = conds ? conds->FirstKey() : QString();
    const QString propre = g_Cond_Courante ? g_Cond_Courante->Key() : QString();
    for (QComboBox* l : cbo_NextKey) {
        l->clear();
        fc_Combo_Ajouter(l, kSans, 0);
    }
    const int lignes = g_Grille_Conds ? g_Grille_Conds->Rows() : 0;
    // Row 0 is skipped, and each entry shows column 2 with its grid row as data; a grid of 4 rows
    // offers rows 1 to 3.
    for (int r = 1; r <= lignes - 1; ++r) {
        const QString cle = fc_Grille_Cle_ligne(*g_Grille_Conds, int16_t(r));
        if (cle == premier || cle == propre)
            continue;
        for (QComboBox* l : cbo_NextKey)
            fc_Combo_Ajouter(l, fc_Grille_Texte(*g_Grille_Conds, int16_t(r), 2), r);
    }
}

void frmCondCommun::appliquerTypeExp2(int index)
{
    // Choosing a variable clears the free text; choosing free text drops the second variable from
    // x_Exp[1].
    if (index == 1) {
        txt_Exp2Libre->clear();
        txt_Exp2Libre->setVisible(false);
        Txt_Exp[2]->setVisible(true);
        btn_Catalogue[2]->setVisible(true);
    } else {
        txt_Exp2Libre->setVisible(true);
        x_Exp[1].clear();
        Txt_Exp[2]->clear();
        Txt_Exp[2]->setToolTip(QString());
        Txt_Exp[2]->setVisible(false);
        btn_Catalogue[2]->setVisible(false);
    }
}

void frmCondCommun::opt_Exp2_Click(int index)
{
    opt_Exp2[size_t(index)]->setChecked(true);
    appliquerTypeExp2(index);
}

void frmCondCommun::btn_Catalogue_Click(int i)
{
    const QString titreChoix = QStringLiteral("Choix d'une variable");
    // The second variable is filtered by the first's data type, so the first must be chosen before
    // it.
    if (i == 2 && x_Exp[0].isEmpty()) {
        msgbox::show(QStringLiteral("La première variable doit etre choisie avant la seconde"),
                     msgbox::OKOnly | msgbox::Critical, titreChoix);
        return;
    }
    frmListeVar* f = nullptr;
    try {
        // A chooser that fails to load counts as no choice; the activation below still runs.
        f = frmListeVar::charger();
    } catch (const std::exception&) {
        f = nullptr;
    }
    if (f) {
        f->x_Select = fm_Mode_choix();
        // The first operand is asked for with "?", the second with the first operand's data type.
        f->x_DataType = i == 1 ? QStringLiteral("?") : x_Type_donnee;
        QString groupe;
        if (fm_Groupe_choix(groupe))
            f->x_RowGroup = groupe;
        f->Afficher(this);
    }
    // The chooser closes over the editor: this is an activation.
    const QString cle = g_Retour_Cle;
    fm_Activer();
    if (cle.isEmpty())
        return;
    const ClaVariable* v = g_Cat ? g_Cat->Variables().Item(cle) : nullptr;
    if (!v)
        return;
    // A new first variable of another data type drops the second variable, with a warning, since
    // the two must share a type.
    if (i == 1 && opt_Exp2[1]->isChecked() && !x_Exp[1].isEmpty() && x_Type_donnee != v->DataType()) {
        msgbox::show(QStringLiteral("La 2ème variable (") + Txt_Exp[2]->text() + QStringLiteral(")\r\n")
                         + QStringLiteral("n'est plus du même type de donnée que la première.\r\n")
                         + QStringLiteral("Faites un nouveau choix..."),
                     msgbox::OKOnly | msgbox::Exclamation, titreChoix);
        x_Exp[1].clear();
        Txt_Exp[2]->clear();
        Txt_Exp[2]->setToolTip(QString());
    }
    x_Exp[size_t(i - 1)] = v->Key();
    afficherVariable(i, v->Key());
    x_IsRow[size_t(i - 1)] = v->IsRow();
    if (i == 1) {
        x_Type_donnee = v->DataType();
        chk_OptionOpe->setVisible(x_Type_donnee == QLatin1String("A"));
    }
}

void frmCondCommun::btn_OK_Click()
{
    ClaCond* c = g_Cond_Courante;
    const int style = msgbox::OKOnly | msgbox::Critical;
    // An empty name becomes "Condition N" with N one more than the grid's line count: 3 lines give
    // "Condition 4". The name stays even if a later check fails.
    if (txt_Title->text().isEmpty())
        txt_Title->setText(QStringLiteral("Condition ") + QString::number((g_Grille_Conds ? fc_Grille_Nombre_lignes(*g_Grille_Conds) : 0) + 1));
    if (x_Exp[0].isEmpty()) {
        msgbox::show(QStringLiteral("La première variable est obligatoire"), style, kTitreCond);
        return;
    }
    if (opt_Exp2[1]->isChecked() && x_Exp[1].isEmpty()) {
        msgbox::show(QStringLiteral("La seconde variable est absente"), style, kTitreCond);
        return;
    }
    // For data type "B" only operator codes 0 and 1 are allowed, and a free value must pass
    // fa_App_Est_booleen.
    if (x_Type_donnee == QLatin1String("B")) {
        if (cbo_Ope->currentIndex() > 1) {
            msgbox::show(QStringLiteral("L'opérateur ne peut être que '=' ou '<>'"), style, kTitreCond);
            return;
        }
        if (opt_Exp2[0]->isChecked() && !fa_App_Est_booleen(txt_Exp2Libre->text())) {
            msgbox::show(QStringLiteral("La valeur à droite de l'opérateur doit être de type booleen (0/1)"), style,
                         kTitreCond);
            return;
        }
    }
    // Without a current condition the checks still run, but nothing is written and the dialog
    // stays open.
    if (!c)
        return;
    // The next keys are written into the condition before the loop check, which runs on the whole
    // collection; when it fails they are restored, nothing else is written and the dialog stays
    // open.
    for (int i : {0, 1})
        c->setNextKey(i, g_Grille_Conds ? fc_Grille_Cle_ligne(*g_Grille_Conds, int16_t(fc_Combo_ItemData(cbo_NextKey[size_t(i)])))
                                        : QString());
    ColConds* conds = fm_Conds();
    if (conds && !conds->RingControl()) {
        msgbox::show(QStringLiteral("L'enchainement des conditions peut provoquer une boucle infinie"), style,
                     kTitreCond);
        c->setNextKey(0, x_NextKey_initiales[0]);
        c->setNextKey(1, x_NextKey_initiales[1]);
        return;
    }
    c->setTitle(txt_Title->text());
    c->setExp1(x_Exp[0]);
    c->setIsRow1(x_IsRow[0]);
    c->setIsRow2(x_IsRow[1]);
    c->setOpe(int16_t(cbo_Ope->currentIndex()));
    c->setDataType(x_Type_donnee);
    if (opt_Exp2[0]->isChecked()) {
        c->setExp2(txt_Exp2Libre->text());
        c->setTypeExp2(0);
    } else {
        c->setExp2(x_Exp[1]);
        c->setTypeExp2(1);
    }
    // The case option is written only for type "A"; for other types the stored value stays.
    if (x_Type_donnee == QLatin1String("A"))
        c->setBinCompare(chk_OptionOpe->isChecked());
    for (int i : {0, 1})
        fm_Ecrire_actions(i, *c);
    // -1 marks the confirmation for the caller; cancelling and closing leave g_Retour_OK as it
    // was.
    g_Retour_OK = -1;
    m_ouvert = false;
    accept();
}

void frmCondCommun::btn_Annuler_Click()
{
    m_ouvert = false;
    QDialog::reject();
}

// Escape goes through btn_Annuler_Click, as the Annuler button does.
void frmCondCommun::reject()
{
    btn_Annuler_Click();
}

void frmCondCommun::closeEvent(QCloseEvent* e)
{
    // Closing by the title bar also clears m_ouvert.
    m_ouvert = false;
    QDialog::closeEvent(e);
}
