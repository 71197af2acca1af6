/*
 * Variable chooser for the catalogue g_Cat. One window is kept by charger() until decharger() or
 * its close box. Each Afficher() runs fm_Activer, which applies the mode held in x_Select and
 * builds either the classified variable tree or the flat list of multi-line groups. The call ends
 * with a key in g_Retour_Cle, or with g_Retour_Cle cleared. Each tree node (Noeud) carries its
 * key, a tag and pictures; a node can be chosen only when its tag equals x_Select, and other tags
 * name the reason for a refusal. The flat list view is filled from the tree's build order, lazily,
 * and is filtered by tag and by the search text.
 */
#include "conditions/frmListeVar.h"
#include "platform/AccessKeys.h"
#include "platform/ModalDialog.h"
#include "platform/Sablier.h"

#include "edition/ModImpression.h"
#include "document/ClaDoc.h"
#include "document/ColCadres.h"
#include "platform/MsgBox.h"
#include "platform/Yield.h"
#include "rules/ClaCat.h"
#include "services/ModComOutils1.h"
#include "services/global.h"

#include <QAction>
#include <QLocale>
#include <algorithm>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStringMatcher>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// A QPointer, so it becomes null by itself once the window deletes itself after closing.
QPointer<frmListeVar> s_instance;
// The driver used in place of the user; while one is set, Afficher shows the window without
// blocking and runs it.
frmListeVar::Pilote s_pilote;

// Roles stored in Noeud members; in the list view's plain rows only RoleCle is set.
constexpr int RoleCle = Qt::UserRole;
constexpr int RoleTag = Qt::UserRole + 1;
constexpr int RoleImage = Qt::UserRole + 2;
constexpr int RoleImageOuverte = Qt::UserRole + 3;
constexpr int RoleVariable = Qt::UserRole + 4;

// Twips to pixels of the screen.
constexpr int px(int twips) { return twips / 15; }

// Every insertion into m_noeuds and every lookup folds the key the same way, so the two agree.
QString plie(const QString& key) { return fc_Plier_cle(key); }

// A node of the chooser's tree. Its key, Tag, pictures and kind are members
// read through data(), so a node costs one item and its text; the picture
// shown is the open one while the node is expanded. While the tree is built,
// a node knows its parent and gathers its children before they are sorted
// and attached, so the tree widget takes each level in one call.
class Noeud : public QTreeWidgetItem
{
public:
    QString cle, tag, image, imageOuverte;
    bool variable = false;
    // Only meaningful during the build; cleared once the node is attached, after which parent()
    // answers.
    Noeud* parentConstruit = nullptr;
    // Children gathered and sorted before the single addChildren call, then emptied.
    QList<QTreeWidgetItem*> enfants;

    QVariant data(int column, int role) const override
    {
        if (column == 0) {
            switch (role) {
            case RoleCle: return cle;
            case RoleTag: return tag;
            case RoleImage: return image;
            case RoleImageOuverte: return imageOuverte;
            case RoleVariable: return variable;
            case Qt::DecorationRole:
                if (image.isEmpty())
                    break;
                // A node with an open picture shows it while expanded and its closed one
                // otherwise; a node without a picture falls back to the base item's icon.
                return frmListeVar::icone(!imageOuverte.isEmpty() && isExpanded() ? imageOuverte : image);
            default: break;
            }
        }
        return QTreeWidgetItem::data(column, role);
    }

    // The five roles are written into members and announced with emitDataChanged so that views
    // repaint; other roles and columns go to the base item.
    void setData(int column, int role, const QVariant& value) override
    {
        QString* membre = nullptr;
        if (column == 0) {
            switch (role) {
            case RoleCle: membre = &cle; break;
            case RoleTag: membre = &tag; break;
            case RoleImage: membre = &image; break;
            case RoleImageOuverte: membre = &imageOuverte; break;
            case RoleVariable:
                variable = value.toBool();
                emitDataChanged();
                return;
            default: break;
            }
        }
        if (!membre) {
            QTreeWidgetItem::setData(column, role, value);
            return;
        }
        *membre = value.toString();
        emitDataChanged();
    }

    // The parent: the tree's once attached, else the one the build gave.
    static QTreeWidgetItem* parentDe(QTreeWidgetItem* item)
    {
        // During the build nodes are not yet attached, so parent() is null and the link given by
        // the build is used.
        if (QTreeWidgetItem* p = item->parent())
            return p;
        auto* n = dynamic_cast<Noeud*>(item);
        return n ? n->parentConstruit : nullptr;
    }
};

// Valid only for items made as Noeud; all tree nodes are, but the list view's rows are plain
// items.
Noeud* commeNoeud(QTreeWidgetItem* item) { return static_cast<Noeud*>(item); }

// Folder pictures: closed and open forms in one colour.
QPixmap dossier(const QColor& c, bool ouvert)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(c.darker(170));
    p.setBrush(c);
    p.drawRect(QRectF(1.5, 4.5, 13, 9));
    p.drawRect(QRectF(1.5, 2.5, 5, 2));
    if (ouvert) {
        QPainterPath path;
        path.moveTo(3.5, 7.5);
        path.lineTo(15.5, 7.5);
        path.lineTo(13.5, 13.5);
        path.lineTo(1.5, 13.5);
        path.closeSubpath();
        p.setBrush(c.lighter(130));
        p.drawPath(path);
    }
    return pm;
}

// A rounded square or a diamond, optionally crossed in red.
QPixmap variable(const QColor& c, bool croix, bool losange)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(c.darker(160));
    p.setBrush(c);
    if (losange) {
        const QPointF pts[4] = {{8, 2}, {14, 8}, {8, 14}, {2, 8}};
        p.drawPolygon(pts, 4);
    } else {
        p.drawRoundedRect(QRectF(3.5, 3.5, 9, 9), 2, 2);
    }
    if (croix) {
        p.setPen(QPen(QColor(160, 0, 0), 1.6));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
    }
    return pm;
}

// Toolbar pictures: a glyph on a light square.
QIcon glyphe(const QString& text, bool grise = false)
{
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f(QStringLiteral("DejaVu Sans"));
    // Glyphs of more than one character are drawn smaller so they fit the 20x20 square.
    f.setPixelSize(text.size() > 1 ? 9 : 13);
    f.setBold(true);
    p.setFont(f);
    p.setPen(grise ? QColor(150, 150, 150) : QColor(30, 60, 120));
    p.drawText(QRect(0, 0, 20, 20), Qt::AlignCenter, text);
    return QIcon(pm);
}

QIcon iconeArbo()
{
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(30, 60, 120));
    p.drawLine(5, 4, 5, 16);
    p.drawLine(5, 9, 10, 9);
    p.drawLine(5, 15, 10, 15);
    p.fillRect(2, 2, 6, 4, QColor(230, 190, 60));
    p.fillRect(10, 7, 7, 4, QColor(70, 110, 200));
    p.fillRect(10, 13, 7, 4, QColor(70, 110, 200));
    return QIcon(pm);
}

QIcon iconeListe()
{
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    for (int y = 4; y <= 16; y += 4) {
        p.fillRect(3, y - 1, 3, 3, QColor(70, 110, 200));
        p.fillRect(8, y, 9, 1, QColor(30, 60, 120));
    }
    return QIcon(pm);
}

QIcon iconeImprimer()
{
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(60, 60, 60));
    p.setBrush(Qt::white);
    p.drawRect(6, 2, 8, 6);
    p.setBrush(QColor(170, 170, 170));
    p.drawRect(2, 8, 16, 6);
    p.setBrush(Qt::white);
    p.drawRect(5, 12, 10, 6);
    return QIcon(pm);
}

// Keys refused in modes VC and VD respectively, on top of the copy variables refused there.
const QStringList kExclusVC = {QStringLiteral("Exemplaire"), QStringLiteral("Image"), QStringLiteral("Concatenation"),
                               QStringLiteral("Calcul"), QStringLiteral("Libre")};
const QStringList kExclusVD = {QStringLiteral("Calcul"), QStringLiteral("Concatenation"), QStringLiteral("Image"),
                               QStringLiteral("Libre")};

} // namespace

// ---------------------------------------------------------------------------

frmListeVar* frmListeVar::charger()
{
    // The window is made and loaded only once; later calls return it unchanged, so the defaults of
    // fm_Charger come back only after decharger() or a close.
    if (!s_instance) {
        s_instance = new frmListeVar();
        s_instance->fm_Charger();
    }
    return s_instance;
}

frmListeVar* frmListeVar::instance()
{
    return s_instance;
}

void frmListeVar::decharger()
{
    delete s_instance.data();
    s_instance = nullptr;
}

frmListeVar::Pilote frmListeVar::setPilote(Pilote p)
{
    // The previous driver is returned so that a caller can put it back.
    Pilote old = std::move(s_pilote);
    s_pilote = std::move(p);
    return old;
}

QIcon frmListeVar::icone(const QString& key)
{
    // Each picture is drawn once per key; an unknown key caches and returns an empty icon.
    static QHash<QString, QIcon> cache;
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    const QColor jaune(235, 195, 70), rouge(220, 90, 60), gris(165, 165, 165), orange(240, 150, 50);
    QIcon ic;
    if (key == QLatin1String("BFJ")) ic = QIcon(dossier(jaune, false));
    else if (key == QLatin1String("BOJ")) ic = QIcon(dossier(jaune, true));
    else if (key == QLatin1String("BFR")) ic = QIcon(dossier(rouge, false));
    else if (key == QLatin1String("BOR")) ic = QIcon(dossier(rouge, true));
    else if (key == QLatin1String("BFG")) ic = QIcon(dossier(gris, false));
    else if (key == QLatin1String("BOG")) ic = QIcon(dossier(gris, true));
    else if (key == QLatin1String("BFO")) ic = QIcon(dossier(orange, false));
    else if (key == QLatin1String("BOO")) ic = QIcon(dossier(orange, true));
    else if (key == QLatin1String("VB")) ic = QIcon(variable(QColor(70, 120, 210), false, false));
    else if (key == QLatin1String("VG")) ic = QIcon(variable(QColor(190, 190, 190), true, false));
    else if (key == QLatin1String("SV")) ic = QIcon(variable(QColor(60, 170, 90), false, true));
    cache.insert(key, ic);
    return ic;
}

frmListeVar::frmListeVar() : QDialog(nullptr)
{
    setObjectName(QStringLiteral("frmListeVar"));
    setModal(true);
    setWindowTitle(QStringLiteral("Liste des variables"));
    construireControles();
}

// Controls are placed by hand rather than by a layout; resizeEvent gives them their geometry.
void frmListeVar::construireControles()
{
    QFont verdana(QStringLiteral("Verdana"));
    verdana.setPointSizeF(8.25);
    setFont(verdana);
    resize(px(9450), px(6675));

    Barre1 = new QToolBar(this);
    Barre1->setIconSize(QSize(20, 20));
    Barre1->setFixedHeight(px(360) + 4);
    // Each action is registered in m_boutons under its key, which bouton(key) later uses to show,
    // hide or check it.
    auto bouton = [this](const QString& key, const QIcon& icon, const QString& tip, bool toggle) {
        QAction* a = Barre1->addAction(icon, tip);
        a->setToolTip(tip);
        a->setCheckable(toggle);
        a->setObjectName(key);
        m_boutons.insert(key, a);
        return a;
    };
    // Separators are registered as well, so that group mode can hide them.
    auto separateur = [this](const QString& key) {
        QAction* a = Barre1->addSeparator();
        m_boutons.insert(key, a);
    };
    QAction* imprimer = bouton(QStringLiteral("Imprimer"), iconeImprimer(), QStringLiteral("Imprimer la liste des variables"), false);
    separateur(QStringLiteral("Sep1"));
    QAction* libelle = bouton(QStringLiteral("Libelle"), glyphe(QStringLiteral("Ab")), QStringLiteral("Insérer le libellé avant le champ"), true);
    QAction* retour = bouton(QStringLiteral("RetourChariot"), glyphe(QStringLiteral("¶")), QStringLiteral("Insérer un retour chariot après le champ"), true);
    QAction* proprietes = bouton(QStringLiteral("Proprietes"), glyphe(QStringLiteral("P")), QStringLiteral("Ouvrir la fenêtre des propriétés du champ"), true);
    QAction* boucler = bouton(QStringLiteral("Boucler"), glyphe(QStringLiteral("↻")), QStringLiteral("Revenir sur cette fenêtre après insertion"), true);
    separateur(QStringLiteral("Sep2"));
    m_btnCles = new QToolButton(Barre1);
    m_btnCles->setIcon(glyphe(QStringLiteral("[K]")));
    m_btnCles->setToolTip(QStringLiteral("Option d'affichage des variables"));
    m_btnCles->setPopupMode(QToolButton::InstantPopup);
    m_menuCles = new QMenu(m_btnCles);
    // The four display modes for variable nodes, applied by texteNoeud.
    const QList<QPair<QString, QString>> items = {{QStringLiteral("Nom"), QStringLiteral("K0")},
                                                  {QStringLiteral("Nom [Code]"), QStringLiteral("K1")},
                                                  {QStringLiteral("[Code] Nom"), QStringLiteral("K2")},
                                                  {QStringLiteral("[Code]"), QStringLiteral("K3")}};
    for (const auto& it : items) {
        QAction* a = m_menuCles->addAction(it.first);
        a->setData(it.second);
        // Choosing a display mode rebuilds the tree, through fm_Choisir_cles.
        connect(a, &QAction::triggered, this, [this, k = it.second] { fm_Choisir_cles(k); });
    }
    m_btnCles->setMenu(m_menuCles);
    QAction* cles = Barre1->addWidget(m_btnCles);
    cles->setObjectName(QStringLiteral("Cles"));
    m_boutons.insert(QStringLiteral("Cles"), cles);
    separateur(QStringLiteral("Sep3"));
    QAction* arbo = bouton(QStringLiteral("Arbo"), iconeArbo(), QStringLiteral("Vue sous forme d'arborescence"), true);
    QAction* liste = bouton(QStringLiteral("Liste"), iconeListe(), QStringLiteral("Vue sous forme de liste"), true);
    // Exclusive, so exactly one of tree view and list view stays checked.
    auto* groupe = new QActionGroup(this);
    groupe->addAction(arbo);
    groupe->addAction(liste);
    groupe->setExclusive(true);
    separateur(QStringLiteral("Sep4"));

    connect(imprimer, &QAction::triggered, this, [this] { fm_Imprimer(); });
    // These toggles only set flags; of those flags, this window's own code reads only x_Boucler,
    // in fm_Activer.
    connect(libelle, &QAction::toggled, this, [this](bool on) { x_Avec_Libelle = on; });
    connect(retour, &QAction::toggled, this, [this](bool on) { x_Avec_RetourChariot = on; });
    connect(proprietes, &QAction::toggled, this, [this](bool on) { x_Avec_Proprietes = on; });
    connect(boucler, &QAction::toggled, this, [this](bool on) { x_Boucler = on; });
    connect(arbo, &QAction::triggered, this, [this] { x_Vue_liste = 0; fm_Basculer_vue(); });
    connect(liste, &QAction::triggered, this, [this] { x_Vue_liste = 1; fm_Basculer_vue(); });

    m_conteneur = new QWidget(this);

    lbl_Titre = new QLabel(m_conteneur);
    lbl_Titre->setAlignment(Qt::AlignCenter);
    lbl_Titre->setFrameShape(QFrame::Box);
    lbl_Titre->setAutoFillBackground(true);
    QPalette pal = lbl_Titre->palette();
    pal.setColor(QPalette::Window, QColor(255, 255, 192));
    lbl_Titre->setPalette(pal);
    QFont titre(QStringLiteral("Verdana"));
    titre.setPointSizeF(9.75);
    titre.setBold(true);
    lbl_Titre->setFont(titre);

    lbl_maj_arbo = new QLabel(m_conteneur);
    lbl_maj_arbo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    tvw_Arbo = new QTreeWidget(m_conteneur);
    tvw_Arbo->setHeaderHidden(true);
    tvw_Arbo->setColumnCount(1);
    tvw_Arbo->setUniformRowHeights(true);
    connect(tvw_Arbo, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* it) { onExpanded(it, true); });
    connect(tvw_Arbo, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* it) { onExpanded(it, false); });
    connect(tvw_Arbo, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* it) { fm_Clic_noeud(Cle(it)); });
    connect(tvw_Arbo, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* it) { fm_Double_clic_noeud(Cle(it)); });

    lbl_Recherche = new QLabel(QStringLiteral("Rechercher (Code et Nom) :"), m_conteneur);
    frame_Recherche = new QWidget(m_conteneur);
    cbo_Recherche = new QComboBox(frame_Recherche);
    cbo_Recherche->setEditable(true);
    cbo_Recherche->setInsertPolicy(QComboBox::NoInsert);
    cbo_Recherche->setGeometry(px(15), px(60), px(5010), px(315) + 2);
    // Return in the search box's editor runs the search.
    connect(cbo_Recherche->lineEdit(), &QLineEdit::returnPressed, this, [this] { fm_Rechercher(); });
    btn_Recherche = new QPushButton(QStringLiteral("Rechercher"), frame_Recherche);
    btn_Recherche->setGeometry(px(5145), px(45), px(1965), px(405));
    // Buttons are not auto-default, so Enter never presses one; keyPressEvent gives Enter its
    // meaning.
    btn_Recherche->setAutoDefault(false);
    connect(btn_Recherche, &QPushButton::clicked, this, [this] { fm_Rechercher(); });
    btn_NouvelleRecherche = new QPushButton(QStringLiteral("Nouvelle Recherche"), frame_Recherche);
    btn_NouvelleRecherche->setGeometry(px(7185), px(45), px(1965), px(405));
    btn_NouvelleRecherche->setAutoDefault(false);
    connect(btn_NouvelleRecherche, &QPushButton::clicked, this, [this] { fm_Nouvelle_recherche(); });
    chk_AffSelect = new QCheckBox(QStringLiteral("Afficher les variables non sélectionnables"), frame_Recherche);
    chk_AffSelect->setGeometry(px(0), px(465), px(4140), px(255));
    connect(chk_AffSelect, &QCheckBox::clicked, this, [this] { fm_Remplir_liste_variables(); });

    lvw_Liste = new QTreeWidget(m_conteneur);
    lvw_Liste->setRootIsDecorated(false);
    lvw_Liste->setUniformRowHeights(true);
    lvw_Liste->setColumnCount(4);
    lvw_Liste->setHeaderLabels({QStringLiteral("Code"), QStringLiteral("Nom"), QStringLiteral("Classement"),
                                QStringLiteral("Groupe multi-lignes")});
    lvw_Liste->setColumnWidth(0, px(2000));
    lvw_Liste->setColumnWidth(1, px(2500));
    lvw_Liste->setColumnWidth(2, px(2000));
    lvw_Liste->setColumnWidth(3, px(2000));
    // Sorting is driven by header clicks through fm_Trier, so the order and its indicator stay in
    // the members x_Tri_cle and x_Tri_ordre.
    lvw_Liste->setSortingEnabled(false);
    lvw_Liste->header()->setSectionsClickable(true);
    lvw_Liste->header()->setSortIndicatorShown(true);
    connect(lvw_Liste->header(), &QHeaderView::sectionClicked, this, [this](int c) { fm_Trier(c); });
    connect(lvw_Liste, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* it) { fm_Clic_ligne(Cle(it)); });
    connect(lvw_Liste, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* it) { fm_Double_clic_ligne(Cle(it)); });

    lbl_Statut = new QLabel(m_conteneur);
    lbl_Statut->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    btn_Select = new QPushButton(QStringLiteral("Sélectionner"), m_conteneur);
    btn_Select->setAutoDefault(false);
    connect(btn_Select, &QPushButton::clicked, this, [this] { fm_Choisir(); });
    Btn_Annuler = new QPushButton(QStringLiteral("Annuler"), m_conteneur);
    Btn_Annuler->setAutoDefault(false);
    connect(Btn_Annuler, &QPushButton::clicked, this, [this] { fm_Annuler(); });
}

void frmListeVar::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    const int barre = Barre1->height();
    Barre1->setGeometry(0, 0, width(), barre);
    m_conteneur->setGeometry(0, barre, width(), height() - barre);
    const int W = m_conteneur->width(), H = m_conteneur->height();
    // Distances kept to the right and bottom edges, from the designed size.
    const int dW = W - px(9450), dH = H - (px(6675) - px(360) - 4);
    // The tree and the list fill the same region below the search area and only one of them is
    // visible. With a 700-pixel-wide container, dW = 700 - 630 = 70 and the title is 626 + 70
    // pixels wide; the designed container height is 445 - 24 - 4 = 417.
    lbl_Titre->setGeometry(px(30), px(30), px(9390) + dW, px(285));
    lbl_maj_arbo->setGeometry(px(5520) + dW, px(375), px(3780), px(210) + 2);
    tvw_Arbo->setGeometry(px(30), px(645), px(9390) + dW, px(5100) + dH);
    lbl_Recherche->setGeometry(px(180), px(375), px(5280), px(210) + 2);
    frame_Recherche->setGeometry(px(180), px(645), px(9240), px(750));
    lvw_Liste->setGeometry(px(30), px(1455), px(9390) + dW, px(4290) + dH);
    lbl_Statut->setGeometry(px(180), px(5805) + dH, px(5280), px(480));
    btn_Select->setGeometry(px(5640) + dW, px(5820) + dH, px(1830), px(405));
    Btn_Annuler->setGeometry(px(7590) + dW, px(5820) + dH, px(1710), px(405));
}

// Load: runs once per loading.
void frmListeVar::fm_Charger()
{
    // Centred on the primary screen, with the icon of the window in front.
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    if (QWidget* w = QApplication::activeWindow())
        setWindowIcon(w->windowIcon());
    lbl_Titre->clear();
    x_Select = QStringLiteral("?");
    x_RowGroup.clear();
    x_DataType.clear();
    // Unchecking emits no toggled signal when a toggle is already unchecked, so the flags are also
    // reset directly on the next line.
    for (const char* k : {"Libelle", "Proprietes", "RetourChariot", "Boucler"})
        bouton(QString::fromLatin1(k))->setChecked(false);
    x_Avec_Libelle = x_Avec_Proprietes = x_Avec_RetourChariot = x_Boucler = false;
    bouton(QStringLiteral("Arbo"))->setChecked(true);
    x_Vue_liste = 0;
    x_Mode_cles = QStringLiteral("K0");
    x_Tri_cle = 1;
    x_Tri_ordre = 0;
    // Matches x_Tri_cle = 1 (the "Nom" column) and ascending order.
    lvw_Liste->header()->setSortIndicator(1, Qt::AscendingOrder);
    fm_Basculer_vue();
    fm_Remplir_historique(QString());
}

void frmListeVar::Afficher(QWidget* ouvreur)
{
    modaldialog::ParentWhileShown parent(*this, ouvreur);
    fm_Activer();
    // fm_Activer hides the window when the catalogue has nothing to show, and the call then ends
    // with g_Retour_Cle empty.
    if (!m_visible)
        return;
    const yield::Scope cession;   // the list is open: events run
    // With a driver the window is shown without blocking and hidden afterwards unless the driver
    // already closed it.
    if (s_pilote) {
        show();
        s_pilote(*this);
        if (m_visible)
            cacher();
        return;
    }
    // Without a display the call ends at once with no key chosen.
    if (!msgbox::interactive()) {
        msgbox::log(QStringLiteral("Liste des variables : aucun choix possible sans écran"));
        g_Retour_Cle.clear();
        cacher();
        return;
    }
    // exec() returns when cacher() hides the window, or when it is closed.
    exec();
    m_visible = false;
}

void frmListeVar::cacher()
{
    // Hiding a dialog that is running exec() ends that exec(), so this is how a choice or a cancel
    // returns to Afficher.
    m_visible = false;
    hide();
}

// Activate: each time the window is shown.
void frmListeVar::fm_Activer()
{
    g_Retour_Cle.clear();
    m_visible = true;
    // While x_Boucler is set, the tree, mode and selection of the previous showing are kept and
    // nothing is rebuilt.
    if (x_Boucler)
        return;
    // The loop flag is kept on only in mode V with the "Boucler" toggle checked.
    x_Boucler = x_Select == QLatin1String("V") && bouton(QStringLiteral("Boucler"))->isChecked();
    Sablier sablier;
    // Buttons hidden by group mode are shown again first; appliquerMode hides them again when the
    // mode is G.
    for (const char* k : {"Sep1", "Sep2", "Sep3", "Sep4", "Arbo", "Liste"})
        bouton(QString::fromLatin1(k))->setVisible(true);
    appliquerMode();
    lbl_Titre->setText(g_Cat ? g_Cat->Title() : QString());
    lbl_maj_arbo->setText(QStringLiteral("Dernière maj : ") + (g_Cat ? g_Cat->ModDate() : QString()));
    m_modeGroupes = x_Select == QLatin1String("G");
    if (m_modeGroupes)
        fm_Construire_arbre_groupes();
    else
        fm_Construire_arbre_variables();
    sablier.fin();
    // An empty tree shows a message and hides the window, and Afficher then returns without a
    // choice.
    if (tvw_Arbo->topLevelItemCount() == 0) {
        if (m_modeGroupes)
            msgbox::show(QStringLiteral("Il n'y a pas de groupe de variables multi-lignes dans ce catalogue"),
                         msgbox::OKOnly | msgbox::Critical, QStringLiteral("Choix d'un groupe de variables multi-lignes"));
        else
            msgbox::show(QStringLiteral("Il n'y a aucune variable dans ce catalogue"), msgbox::OKOnly | msgbox::Critical,
                         QStringLiteral("Choix d'un groupe"));
        cacher();
    }
}

// V is insertion, with its four toggles. VC, VD and VE are the condition modes, and G chooses a
// multi-line group. In any other mode the window only browses: "Sélectionner" is hidden and the
// cancel button reads "Fermer". Mode G also forces the tree view.
void frmListeVar::appliquerMode()
{
    const QString& m = x_Select;
    const bool v = m == QLatin1String("V");
    const bool cond = m == QLatin1String("VC") || m == QLatin1String("VD") || m == QLatin1String("VE");
    const bool g = m == QLatin1String("G");
    const bool choix = v || cond || g;
    btn_Select->setVisible(choix);
    bouton(QStringLiteral("Imprimer"))->setVisible(!g);
    for (const char* k : {"Libelle", "RetourChariot", "Proprietes", "Boucler"})
        bouton(QString::fromLatin1(k))->setVisible(v);
    bouton(QStringLiteral("Cles"))->setVisible(!g);
    if (m == QLatin1String("VE"))
        setWindowTitle(QStringLiteral("Liste des variables spéciales Exemplaires"));
    else if (g)
        setWindowTitle(QStringLiteral("Liste des groupes de variables Multi-Lignes"));
    else
        setWindowTitle(QStringLiteral("Liste des variables"));
    Btn_Annuler->setText(choix ? QStringLiteral("Annuler") : QStringLiteral("Fermer"));
    // Access keys are recomputed after the texts above change.
    accesskeys::complete(this);
    if (g) {
        for (const char* k : {"Sep1", "Sep2", "Sep3", "Sep4", "Arbo", "Liste"})
            bouton(QString::fromLatin1(k))->setVisible(false);
        bouton(QStringLiteral("Arbo"))->setChecked(true);
        x_Vue_liste = 0;
    }
}

QString frmListeVar::texteNoeud(const ClaVariable& v) const
{
    // With title "Prix" and key "PX": K0 gives "Prix", K1 "Prix  [PX]", K2 "[PX] Prix", and any
    // other mode "[PX]".
    if (v.IsVar()) {
        if (x_Mode_cles == QLatin1String("K0"))
            return v.Title();
        if (x_Mode_cles == QLatin1String("K1"))
            return v.Title() + QStringLiteral("  [") + v.Key() + QStringLiteral("]");
        if (x_Mode_cles == QLatin1String("K2"))
            return QStringLiteral("[") + v.Key() + QStringLiteral("] ") + v.Title();
        return QStringLiteral("[") + v.Key() + QStringLiteral("]");
    }
    if (v.IsGroup())
        return v.Title() + QStringLiteral(" (Groupe variables multi-lignes)");
    return v.Title();
}

// Pictures are written into the members directly; a node already in the tree also gets setData so
// that it repaints.
void frmListeVar::poserImages(QTreeWidgetItem* item, const QString& ferme, const QString& ouvert)
{
    // Every node of the tree is a Noeud: its picture follows its pictures
    // and its expanded state.
    Noeud* n = commeNoeud(item);
    n->image = ferme;
    n->imageOuverte = ouvert;
    if (n->treeWidget())
        n->setData(0, RoleImage, ferme);
}

// A row group is tied when the document already has a frame for it; without a document none is.
bool frmListeVar::groupeLie(const QString& groupe) const
{
    return g_Doc && g_Doc->Cadres().GetMatrixByGroup(groupe) != nullptr;
}

void frmListeVar::fm_Construire_arbre_variables()
{
    // Both views are hidden and tree updates are off while the whole tree is rebuilt.
    tvw_Arbo->setVisible(false);
    lvw_Liste->setVisible(false);
    tvw_Arbo->setUpdatesEnabled(false);
    tvw_Arbo->clear();
    m_noeuds.clear();
    m_ordre.clear();
    tvw_Arbo->setRootIsDecorated(true);
    tvw_Arbo->setItemsExpandable(true);
    QList<QTreeWidgetItem*> racines;
    QList<QTreeWidgetItem*> ouverts;
    if (g_Cat) {
        m_ordre.reserve(g_Cat->Variables().Count());
        m_noeuds.reserve(g_Cat->Variables().Count());
        // Each node is made once, with its text, key and qualification, and
        // gathered under its parent; nothing reaches the tree widget yet.
        for (const auto& e : g_Cat->Variables()) {
            const ClaVariable& v = *e;
            // A parent must come earlier in catalogue order. A NodeParent that is unknown, or not
            // seen yet, gives a null lookup, and the node becomes a root.
            Noeud* parent = v.NodeParent().isEmpty() ? nullptr : commeNoeud(m_noeuds.value(plie(v.NodeParent())));
            auto* item = new Noeud();
            item->setText(0, texteNoeud(v));
            item->cle = v.Key();
            item->variable = v.IsVar();
            item->parentConstruit = parent;
            if (parent)
                parent->enfants.append(item);
            else
                racines.append(item);
            m_noeuds.insert(plie(v.Key()), item);
            m_ordre.append(item);
            // Qualifying during the build relies on the parent already having its pictures, which
            // catalogue order ensures.
            if (v.IsVar())
                fm_Qualifier_variable(item, v);
            else {
                fm_Qualifier_dossier(item, v);
                // Expansion is applied only after the nodes are attached, since setExpanded needs
                // the tree.
                if (v.Expanded() != 0)
                    ouverts.append(item);
            }
        }
    }
    // Children sorted by their text at every level, in the order of the
    // program's lists; the root level keeps catalogue order. They are sorted
    // before they reach their parent.
    for (QTreeWidgetItem* n : std::as_const(m_ordre)) {
        Noeud* noeud = commeNoeud(n);
        if (noeud->enfants.size() >= 2)
            std::stable_sort(noeud->enfants.begin(), noeud->enfants.end(), [](QTreeWidgetItem* a, QTreeWidgetItem* b) {
                // The sort is stable, so labels that compare equal keep their catalogue order.
                return fc_Comparer_libelles(a->text(0), b->text(0)) < 0;
            });
    }
    // Each level reaches its parent in one call, deepest levels first.
    for (qsizetype i = m_ordre.size() - 1; i >= 0; --i) {
        Noeud* noeud = commeNoeud(m_ordre[i]);
        if (!noeud->enfants.isEmpty())
            noeud->addChildren(noeud->enfants);
        noeud->enfants = {};
        noeud->parentConstruit = nullptr;
    }
    tvw_Arbo->addTopLevelItems(racines);
    for (QTreeWidgetItem* o : std::as_const(ouverts))
        o->setExpanded(true);
    tvw_Arbo->setUpdatesEnabled(true);
    // The list is filled now when it shows, else the first time it is needed.
    m_listeAFaire = true;
    if (x_Vue_liste == 1)
        fm_Remplir_liste_variables();
    fm_Basculer_vue();
}

void frmListeVar::fm_Qualifier_dossier(QTreeWidgetItem* item, const ClaVariable& v)
{
    // The tag "+" marks folders; printing uses it, and it is never equal to a mode, so folders
    // cannot be chosen.
    commeNoeud(item)->tag = QStringLiteral("+");
    if (v.IsGroup()) {
        bool utilisable;
        // With x_RowGroup set, only that group is usable, and never in mode VE. The condition
        // modes without a group refuse every group. Other modes refuse a group already tied to a
        // frame. Usable groups get red pictures and refused ones grey.
        if (!x_RowGroup.isEmpty())
            utilisable = x_Select != QLatin1String("VE") && v.RowGroup() == x_RowGroup;
        else if (x_Select == QLatin1String("VC") || x_Select == QLatin1String("VD") || x_Select == QLatin1String("VE"))
            utilisable = false;
        else
            utilisable = !groupeLie(v.RowGroup());
        if (utilisable)
            poserImages(item, QStringLiteral("BFR"), QStringLiteral("BOR"));
        else
            poserImages(item, QStringLiteral("BFG"), QStringLiteral("BOG"));
        return;
    }
    if (v.RowGroup().isEmpty()) {
        poserImages(item, QStringLiteral("BFJ"), QStringLiteral("BOJ"));
        return;
    }
    // A folder inside a row group is orange when its parent is a usable group or when it has no
    // parent; otherwise it copies its parent's pictures, so grey spreads down the branch.
    QTreeWidgetItem* parent = Noeud::parentDe(item);
    const QString image = parent ? Image(parent) : QString();
    if (image == QLatin1String("BFR") || !parent)
        poserImages(item, QStringLiteral("BFO"), QStringLiteral("BOO"));
    else
        poserImages(item, image, parent->data(0, RoleImageOuverte).toString());
}

void frmListeVar::fm_Qualifier_variable(QTreeWidgetItem* item, const ClaVariable& v)
{
    auto refuser = [&](const QString& tag) {
        commeNoeud(item)->tag = tag;
        poserImages(item, QStringLiteral("VG"), QString());
    };
    QTreeWidgetItem* parent = Noeud::parentDe(item);
    // Any variable under a grey folder is refused with VX.
    if (parent && Image(parent) == QLatin1String("BFG"))
        return refuser(QStringLiteral("VX"));
    const QString& m = x_Select;
    // VE accepts only copy variables, VC and VD accept anything else except their excluded keys,
    // and both then apply the type test. Every other mode refuses copy variables only, and the
    // "Libre" key gets its own picture.
    if (m == QLatin1String("VE")) {
        if (!v.IsExemp())
            return refuser(QStringLiteral("VLX"));
        return typeTest(item, v);
    }
    if (m == QLatin1String("VC") || m == QLatin1String("VD")) {
        if (v.IsExemp())
            return refuser(QStringLiteral("VLX"));
        if ((m == QLatin1String("VC") ? kExclusVC : kExclusVD).contains(v.Key()))
            return refuser(QStringLiteral("VLX"));
        return typeTest(item, v);
    }
    if (v.IsExemp())
        return refuser(QStringLiteral("VLX"));
    commeNoeud(item)->tag = m;
    poserImages(item, v.Key() == QLatin1String("Libre") ? QStringLiteral("SV") : QStringLiteral("VB"), QString());
}

void frmListeVar::typeTest(QTreeWidgetItem* item, const ClaVariable& v)
{
    // "?" accepts any data type. Any other value, the empty string included, must equal the
    // variable's DataType exactly, else the variable is refused with VTX.
    if (x_DataType != QLatin1String("?") && x_DataType != v.DataType()) {
        commeNoeud(item)->tag = QStringLiteral("VTX");
        poserImages(item, QStringLiteral("VG"), QString());
        return;
    }
    commeNoeud(item)->tag = x_Select;
    poserImages(item, QStringLiteral("VB"), QString());
}

// Group mode is a flat list of group folders only, in catalogue order without sorting. The list
// view is cleared and not marked for filling, since this mode keeps the tree view.
void frmListeVar::fm_Construire_arbre_groupes()
{
    tvw_Arbo->setVisible(false);
    tvw_Arbo->clear();
    m_noeuds.clear();
    m_ordre.clear();
    lvw_Liste->clear();
    m_listeAFaire = false;
    tvw_Arbo->setRootIsDecorated(false);
    if (g_Cat) {
        for (const auto& e : g_Cat->Variables()) {
            const ClaVariable& v = *e;
            if (v.IsVar() || !v.IsGroup())
                continue;
            auto* item = new Noeud();
            item->setText(0, v.Title() + QStringLiteral(" (Variables Multi-Lignes)"));
            item->cle = v.Key();
            tvw_Arbo->addTopLevelItem(item);
            m_noeuds.insert(plie(v.Key()), item);
            m_ordre.append(item);
            fm_Qualifier_groupe(item, v);
        }
    }
    fm_Basculer_vue();
}

void frmListeVar::fm_Qualifier_groupe(QTreeWidgetItem* item, const ClaVariable& v)
{
    // A group already tied to a frame is tagged GX and greyed, so choosing it shows a message.
    if (!groupeLie(v.Key())) {
        commeNoeud(item)->tag = QStringLiteral("G");
        poserImages(item, QStringLiteral("BFR"), QStringLiteral("BOR"));
    } else {
        commeNoeud(item)->tag = QStringLiteral("GX");
        poserImages(item, QStringLiteral("BFG"), QStringLiteral("BOG"));
    }
}

void frmListeVar::onExpanded(QTreeWidgetItem* item, bool expanded)
{
    // The icon set here is shadowed by data(), but setting it signals the change so the row
    // repaints.
    const QString ouverte = item->data(0, RoleImageOuverte).toString();
    if (!ouverte.isEmpty())
        item->setIcon(0, icone(expanded ? ouverte : Image(item)));
    if (!g_Cat)
        return;
    // The expanded state is written back to the catalogue (-1 for open, 0 for closed), so the next
    // build reopens the same folders.
    if (ClaVariable* v = g_Cat->Variables().Item(Cle(item)))
        v->setExpanded(expanded ? -1 : 0);
}

// ---------------------------------------------------------------------------
// Views, list, search

void frmListeVar::fm_Basculer_vue()
{
    const bool liste = x_Vue_liste == 1;
    // The list is filled only when it is about to show and is stale.
    if (liste)
        assurerListe();
    tvw_Arbo->setVisible(!liste);
    lvw_Liste->setVisible(liste);
    frame_Recherche->setVisible(liste);
    lbl_Recherche->setVisible(liste);
    lbl_Statut->setVisible(liste);
    lbl_maj_arbo->raise();
    // The display-mode button is greyed in list view, which shows code and name in their own
    // columns.
    m_btnCles->setEnabled(!liste);
    m_btnCles->setIcon(glyphe(QStringLiteral("[K]"), liste));
    bouton(liste ? QStringLiteral("Liste") : QStringLiteral("Arbo"))->setChecked(true);
}

void frmListeVar::assurerListe()
{
    if (m_listeAFaire)
        fm_Remplir_liste_variables();
}

void frmListeVar::fm_Remplir_liste_variables()
{
    m_listeAFaire = false;
    // Whether the list was visible before, so it can be shown again at the end.
    const bool cache = lvw_Liste->isVisible();
    lvw_Liste->setVisible(false);
    lvw_Liste->setUpdatesEnabled(false);
    lvw_Liste->clear();
    const bool tous = chk_AffSelect->isChecked();
    const QString recherche = cbo_Recherche->currentText();
    QList<QTreeWidgetItem*> lignes;
    const QStringMatcher cherche(recherche, Qt::CaseInsensitive);
    for (QTreeWidgetItem* n : std::as_const(m_ordre)) {
        const Noeud* info = commeNoeud(n);
        if (!info->variable)
            continue;
        // Unless "show unselectable" is checked, only variables whose tag equals the mode are
        // listed.
        if (!tous && info->tag != x_Select)
            continue;
        const QString& cle = info->cle;
        const QString code = QStringLiteral("[") + cle + QStringLiteral("]");
        // The search is a case-insensitive substring test on "[key]" or on the node's text: "px"
        // matches "[PX]".
        if (!recherche.isEmpty() && cherche.indexIn(code) < 0 && cherche.indexIn(n->text(0)) < 0)
            continue;
        const ClaVariable* v = g_Cat ? g_Cat->Variables().Item(cle) : nullptr;
        if (!v)
            continue;
        // The classification column shows the parent's title, and the group column the row group's
        // title or "Aucun" for a variable outside any group.
        const ClaVariable* classement = v->NodeParent().isEmpty() ? nullptr : g_Cat->Variables().Item(v->NodeParent());
        const ClaVariable* groupe = v->IsRow() ? g_Cat->Variables().Item(v->RowGroup()) : nullptr;
        auto* row = new QTreeWidgetItem();
        row->setText(0, code);
        row->setText(1, v->Title());
        row->setText(2, classement ? classement->Title() : QString());
        row->setText(3, v->IsRow() ? (groupe ? groupe->Title() : QString()) : QStringLiteral("Aucun"));
        row->setIcon(0, icone(Image(n)));
        row->setData(0, RoleCle, cle);
        lignes.append(row);
    }
    lvw_Liste->addTopLevelItems(lignes);
    // Rows are sorted by the kept column and order, so a refill keeps the user's sort.
    lvw_Liste->sortItems(x_Tri_cle, x_Tri_ordre == 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
    lvw_Liste->setUpdatesEnabled(true);
    const int n = int(lignes.size());
    lbl_Statut->setText(n == 0 ? QStringLiteral("Aucune variable trouvée.")
                        : n == 1 ? QStringLiteral("1 variable trouvée.")
                                 : QString::number(n) + QStringLiteral(" variables trouvées."));
    lvw_Liste->setVisible(cache || x_Vue_liste == 1);
}

void frmListeVar::fm_Remplir_historique(const QString& text)
{
    cbo_Recherche->clear();
    for (const QString& h : g_Historique_Recherche)
        if (!h.isEmpty())
            cbo_Recherche->addItem(h);
    // No history entry is selected, so the edit text is exactly the text given.
    cbo_Recherche->setCurrentIndex(-1);
    cbo_Recherche->setEditText(text);
}

void frmListeVar::fm_Rechercher()
{
    const QString text = cbo_Recherche->currentText();
    if (!text.isEmpty()) {
        auto& h = g_Historique_Recherche;
        // The text moves to the front of the fixed-size history. On [a,b,c], searching b first
        // removes it, giving [a,c,""], then shifts, giving [b,a,c]. A new text d gives [d,a,b],
        // and c is dropped.
        for (size_t i = 0; i < h.size(); ++i) {
            if (h[i] == text) {
                for (size_t j = i; j + 1 < h.size(); ++j)
                    h[j] = h[j + 1];
                h.back().clear();
                break;
            }
        }
        for (size_t j = h.size() - 1; j > 0; --j)
            h[j] = h[j - 1];
        h[0] = text;
        fm_Remplir_historique(text);
    }
    fm_Remplir_liste_variables();
    cbo_Recherche->setFocus();
}

void frmListeVar::fm_Nouvelle_recherche()
{
    fm_Remplir_historique(QString());
    fm_Remplir_liste_variables();
    cbo_Recherche->setFocus();
}

void frmListeVar::fm_Trier(int column)
{
    // Clicking the current column reverses its order; clicking another column sorts it ascending.
    if (column == x_Tri_cle)
        x_Tri_ordre = x_Tri_ordre == 0 ? 1 : 0;
    else
        x_Tri_ordre = 0;
    x_Tri_cle = column;
    const Qt::SortOrder o = x_Tri_ordre == 0 ? Qt::AscendingOrder : Qt::DescendingOrder;
    lvw_Liste->sortItems(column, o);
    lvw_Liste->header()->setSortIndicator(column, o);
}

void frmListeVar::fm_Choisir_cles(const QString& key)
{
    x_Mode_cles = key;
    // In group mode the key display does not apply and nothing is rebuilt; otherwise the rebuild
    // also marks the list stale.
    if (!m_modeGroupes)
        fm_Construire_arbre_variables();
}

// ---------------------------------------------------------------------------
// Selection, clicks, choice

QTreeWidgetItem* frmListeVar::noeud(const QString& key) const
{
    return m_noeuds.value(plie(key));
}

QString frmListeVar::Tag(const QTreeWidgetItem* item)
{
    return item ? item->data(0, RoleTag).toString() : QString();
}

QString frmListeVar::Image(const QTreeWidgetItem* item)
{
    return item ? item->data(0, RoleImage).toString() : QString();
}

QString frmListeVar::Cle(const QTreeWidgetItem* item)
{
    return item ? item->data(0, RoleCle).toString() : QString();
}

namespace {
// A linear scan with a case-insensitive key comparison; it returns null when the key is not
// listed.
QTreeWidgetItem* ligneDe(QTreeWidget* liste, const QString& key)
{
    for (int i = 0; i < liste->topLevelItemCount(); ++i) {
        QTreeWidgetItem* r = liste->topLevelItem(i);
        if (r->data(0, RoleCle).toString().compare(key, Qt::CaseInsensitive) == 0)
            return r;
    }
    return nullptr;
}
} // namespace

void frmListeVar::fm_Clic_noeud(const QString& key)
{
    // The matching row is selected only if the key is a listed variable; folders have no row.
    assurerListe();
    if (QTreeWidgetItem* r = ligneDe(lvw_Liste, key)) {
        lvw_Liste->setCurrentItem(r);
        lvw_Liste->scrollToItem(r);
    }
}

void frmListeVar::fm_Clic_ligne(const QString& key)
{
    QTreeWidgetItem* n = noeud(key);
    if (!n)
        return;
    // Ancestors are expanded so that the selected node can be seen.
    for (QTreeWidgetItem* p = n->parent(); p; p = p->parent())
        p->setExpanded(true);
    tvw_Arbo->setCurrentItem(n);
    tvw_Arbo->scrollToItem(n);
}

void frmListeVar::fm_Double_clic_noeud(const QString& key)
{
    QTreeWidgetItem* n = noeud(key);
    if (!n)
        return;
    tvw_Arbo->setCurrentItem(n);
    fm_Clic_noeud(key);
    // In the browse modes a variable still ends the window with its key.
    if (!btn_Select->isVisibleTo(this) && n->data(0, RoleVariable).toBool() && Tag(n) == x_Select) {
        g_Retour_Cle = Cle(n);
        cacher();
        return;
    }
    // fm_Choisir acts on the tree's current item, which was just set to this node.
    fm_Choisir();
}

void frmListeVar::fm_Double_clic_ligne(const QString& key)
{
    if (!noeud(key))
        return;
    fm_Clic_ligne(key);
    fm_Double_clic_noeud(key);
}

void frmListeVar::fm_Choisir()
{
    QTreeWidgetItem* n = tvw_Arbo->currentItem();
    if (!n)
        return;
    const QString tag = Tag(n);
    // A choice succeeds only when the node's tag equals the mode. A refusal tag shows its reason,
    // and any other tag, such as a folder's "+", does nothing.
    if (tag == x_Select) {
        g_Retour_Cle = Cle(n);
        cacher();
        return;
    }
    const QString variable = QStringLiteral("Choix d'une variable");
    const int style = msgbox::OKOnly | msgbox::Critical;
    if (tag == QLatin1String("VLX"))
        msgbox::show(QStringLiteral("Cette variable ne peut pas être sélectionnée"), style, variable);
    else if (tag == QLatin1String("VTX"))
        msgbox::show(QStringLiteral("Cette variable ne peut pas être sélectionnée :\r\n"
                                    "Son type de donnée est différent de la première variable de la condition."),
                     style, variable);
    else if (tag == QLatin1String("VX"))
        msgbox::show(QStringLiteral("Cette variable ne peut être insérée que dans un seul cadre : \r\n"
                                    "Le cadre associé au groupe multi-lignes auquel elle appartient"),
                     style, variable);
    else if (tag == QLatin1String("GX"))
        msgbox::show(QStringLiteral("Ce groupe de variables multi-lignes est déjà associé à un autre cadre"), style,
                     QStringLiteral("Choix d'un groupe de variables multi-lignes"));
}

void frmListeVar::fm_Annuler()
{
    // Cancelling also drops the loop flag, so the next showing rebuilds everything.
    x_Boucler = false;
    g_Retour_Cle.clear();
    cacher();
}

void frmListeVar::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        fm_Annuler();
        return;
    }
    // Enter in the search box searches, whatever its modifiers.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && cbo_Recherche->hasFocus()) {
        fm_Rechercher();
        return;
    }
    // Entrée in the tree or the list chooses its current entry, as
    // "Sélectionner" does (nothing where "Sélectionner" is hidden).
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier
        && (tvw_Arbo->hasFocus() || lvw_Liste->hasFocus())) {
        if (btn_Select->isVisibleTo(this)) {
            if (lvw_Liste->hasFocus()) {
                QTreeWidgetItem* ligne = lvw_Liste->currentItem();
                // In the list, only a selected current row can be chosen; it first becomes the
                // tree's current item, which fm_Choisir reads.
                if (!ligne || !ligne->isSelected())
                    return;
                fm_Clic_ligne(Cle(ligne));
            }
            fm_Choisir();
        }
        return;
    }
    QDialog::keyPressEvent(e);
}

void frmListeVar::closeEvent(QCloseEvent* e)
{
    // The close box unloads the window; the caller reads "".
    e->accept();
    m_visible = false;
    // The instance is forgotten at once and deleted later, so the next charger() makes and loads a
    // new window.
    s_instance = nullptr;
    deleteLater();
}

// ---------------------------------------------------------------------------
// Printing

void frmListeVar::fm_Imprimer()
{
    try {
        if (x_Vue_liste == 1)
            fm_Imprimer_liste();
        else
            fm_Imprimer_arbre();
    } catch (const std::exception&) {
        // Errors of a toolbar click are ignored; the window stays open.
    }
}

void frmListeVar::fm_Imprimer_arbre()
{
    // Nothing is printed when the list file cannot be created.
    if (!fa_Imp_Creer_fichier_liste(QStringLiteral("Catalogue ") + QStringLiteral("Brivalin") + QStringLiteral(" ")
                                    + (g_Cat ? g_Cat->Title() : QString())))
        return;
    for (int i = 0; i < tvw_Arbo->topLevelItemCount(); ++i) {
        QTreeWidgetItem* r = tvw_Arbo->topLevelItem(i);
        // Top-level entries print at level 0, flagged as folders.
        fa_Imp_Imprimer_ligne_liste(r->text(0), 1, 0);
        fm_Imprimer_branche(r, 0);
    }
    fa_Imp_Terminer_impression_liste();
}

void frmListeVar::fm_Imprimer_branche(QTreeWidgetItem* node, int level)
{
    if (node->childCount() == 0)
        return;
    const int niveau = level + 1;
    for (int i = 0; i < node->childCount(); ++i) {
        QTreeWidgetItem* c = node->child(i);
        // Only nodes tagged "+" print as folders and are walked; variables print at their depth
        // with flag 0.
        const bool dossier = Tag(c) == QLatin1String("+");
        fa_Imp_Imprimer_ligne_liste(c->text(0), dossier ? 1 : 0, niveau);
        if (dossier)
            fm_Imprimer_branche(c, niveau);
    }
}

void frmListeVar::fm_Imprimer_liste()
{
    assurerListe();
    const int n = lvw_Liste->topLevelItemCount();
    // An empty list prints nothing, not even a title.
    if (n == 0)
        return;
    if (!fa_Imp_Creer_fichier_liste(QStringLiteral("Extrait du catalogue ") + QStringLiteral("Brivalin")
                                    + QStringLiteral(" ") + (g_Cat ? g_Cat->Title() : QString())))
        return;
    const QStringList titres = {QStringLiteral("Code"), QStringLiteral("Nom"), QStringLiteral("Classement"),
                                QStringLiteral("Groupe")};
    QList<int> largeurs;
    // Each column is as wide as its widest text, its title included, as measured by the printing
    // code.
    for (int c = 0; c < 4; ++c) {
        int w = fa_Imp_Largeur_texte(titres[c]);
        for (int r = 0; r < n; ++r)
            w = qMax(w, fa_Imp_Largeur_texte(lvw_Liste->topLevelItem(r)->text(c)));
        largeurs << w;
    }
    // Column titles are passed joined by "|", together with the widths and the row count.
    fa_Imp_Debuter_tableau(titres.join(QLatin1Char('|')), largeurs, n);
    for (int r = 0; r < n; ++r) {
        QTreeWidgetItem* row = lvw_Liste->topLevelItem(r);
        fa_Imp_Imprimer_ligne_tableau(r + 1, {row->text(0), row->text(1), row->text(2), row->text(3)});
    }
    fa_Imp_Terminer_tableau();
    fa_Imp_Terminer_impression_liste();
}
