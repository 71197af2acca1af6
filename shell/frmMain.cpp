#include "shell/frmMain.h"

#include "conditions/frmListeVar.h"
#include "editor/BarreFormat.h"
#include "platform/richtext/TXTextControl.h"

#include "document/ClaDoc.h"
#include "editor/frmDoc.h"
#include "platform/AppError.h"
#include "platform/CommonDialog.h"
#include "platform/AccessKeys.h"
#include "platform/MenuKeyboard.h"
#include "platform/MsgBox.h"
#include "rules/ModCatalogue.h"
#include "services/ModComOutils1.h"
#include "services/ModComOutils2.h"
#include "shell/Logo.h"
#include "shell/PanneauEtat.h"
#include "shell/ModDemarrage.h"
#include "shell/ModDocRecents.h"
#include "services/ModJournal.h"
#include "shell/frmApropos.h"
#include "shell/frmComTrace.h"
#include "shell/frmConfig.h"
#include "platform/ModalDialog.h"
#include "platform/Yield.h"
#include "services/global.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QChildEvent>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMouseEvent>
#include <QStyleOption>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QStatusBar>
#include <QHash>
#include <QLocale>
#include <QPainter>
#include <functional>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <QToolBar>
#include <QToolButton>
#include <span>
#include <sys/stat.h>

namespace {

frmMain* g_instance = nullptr;
const char* kPanneaux[4] = {"Page", "Zoom", "Ligne", "Msg"};

int indexPanneau(const QString& key)
{
    for (int i = 0; i < 4; ++i)
        if (key == QLatin1String(kPanneaux[i]))
            return i;
    return -1;
}

} // namespace

// ---------------------------------------------------------------------------
// DocSubWindow
// ---------------------------------------------------------------------------

DocSubWindow::DocSubWindow(frmDoc* doc) : m_doc(doc)
{
    setWidget(doc);
    // Closed, it goes through the document window's one way out
    // (frmDoc::fa_Doc_Retirer), never through Qt's own deletion on close.
    setWindowTitle(doc->windowTitle());
    setWindowIcon(QApplication::windowIcon());
    connect(this, &QMdiSubWindow::windowStateChanged, this,
            [this](Qt::WindowStates avant, Qt::WindowStates apres) { fm_Etat_change(avant, apres); });
}

DocSubWindow::~DocSubWindow()
{
    // Deleted while in the area, the area would make the window that was
    // activated after it the active one, whatever is active now. A window
    // that closed has already left the area's list then.
    frmMain::fa_Main_Sortir_de_sa_zone(this);
}

void DocSubWindow::fm_Etat_change(Qt::WindowStates p_avant, Qt::WindowStates p_apres)
{
    frmMain* m = frmMain::instance();
    if (!m || m->mdiArea() != mdiArea())
        return;
    const Qt::WindowStates reduite = Qt::WindowMinimized | Qt::WindowMaximized;
    // Restored for the first time (its "Restaurer", or the area restoring
    // it behind another it maximises): the size it was made with is its
    // title bar alone.
    if (!(p_apres & reduite) && !std::exchange(m_placee, true))
        setGeometry(m->fa_Main_Place_cascade(this));
    if (!(p_avant & Qt::WindowMinimized) && (p_apres & Qt::WindowMinimized))
        m->fa_Main_Fenetre_reduite(this, p_avant & Qt::WindowMaximized);
    m->fa_Main_Barres_en_vue();
    m->fa_Main_Rendre_clavier();
    // The active window restored from its bar: its activation, which found
    // it minimised, runs now that it shows (the keyboard back in its frame).
    if ((p_avant & Qt::WindowMinimized) && !(p_apres & Qt::WindowMinimized) && m_doc
        && m->mdiArea()->activeSubWindow() == this && m->docActif() == m_doc)
        m_doc->fa_Doc_Activer();
}

bool DocSubWindow::surBoutonFermer(const QPoint& p) const
{
    // The title bar as the sub-window draws it: minimised, it is all there is.
    QStyleOptionTitleBar opt;
    opt.initFrom(this);
    opt.subControls = QStyle::SC_All;
    opt.titleBarFlags = windowFlags();
    opt.titleBarState = int(windowState());
    opt.rect = QRect(0, 0, width(), height());
    return style()->subControlRect(QStyle::CC_TitleBar, &opt, QStyle::SC_TitleBarCloseButton, this).contains(p);
}

bool DocSubWindow::fa_Clic_fermeture_reduite(QObject* receiver, QEvent* e)
{
    const QEvent::Type t = e ? e->type() : QEvent::None;
    if (t != QEvent::MouseButtonPress && t != QEvent::MouseButtonDblClick && t != QEvent::MouseButtonRelease)
        return false;
    auto* sub = qobject_cast<DocSubWindow*>(receiver);
    if (!sub || !e->spontaneous())
        return false;
    const auto* souris = static_cast<QMouseEvent*>(e);
    if (souris->button() != Qt::LeftButton)
        return false;
    const QPoint p = souris->position().toPoint();
    if (t != QEvent::MouseButtonRelease) {
        if (!sub->isMinimized() || !sub->surBoutonFermer(p))
            return false;
        sub->m_pressionFermer = true;
        e->accept();
        return true;
    }
    if (!std::exchange(sub->m_pressionFermer, false))
        return false;
    e->accept();
    if (sub->isMinimized() && sub->surBoutonFermer(p))
        sub->close();
    return true;
}

void DocSubWindow::mouseMoveEvent(QMouseEvent* e)
{
    QMdiSubWindow::mouseMoveEvent(e);
    // The sub-window learns which button of its title bar is under the
    // pointer only when the pointer comes from outside the bar's move area:
    // coming along the title onto "_", the press would go to the title and
    // the first click do nothing. Handled again at the same place, the move
    // area now left, the move finds the button.
    if (!(e->buttons() & Qt::LeftButton))
        QMdiSubWindow::mouseMoveEvent(e);
}

void DocSubWindow::closeEvent(QCloseEvent* e)
{
    // A window taken away (a hidden window on its own now) only waits for
    // its deletion: nothing closes it again.
    if (m_doc && m_doc->fa_Doc_Retiree()) {
        e->ignore();
        return;
    }
    if (m_doc && m_doc->fm_Demander_sauvegarde() == 2) {
        e->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(e);
    if (!e->isAccepted())
        return;
    // Out of the area, the current window staying so, or giving its place
    // to the one used before it; the window goes once no routine of it runs
    // any more (a print it fills, a question it asks further down the stack).
    if (m_doc) {
        m_doc->fa_Doc_Retirer();
    } else {
        if (frmMain* m = frmMain::instance(); m && m->mdiArea() == mdiArea())
            m->fa_Main_Retirer_fenetre(this);
        yield::end(this);
    }
}


// The icons' resources live in a static library: they are registered by hand.
static void initIconResources()
{
    Q_INIT_RESOURCE(icons);
}

// ---------------------------------------------------------------------------
// frmMain
// ---------------------------------------------------------------------------

frmMain::frmMain()
{
    g_instance = this;
    fa_App_Suivre_chargements();
    setWindowTitle(QStringLiteral("Brivalin"));
    {
        QIcon icone;
        for (int t : {16, 24, 32, 48, 64})
            icone.addPixmap(fa_App_Logo(t));
        setWindowIcon(icone);
    }
    QApplication::setWindowIcon(windowIcon());
    m_mdi = new QMdiArea(this);
    m_mdi->setBackground(QColor(0x80, 0x80, 0x80));
    setCentralWidget(m_mdi);
    connect(m_mdi, &QMdiArea::subWindowActivated, this, &frmMain::onSubWindowActivated);
    m_mdi->viewport()->installEventFilter(this);
    // Ctrl+F4 closes the active document window as its close box does, its
    // closing question first; the File menu shows no shortcut for it.
    auto* fermer = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4), this);
    fermer->setContext(Qt::WindowShortcut);
    connect(fermer, &QShortcut::activated, this, [this] {
        if (QMdiSubWindow* w = m_mdi->activeSubWindow())
            w->close();
    });
    buildMenus();
    buildToolbar();
    buildStatusBar();
    fm_Raffraichir_DocRecents_menu();
}

frmMain::~frmMain()
{
    m_demontage = true;
    // The document windows go first, while the main window is still there
    // (at once when nothing of them runs: the program's end, a test's).
    for (QMdiSubWindow* w : m_mdi->subWindowList()) {
        if (auto* sub = qobject_cast<DocSubWindow*>(w); sub && sub->doc()) {
            sub->doc()->fa_Doc_Retirer();
        } else {
            m_mdi->removeSubWindow(w);
            yield::end(w);
        }
    }
    yield::deletePending();
    // The bar outlives this body by a little: it no longer asks this window.
    if (auto* barre = qobject_cast<BarreFormat*>(TX_Barre2))
        barre->setSource({});
    if (g_instance == this)
        g_instance = nullptr;
}

frmMain* frmMain::instance()
{
    return g_instance;
}

void frmMain::buildMenus()
{
    m_menus = new QStackedWidget(this);
    m_menuBar = new QMenuBar(m_menus);
    m_menus->addWidget(m_menuBar);
    setMenuWidget(m_menus);

    QMenu* fichier = m_menuBar->addMenu(QStringLiteral("&Fichier"));
    mnu_Nouveau = fichier->addAction(QStringLiteral("&Nouveau"), QKeySequence(Qt::CTRL | Qt::Key_N),
                                     [this] { mnu_Nouveau_Click(); });
    mnu_Ouvrir = fichier->addAction(QStringLiteral("&Ouvrir..."), QKeySequence(Qt::CTRL | Qt::Key_O),
                                    [this] { mnu_Ouvrir_Click(); });
    fichier->addSeparator();
    mnu_Quitter = fichier->addAction(QStringLiteral("&Quitter"), [this] { close(); });
    fichier->addSeparator();
    for (int i = 0; i < 5; ++i) {
        mnu_DocRecent[i] = fichier->addAction(QString(), [this, i] { mnu_DocRecent_Click(i); });
        mnu_DocRecent[i]->setVisible(false);
    }
    QMenu* outils = m_menuBar->addMenu(QStringLiteral("&Outils"));
    mnu_ListeCat = outils->addAction(QStringLiteral("Liste des &catalogues"), [this] { mnu_ListeCat_Click(); });
    outils->addSeparator();
    mnu_Options = outils->addAction(QStringLiteral("&Options..."), [this] { mnu_Options_Click(); });
    QMenu* aide = m_menuBar->addMenu(QStringLiteral("&?"));
    mnu_Apropos = aide->addAction(QStringLiteral("&A propos de ") + QStringLiteral("Brivalin"),
                                  [this] { mnu_Apropos_Click(); });
    // Once a menu is closed, the keyboard is where it was.
    menukeyboard::watch(m_menuBar);
    // Alt with a letter no menu, button or box takes types nothing
    accesskeys::ignoreUnclaimedAltLetters();
}

// Toolbar icons by their freedesktop names: the desktop's icon theme when it
// has one, else Tango when installed, else the copies the program ships.
void frmMain::fm_Preparer_icones()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    initIconResources();
    QStringList paths = QIcon::themeSearchPaths();
    if (!paths.contains(QStringLiteral(":/icons")))
        paths << QStringLiteral(":/icons");
    QIcon::setThemeSearchPaths(paths);
    QIcon::setFallbackThemeName(QStringLiteral("brivalin"));
    const QString theme = QIcon::themeName();
    if (theme.isEmpty() || theme == QLatin1String("hicolor")) {
        bool tango = false;
        for (const QString& dir : paths)
            tango = tango || QFileInfo::exists(dir + QStringLiteral("/Tango/index.theme"));
        QIcon::setThemeName(tango ? QStringLiteral("Tango") : QStringLiteral("brivalin"));
    }
}

void frmMain::buildToolbar()
{
    Barre1 = addToolBar(QStringLiteral("Barre1"));
    Barre1->setObjectName(QStringLiteral("Barre1"));
    Barre1->setMovable(false);
    fm_Preparer_icones();
    auto icone = [](const char* name) { return QIcon::fromTheme(QString::fromLatin1(name)); };
    auto bouton = [this](const QString& key, const QString& tip, const QIcon& icon) {
        QAction* a = Barre1->addAction(icon, tip, [this, key] { Barre1_ButtonClick(key); });
        a->setObjectName(key);
        a->setToolTip(tip);
        return a;
    };
    btn_Nouveau = bouton(QStringLiteral("Nouveau"), QStringLiteral("Nouveau"), icone("document-new"));
    bouton(QStringLiteral("Ouvrir"), QStringLiteral("Ouvrir"), icone("document-open"));
    bouton(QStringLiteral("Enregistrer"), QStringLiteral("Sauvegarder"), icone("document-save"));
    Barre1->addSeparator()->setObjectName(QStringLiteral("sep"));
    bouton(QStringLiteral("Apercu"), QStringLiteral("Apercu avant impression"), icone("document-print-preview"));
    bouton(QStringLiteral("Imprimer"), QStringLiteral("Imprimer"), icone("document-print"));
    Barre1->addSeparator();
    bouton(QStringLiteral("Couper"), QStringLiteral("Couper"), icone("edit-cut"));
    bouton(QStringLiteral("Copier"), QStringLiteral("Copier"), icone("edit-copy"));
    bouton(QStringLiteral("Coller"), QStringLiteral("Coller"), icone("edit-paste"));
    Barre1->addSeparator();
    m_zoomButton = new QToolButton(Barre1);
    m_zoomButton->setObjectName(QStringLiteral("Zoom"));
    m_zoomButton->setText(QStringLiteral("Zoom"));
    m_zoomButton->setPopupMode(QToolButton::MenuButtonPopup);
    auto* menu = new QMenu(m_zoomButton);
    const char* entrees[7] = {"Feuille entière", "Largeur feuille", "25 %", "50 %", "75 %", "100 %", "200 %"};
    for (int p = 1; p <= 7; ++p)
        menu->addAction(QString::fromUtf8(entrees[p - 1]), [this, p] { Barre1_ZoomMenu(p); });
    m_zoomButton->setMenu(menu);
    connect(m_zoomButton, &QToolButton::clicked, this, [this] { Barre1_ButtonClick(QStringLiteral("Zoom")); });
    Barre1->addWidget(m_zoomButton);
    // The text-format bar of the frame controls, under the toolbar.
    addToolBarBreak();
    auto* barre = new BarreFormat(this);
    TX_Barre2 = barre;
    addToolBar(TX_Barre2);
    // The bar speaks for the frame that has the keyboard in the active
    // document window, and for nothing while none is active.
    barre->setSource([this]() -> TXTextControl* { return m_actif ? m_actif->fa_Doc_Controle_format() : nullptr; });
}

void frmMain::buildStatusBar()
{
    QStatusBar* bar = statusBar();
    // The window is no narrower than the panels at their shortest: a status
    // bar's width is otherwise ignored by the window's layout.
    bar->setSizePolicy(QSizePolicy::Preferred, bar->sizePolicy().verticalPolicy());
    // Sheet, zoom and caret ask for the width of their whole text (120 pixels
    // at least) and shorten their words, never their numbers, when the
    // window is too narrow; the message takes the rest and loses its end.
    for (int i = 0; i < 4; ++i) {
        m_panneaux[i] = i == 3 ? new PanneauEtat(PanneauEtat::Fin, 0, bar) : new PanneauEtat(PanneauEtat::Mots, 120, bar);
        m_panneaux[i]->setObjectName(QString::fromLatin1(kPanneaux[i]));
        bar->addWidget(m_panneaux[i], i == 3 ? 1 : 0);
    }
}

void frmMain::setPanneau(const QString& key, const QString& text)
{
    const int i = indexPanneau(key);
    if (i >= 0) {
        m_panneaux[i]->setTexte(text);
        m_panneaux[i]->setToolTip(text);   // whole, where the panel shortens it
    }
}

QString frmMain::panneau(const QString& key) const
{
    const int i = indexPanneau(key);
    return i >= 0 ? m_panneaux[i]->texte() : QString();
}

void frmMain::setZoomTooltip(const QString& text)
{
    m_zoomButton->setToolTip(text);
}

QString frmMain::zoomTooltip() const
{
    return m_zoomButton->toolTip();
}

frmDoc* frmMain::docActif() const
{
    if (QMdiSubWindow* w = m_mdi->activeSubWindow())
        return qobject_cast<frmDoc*>(w->widget());
    return nullptr;
}

void frmMain::onSubWindowActivated(QMdiSubWindow* w)
{
    if (w) {
        m_utilisees.removeAll(w);
        m_utilisees.prepend(w);
    }
    frmDoc* doc = w ? qobject_cast<frmDoc*>(w->widget()) : nullptr;
    if (doc == m_actif)
        return;
    if (m_actif)
        m_actif->fa_Doc_Desactiver();
    m_actif = doc;
    // The active document window's menu bar stands in place of the main one.
    if (doc && doc->menuBar()) {
        if (m_menus->indexOf(doc->menuBar()) < 0)
            m_menus->addWidget(doc->menuBar());
        m_menus->setCurrentWidget(doc->menuBar());
    } else {
        m_menus->setCurrentWidget(m_menuBar);
    }
    if (doc)
        doc->fa_Doc_Activer();
    if (auto* barre = qobject_cast<BarreFormat*>(TX_Barre2))
        barre->suivre();
}

void frmMain::fa_Main_Retirer_fenetre(QMdiSubWindow* p_fenetre)
{
    m_utilisees.removeAll(nullptr);
    const bool courante = !m_utilisees.isEmpty() && m_utilisees.constFirst() == p_fenetre;
    m_utilisees.removeAll(p_fenetre);
    if (!p_fenetre || !m_mdi->subWindowList().contains(p_fenetre))
        return;
    // The area would activate a window of its own choice when the window
    // it counts as last activated goes (one it never activated, built
    // after the others, included): the window that follows is chosen first.
    if (courante && !m_demontage) {
        // The last one used that shows more than its title bar, else the
        // last one used; none when the user used no other (a host's window
        // built minimised is not activated then).
        QMdiSubWindow* suivante = nullptr;
        for (const QPointer<QMdiSubWindow>& w : std::as_const(m_utilisees)) {
            if (w->isHidden() || !m_mdi->subWindowList().contains(w))
                continue;
            if (!w->isMinimized()) {
                suivante = w;
                break;
            }
            if (!suivante)
                suivante = w;
        }
        const bool maximisee = p_fenetre->isMaximized();
        m_mdi->setActiveSubWindow(suivante);
        if (suivante && maximisee && !suivante->isMinimized() && !suivante->isMaximized())
            suivante->showMaximized();
    }
    m_mdi->removeSubWindow(p_fenetre);
    fa_Main_Barres_en_vue();
}

void frmMain::fa_Main_Sortir_de_sa_zone(QMdiSubWindow* p_fenetre)
{
    QMdiArea* area = p_fenetre ? p_fenetre->mdiArea() : nullptr;
    if (!area || !area->subWindowList().contains(p_fenetre))
        return;
    if (frmMain* m = instance(); m && m->mdiArea() == area)
        m->fa_Main_Retirer_fenetre(p_fenetre);
    else
        area->removeSubWindow(p_fenetre);
}

void frmMain::fa_Main_Fenetre_reduite(QMdiSubWindow* p_fenetre, bool p_maximisee)
{
    if (m_demontage || m_utilisees.isEmpty() || m_utilisees.constFirst() != p_fenetre)
        return;
    if (!p_maximisee) {
        // The area leaves the minimised window current, its bar active and
        // no frame with the keyboard: the one in front takes its place.
        const QList<QMdiSubWindow*> pile = m_mdi->subWindowList(QMdiArea::StackingOrder);
        for (auto it = pile.crbegin(); it != pile.crend(); ++it)
            if (*it != p_fenetre && !(*it)->isHidden() && !(*it)->isMinimized()) {
                m_mdi->setActiveSubWindow(*it);
                return;
            }
        return;
    }
    for (const QPointer<QMdiSubWindow>& w : std::as_const(m_utilisees)) {
        if (w && w != p_fenetre && !w->isHidden() && !w->isMinimized() && m_mdi->subWindowList().contains(w)) {
            QMdiSubWindow* suivante = w;
            m_mdi->setActiveSubWindow(suivante);
            if (!suivante->isMaximized())
                suivante->showMaximized();
            return;
        }
    }
}

void frmMain::fa_Main_Barres_en_vue()
{
    if (m_demontage || std::exchange(m_barresAPlacer, true))
        return;
    QTimer::singleShot(0, this, &frmMain::fm_Placer_barres);
}

void frmMain::fa_Main_Rendre_clavier()
{
    if (m_demontage || std::exchange(m_clavierARendre, true))
        return;
    QTimer::singleShot(0, this, [this] {
        m_clavierARendre = false;
        if (frmDoc* d = m_demontage ? nullptr : docActif())
            d->fm_Rendre_clavier();
    });
}

void frmMain::fa_Main_Choisir_fenetre(QMdiSubWindow* p_fenetre)
{
    if (!p_fenetre || !m_mdi->subWindowList().contains(p_fenetre))
        return;
    // Beside a maximised window the area brings it back maximised as it
    // activates it; in the cascade it comes back to its place, its
    // activation running once it shows (DocSubWindow::fm_Etat_change).
    m_mdi->setActiveSubWindow(p_fenetre);
    if (p_fenetre->isMinimized() && m_mdi->activeSubWindow() == p_fenetre)
        p_fenetre->showNormal();
}

void frmMain::fa_Main_Avancer_edition(QMdiSubWindow* p_fenetre)
{
    if (!p_fenetre || !m_mdi->subWindowList().contains(p_fenetre))
        return;
    // The user's layout: cascaded (or tiled) when some other window shows
    // in its normal state and none is maximised.
    bool cascade = false;
    for (const QMdiSubWindow* w : m_mdi->subWindowList()) {
        if (w == p_fenetre || w->isHidden() || w->isMinimized())
            continue;
        if (w->isMaximized()) {
            cascade = false;
            break;
        }
        cascade = true;
    }
    if (!cascade) {
        p_fenetre->showMaximized();
        if (m_mdi->activeSubWindow() != p_fenetre)
            m_mdi->setActiveSubWindow(p_fenetre);
        return;
    }
    // Built minimised, it has never had a place of its own: it takes its
    // place in the cascade, above the user's windows.
    if (p_fenetre->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
        p_fenetre->showNormal();
    p_fenetre->setGeometry(fa_Main_Place_cascade(p_fenetre));
    if (m_mdi->activeSubWindow() != p_fenetre)
        m_mdi->setActiveSubWindow(p_fenetre);
    p_fenetre->raise();
}

void frmMain::fm_Placer_barres()
{
    m_barresAPlacer = false;
    if (m_demontage)
        return;
    QList<QMdiSubWindow*> icones, agrandies;
    for (QMdiSubWindow* w : m_mdi->subWindowList()) {
        if (w->isHidden())
            continue;
        if (w->isMinimized())
            icones << w;
        else if (w->isMaximized())
            agrandies << w;
    }
    // In the cascade the minimised windows stay where the user put them.
    if (agrandies.isEmpty())
        return;
    const QRect zone = m_mdi->viewport()->rect();
    int haut = zone.bottom() + 1;
    if (!icones.isEmpty()) {
        // Left to right along the bottom, a new row above when one is full
        // (as Fenêtres > Réorganiser les icônes lays them).
        const int hauteur = icones.constFirst()->height();
        int x = zone.left(), y = zone.bottom() + 1 - hauteur;
        for (QMdiSubWindow* w : std::as_const(icones)) {
            if (x > zone.left() && x + w->width() > zone.right() + 1) {
                x = zone.left();
                y -= hauteur;
            }
            if (w->pos() != QPoint(x, y))
                w->move(x, y);
            // Above the windows behind the maximised one, which may reach
            // down there.
            w->raise();
            x += w->width();
        }
        haut = y;
    }
    // Never less than half the area, however many rows of bars.
    const QRect place(zone.left(), zone.top(), zone.width(), std::max(haut - zone.top(), zone.height() / 2));
    for (QMdiSubWindow* w : std::as_const(agrandies))
        if (w->geometry() != place)
            w->setGeometry(place);
}

bool frmMain::eventFilter(QObject* o, QEvent* e)
{
    if (o == m_mdi->viewport() && e->type() == QEvent::Resize)
        fa_Main_Barres_en_vue();
    return QMainWindow::eventFilter(o, e);
}

// ---------------------------------------------------------------------------
// Opening a document window
// ---------------------------------------------------------------------------

namespace {

// The document windows as the user left them. A host's edition window is
// built minimised among them; minimising a window beside a maximised one
// makes the area restore that one (to the strip of a window never shown
// restored) and activate another, so they are put back afterwards.
class EtatFenetres
{
public:
    explicit EtatFenetres(QMdiArea* mdi) : m_mdi(mdi), m_actif(mdi->currentSubWindow())
    {
        for (QMdiSubWindow* w : mdi->subWindowList())
            if (!w->isHidden())
                m_fenetres.push_back({w, etat(w), w->geometry()});
    }
    void retablir() const
    {
        // The others first: putting one back may activate another; the
        // active one last, in its own state.
        const Fenetre* actif = nullptr;
        for (const Fenetre& f : m_fenetres) {
            if (f.w == m_actif)
                actif = &f;
            else
                remettre(f);
        }
        if (m_actif && m_mdi->currentSubWindow() != m_actif)
            m_mdi->setActiveSubWindow(m_actif);
        if (actif)
            remettre(*actif);
    }

private:
    struct Fenetre {
        QPointer<QMdiSubWindow> w;
        Qt::WindowStates etat;
        QRect geometrie;
    };
    static Qt::WindowStates etat(const QMdiSubWindow* w)
    {
        return w->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized);
    }
    static void remettre(const Fenetre& f)
    {
        if (!f.w || (etat(f.w) == f.etat && f.w->geometry() == f.geometrie))
            return;
        if (f.etat & Qt::WindowMaximized) {
            f.w->showMaximized();
            return;
        }
        if (f.etat & Qt::WindowMinimized)
            f.w->showMinimized();
        else if (etat(f.w))
            f.w->showNormal();
        f.w->setGeometry(f.geometrie);
    }
    QMdiArea* m_mdi;
    QPointer<QMdiSubWindow> m_actif;
    std::vector<Fenetre> m_fenetres;
};

} // namespace

frmDoc* frmMain::fa_Main_Ouvrir_document(const QString& p_path, int16_t p_OptionEdition)
{
    if (p_OptionEdition == 0 && g_DefPoste != 100) {
        const QString ext = fc_Extraire_chemin(p_path, 4);
        if (p_path == QLatin1String("+") || (ext != QLatin1String(".bak") && ext != QLatin1String(".ebn"))) {
            msgbox::show(QStringLiteral("Vous n'êtes pas autorisé à ouvrir ce fichier."), msgbox::Critical,
                         QStringLiteral("Ouverture de fichier"));
            return nullptr;
        }
    }
    if (p_OptionEdition > 0 && isMinimized())
        showNormal();
    if (p_OptionEdition == 0 || p_OptionEdition == 4)
        fa_Main_Nouveau_DocRecent(p_path);
    fa_App_Tracer(QStringLiteral("Création formulaire document"));

    const EtatFenetres fenetresUtilisateur(m_mdi);
    auto* doc = new frmDoc;
    doc->x_Amorce_FilePath = p_path;
    doc->x_Amorce_Edition = p_OptionEdition;
    auto* sub = new DocSubWindow(doc);
    m_mdi->addSubWindow(sub);
    // The loading runs before the window shows, as a form loads before it
    // appears; it lets events run, which may take the window away.
    const yield::Hold garde(sub);
    doc->fa_Doc_Charger();
    if (garde.ended() || doc->fa_Doc_Retiree()) {
        doc->fa_Doc_Retirer();
        return nullptr;   // closed or taken away while its loading let events run
    }
    sub->setWindowTitle(doc->windowTitle());
    if (doc->x_Amorce_FilePath == QLatin1String("?")) {
        doc->fa_Doc_Retirer();
        return nullptr;
    }
    if (p_OptionEdition <= 0) {
        sub->showMaximized();
    } else {
        // A window that is not enabled is not activated by its minimising.
        sub->setEnabled(false);
        sub->showMinimized();
        sub->setEnabled(true);
        fenetresUtilisateur.retablir();
    }
    if (p_OptionEdition <= 0 && m_mdi->activeSubWindow() != sub)
        m_mdi->setActiveSubWindow(sub);
    else if (m_actif == doc)
        doc->fa_Doc_Activer();
    if ((p_OptionEdition == 0 || p_OptionEdition == 4) && doc->x_Doc)
        doc->fa_Doc_Zoomer_document(doc->x_Doc->ZoomCode());
    return doc;
}

void frmMain::fa_Main_Nouveau_DocRecent(const QString& p_path)
{
    fa_App_Ajouter_DocRecent(p_path);
    fm_Raffraichir_DocRecents_menu();
    fa_App_Raffraichir_DocRecents();
}

void frmMain::fm_Raffraichir_DocRecents_menu()
{
    for (QAction* a : mnu_DocRecent)
        a->setVisible(false);
    int n = 0;
    for (int i = 0; i < 5; ++i) {
        if (g_DocRecents[i].doc.isEmpty())
            continue;
        ++n;
        mnu_DocRecent[i]->setText(QStringLiteral("&") + QString::number(n) + QStringLiteral(" ") + g_DocRecents[i].doc);
        mnu_DocRecent[i]->setVisible(true);
    }
}

int32_t frmMain::fa_Main_Choisir_couleur(int32_t p_Couleur)
{
    return commondialog::chooseColor(p_Couleur);
}

void frmMain::mnu_Nouveau_Click()
{
    fa_Main_Ouvrir_document(QStringLiteral("+"), 0);
}

void frmMain::mnu_Ouvrir_Click()
{
    try {
        const QString appli = QStringLiteral("Brivalin");
        commondialog::Request r;
        r.kind = commondialog::Kind::Open;
        if (g_DefPoste == 100) {
            r.title = QStringLiteral("Ouvrir un modèle de document ou un document ") + appli;
            r.filter = QStringLiteral("Fichiers ") + appli + QStringLiteral(" (*.dbn;*.ebn)|*.dbn;*.ebn")
                       + QStringLiteral("|Modèles (*.dbn)|*.dbn|Documents (*.ebn)|*.ebn|Sauvegardes (*.bak)|*.bak");
        } else {
            r.title = QStringLiteral("Ouvrir un document ") + appli;
            r.filter = QStringLiteral("Documents (*.ebn)|*.ebn|Sauvegardes (*.bak)|*.bak");
        }
        r.defaultExtension = g_DefPoste == 100 ? QStringLiteral("dbn") : QStringLiteral("ebn");
        r.folder = v_Dossier_ouverture;
        r.filterIndex = 1;
        const commondialog::Reply reply = commondialog::ask(r);
        if (!reply.accepted)
            throw AppError(apperr::DialogCancelled, QStringLiteral("Annulé"));
        const QString fichier = reply.path;
        v_Dossier_ouverture = fc_Extraire_chemin(fichier, 6);
        if (fa_Fic_Fichier_Disponible(fichier, this))
            fa_Main_Ouvrir_document(fichier, 0);
        else
            msgbox::show(QStringLiteral("Ce fichier est déjà ouvert"), msgbox::Critical);
    } catch (const std::exception&) {
        // Cancel and every error end the command silently.
    }
}

void frmMain::mnu_DocRecent_Click(int Index)
{
    if (Index < 0 || Index > 4)
        return;
    const QString path = g_DocRecents[Index].rep;
    if (fa_Fic_Fichier_Disponible(path, this))
        fa_Main_Ouvrir_document(path, 0);
    else
        msgbox::show(QStringLiteral("Ce fichier est déjà ouvert"), msgbox::Critical);
}

void frmMain::mnu_Options_Click()
{
    {
        frmConfig options(this);
        modaldialog::exec(options);
    }
    if (g_Journal)
        setPanneau(QStringLiteral("Msg"), QStringLiteral("Traçage avec sortie fichier activé."));
}

void frmMain::mnu_Apropos_Click()
{
    frmApropos box(this);
    modaldialog::exec(box);
}

namespace {

// The area's windows shown, minimised ones (icons) apart, and the part of
// the area the others take: all of it but the row of icons.
struct Disposition {
    QList<QMdiSubWindow*> icones, fenetres;
    QRect zone, libre;
    int hauteurIcone = 0;

    explicit Disposition(const QMdiArea* mdi)
    {
        for (QMdiSubWindow* w : mdi->subWindowList()) {
            if (w->isHidden())
                continue;
            (w->isMinimized() ? icones : fenetres) << w;
        }
        zone = mdi->viewport()->rect();
        // The height of an icon: a minimised window is its title bar.
        hauteurIcone = icones.isEmpty() ? 0 : icones.constFirst()->height();
        libre = QRect(zone.left(), zone.top(), zone.width(), std::max(zone.height() - hauteurIcone, 100));
    }

    // Window i of n in the cascade: each a title bar lower and to the right
    // of the previous one, all of the same size: the free part less the
    // offsets, but never below two thirds of it (the cascade starts again at
    // the top when full).
    QRect cascade(int i, int n, int pas) const
    {
        const int largeur = std::max(libre.width() - pas * (n - 1), libre.width() * 2 / 3);
        const int hauteur = std::max(libre.height() - pas * (n - 1), libre.height() * 2 / 3);
        const int places = std::max(1, std::min((libre.width() - largeur) / pas, (libre.height() - hauteur) / pas) + 1);
        const int k = i % places;
        return QRect(libre.left() + k * pas, libre.top() + k * pas, largeur, hauteur);
    }
};

} // namespace

QRect frmMain::fa_Main_Place_cascade(const QMdiSubWindow* p_fenetre) const
{
    const Disposition d(m_mdi);
    const int pas = std::max(style()->pixelMetric(QStyle::PM_TitleBarHeight), 20);
    const qsizetype i = d.fenetres.indexOf(const_cast<QMdiSubWindow*>(p_fenetre));
    const int n = int(d.fenetres.size()) + (i < 0 ? 1 : 0);
    return d.cascade(i < 0 ? n - 1 : int(i), n, pas);
}

void frmMain::fa_Main_Arranger(int p_Arrangement)
{
    // A maximised window restored to its place hands the keyboard to its
    // sub-window: the active document gives it back to its frame once the
    // windows are placed.
    struct ClavierRendu {
        const frmMain* m;
        ~ClavierRendu()
        {
            if (frmDoc* d = m->docActif())
                d->fm_Rendre_clavier();
        }
    } clavier{this};
    const Disposition d(m_mdi);
    const QList<QMdiSubWindow*>& icones = d.icones;
    const QList<QMdiSubWindow*>& fenetres = d.fenetres;
    const QRect& zone = d.zone;
    const int hauteurIcone = d.hauteurIcone;
    if (p_Arrangement == Icones) {
        // Left to right along the bottom, a new row above when one is full.
        int x = 0, y = zone.bottom() + 1 - hauteurIcone;
        for (QMdiSubWindow* w : icones) {
            const QSize t = w->size();
            if (x > 0 && x + t.width() > zone.width()) {
                x = 0;
                y -= hauteurIcone;
            }
            w->move(x, y);
            x += t.width();
        }
        return;
    }
    if (fenetres.isEmpty())
        return;
    // The windows leave the row of icons free.
    const QRect& libre = d.libre;
    const int n = int(fenetres.size());
    if (p_Arrangement == Cascade) {
        const int pas = std::max(style()->pixelMetric(QStyle::PM_TitleBarHeight), 20);
        for (int i = 0; i < n; ++i) {
            QMdiSubWindow* w = fenetres[i];
            if (w->isMaximized())
                w->showNormal();
            w->setGeometry(d.cascade(i, n, pas));
            w->raise();
        }
        if (QMdiSubWindow* actif = m_mdi->activeSubWindow(); actif && fenetres.contains(actif))
            actif->raise();
        return;
    }
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* w = fenetres[i];
        if (w->isMaximized())
            w->showNormal();
        if (p_Arrangement == MosaiqueHorizontale)   // one under the other, each the area's width
            w->setGeometry(libre.left(), libre.top() + libre.height() * i / n, libre.width(),
                           libre.height() * (i + 1) / n - libre.height() * i / n);
        else                                          // side by side, each the area's height
            w->setGeometry(libre.left() + libre.width() * i / n, libre.top(),
                           libre.width() * (i + 1) / n - libre.width() * i / n, libre.height());
    }
}

void frmMain::mnu_ListeCat_Click()
{
    fa_Cat_Consulter_catalogues();
}

void frmMain::Barre1_ButtonClick(const QString& key)
{
    try {
        if (key == QLatin1String("Nouveau")) {
            mnu_Nouveau_Click();
            return;
        }
        if (key == QLatin1String("Ouvrir")) {
            mnu_Ouvrir_Click();
            return;
        }
        frmDoc* doc = docActif();
        if (!doc)
            return;
        // The command is the window's own while it runs.
        const yield::Hold garde(doc);
        if (key == QLatin1String("Enregistrer"))
            doc->mnu_Sauver_Click();
        else if (key == QLatin1String("Apercu"))
            doc->mnu_Apercu_Click();
        else if (key == QLatin1String("Imprimer"))
            doc->mnu_Imprimer_Click();
        else if (key == QLatin1String("Couper"))
            doc->fa_Doc_Btn_Couper();
        else if (key == QLatin1String("Copier"))
            doc->fa_Doc_Btn_Copier();
        else if (key == QLatin1String("Coller"))
            doc->fa_Doc_Btn_Coller();
        else if (key == QLatin1String("Zoom"))
            doc->fa_Doc_Zoomer_document(QString());
    } catch (const std::exception&) {
    }
}

void frmMain::Barre1_ZoomMenu(int p)
{
    try {
        if (frmDoc* doc = docActif()) {
            const yield::Hold garde(doc);
            doc->mnu_Zoom_Click(p - 1);
        }
    } catch (const std::exception&) {
    }
}

// ---------------------------------------------------------------------------
// Start and end
// ---------------------------------------------------------------------------

void frmMain::fa_Main_Placer()
{
    const QRect ecran = QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry()
                                                      : QRect(0, 0, 1280, 800);
    // Lengths in twips, written as whole numbers and read in the user's
    // number format (or the plain one).
    const auto lire = [](const char* key, int def) {
        const QString t = GetSetting(kAppli, kSectionConfiguration, QString::fromLatin1(key), QString()).trimmed();
        bool ok = false;
        float v = QLocale().toFloat(t, &ok);
        if (!ok)
            v = t.toFloat(&ok);
        return ok && std::isfinite(v) && std::fabs(v) < 1e8f ? int(v) : def;
    };
    const int w = lire("Main_Width", ecran.width() * 15 / 2) / 15;
    const int h = lire("Main_Height", ecran.height() * 15 / 2) / 15;
    const int l = lire("Main_Left", (ecran.width() * 15 - w * 15) / 2) / 15;
    const int t = lire("Main_Top", (ecran.height() * 15 - h * 15) / 2) / 15;
    setGeometry(l, t, std::max(w, 200), std::max(h, 150));
    m_etatDemarrage = fc_Texte2Entier(GetSetting(kAppli, kSectionConfiguration, QStringLiteral("Main_State")), 0);
    setWindowTitle(QStringLiteral("Brivalin"));
    m_place = true;
}

void frmMain::fa_Main_Ajouter_porteur(QObject* window, bool unload)
{
    if (window && !fa_Main_Est_porteur(window))
        m_porteurs.append(Porteur{window, unload});
}

QPixmap frmMain::Iml_Grid(const QString& key)
{
    static QHash<QString, QPixmap> images;
    if (images.isEmpty()) {
        const auto dessiner = [](const std::function<void(QPainter&)>& f) {
            QPixmap p(16, 16);
            p.fill(Qt::transparent);
            QPainter g(&p);
            g.setRenderHint(QPainter::Antialiasing);
            f(g);
            return p;
        };
        const auto caseVide = [](QPainter& g) {
            g.setPen(QPen(QColor(64, 64, 64), 1));
            g.setBrush(Qt::white);
            g.drawRect(QRectF(2.5, 2.5, 11, 11));
        };
        const auto coche = [](QPainter& g, const QColor& c, qreal w) {
            g.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            g.setBrush(Qt::NoBrush);
            g.drawPolyline(QPolygonF({QPointF(4, 8.5), QPointF(7, 11.5), QPointF(12.5, 4.5)}));
        };
        images.insert(QStringLiteral("CocheVert"), dessiner([&](QPainter& g) { coche(g, QColor(0, 150, 0), 2.5); }));
        images.insert(QStringLiteral("Case"), dessiner(caseVide));
        images.insert(QStringLiteral("Coche"), dessiner([&](QPainter& g) {
            caseVide(g);
            coche(g, Qt::black, 1.8);
        }));
        images.insert(QStringLiteral("CroixRouge"), dessiner([](QPainter& g) {
            g.setPen(QPen(QColor(210, 0, 0), 2.5, Qt::SolidLine, Qt::RoundCap));
            g.drawLine(QPointF(4, 4), QPointF(12, 12));
            g.drawLine(QPointF(12, 4), QPointF(4, 12));
        }));
        images.insert(QStringLiteral("FlecheJaune"), dessiner([](QPainter& g) {
            g.setPen(QPen(QColor(128, 96, 0), 1));
            g.setBrush(QColor(255, 210, 0));
            g.drawPolygon(QPolygonF({QPointF(2, 5.5), QPointF(8, 5.5), QPointF(8, 2), QPointF(14, 8),
                                     QPointF(8, 14), QPointF(8, 10.5), QPointF(2, 10.5)}));
        }));
        images.insert(QStringLiteral("Un"), dessiner([](QPainter& g) {
            QFont f = g.font();
            f.setBold(true);
            f.setPixelSize(13);
            g.setFont(f);
            g.setPen(QColor(0, 0, 160));
            g.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("1"));
        }));
    }
    return images.value(key);
}

bool frmMain::fa_Main_Est_porteur(const QObject* window) const
{
    for (const Porteur& p : m_porteurs)
        if (p.window && p.window.data() == window)
            return true;
    return false;
}

void frmMain::fa_Main_Demarrer()
{
    if (!m_place)
        fa_Main_Placer();
    fm_Raffraichir_DocRecents_menu();
    if (g_DefPoste == 100) {
        v_Dossier_ouverture = g_Racine_Documents;
        mnu_Nouveau->setEnabled(true);
        btn_Nouveau->setVisible(true);
        if (m_etatDemarrage == 2)
            showMaximized();
        else if (m_etatDemarrage == 1)
            showMinimized();
        else
            show();
        mnu_Nouveau_Click();
    } else {
        v_Dossier_ouverture = g_Racine_Editions;
        mnu_Nouveau->setEnabled(false);
        btn_Nouveau->setVisible(false);
        showMinimized();
    }
}

void frmMain::closeEvent(QCloseEvent* e)
{
    // Each document window puts its closing question first; one cancel
    // cancels all, and nothing has closed then. A document answered "Non"
    // in a round that another cancelled is no longer locked: its window
    // stays open as it was, to be saved later.
    const QList<QMdiSubWindow*> sous = m_mdi->subWindowList();
    QList<QPointer<frmDoc>> refuses;
    for (QMdiSubWindow* w : sous) {
        auto* sub = qobject_cast<DocSubWindow*>(w);
        frmDoc* doc = sub ? sub->doc() : nullptr;
        if (!doc)
            continue;
        const int r = doc->fm_Demander_sauvegarde();
        if (r == 7)
            refuses << doc;
        if (r == 2) {
            for (const QPointer<frmDoc>& d : refuses)
                if (d && d->x_Doc)
                    d->x_Doc->setLocked(false);
            e->ignore();
            return;
        }
    }
    for (QMdiSubWindow* w : sous) {
        if (!m_mdi->subWindowList().contains(w))
            continue;
        if (!w->close()) {
            e->ignore();
            return;
        }
    }
    // The host carriers first, in the order they were loaded (each goes
    // once its own routine, a host's order under way, has returned); then
    // the variable chooser, and the trace window when the console trace is on.
    for (const Porteur& p : m_porteurs)
        if (p.unload && p.window)
            yield::end(p.window.data());
    m_porteurs.clear();
    frmListeVar::decharger();
    if (g_Trace_console)
        frmComTrace::unload();
    try {
        QString affichage;
        fc_Tableau2Chaine(affichage, std::span<int16_t>(g_Affichage));
        SaveSetting(kAppli, kSectionConfiguration, QStringLiteral("Affichage"), affichage);
        const int etat = isMinimized() ? 1 : (isMaximized() ? 2 : 0);
        SaveSetting(kAppli, kSectionConfiguration, QStringLiteral("Main_State"), QString::number(etat));
        if (etat == 0) {
            SaveSetting(kAppli, kSectionConfiguration, QStringLiteral("Main_Left"), QString::number(geometry().x() * 15));
            SaveSetting(kAppli, kSectionConfiguration, QStringLiteral("Main_Top"), QString::number(geometry().y() * 15));
            SaveSetting(kAppli, kSectionConfiguration, QStringLiteral("Main_Width"), QString::number(width() * 15));
            SaveSetting(kAppli, kSectionConfiguration, QStringLiteral("Main_Height"), QString::number(height() * 15));
        }
    } catch (const std::exception&) {
    }
    e->accept();
    m_fermee = true;
    // The program ends with its main window, whatever other window is still
    // open (a rejects notebook, the hidden preview window, a box a routine
    // further down the stack still shows): every event loop returns.
    yield::endProgram();
    QCoreApplication::quit();
}

// ---------------------------------------------------------------------------

namespace {

// Two names of one file, as the file system tells: for files that exist, the
// same file (links, "." and ".." parts, another letter case on a file system
// that ignores it, a Windows share); otherwise the same path once its folder
// is resolved. Letter case counts where the file system keeps it: "a.dbn" and
// "A.dbn" are two files there.
bool memeFichier(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    if (a == b || QDir::cleanPath(a) == QDir::cleanPath(b))
        return true;
    struct stat sa {}, sb {};
    const bool existeA = ::stat(QFile::encodeName(a).constData(), &sa) == 0;
    const bool existeB = ::stat(QFile::encodeName(b).constData(), &sb) == 0;
    if (existeA && existeB && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino)
        return true;
    if (existeA != existeB)
        return false;
    // The folder resolved, the name as it is written.
    const auto chemin = [](const QString& p) {
        const QFileInfo f(p);
        const QString dossier = QFileInfo(f.absolutePath()).canonicalFilePath();
        return (dossier.isEmpty() ? QDir::cleanPath(f.absolutePath()) : dossier) + QLatin1Char('/') + f.fileName();
    };
    return chemin(a) == chemin(b);
}

} // namespace

bool fa_Fic_Fichier_Disponible(const QString& p_path, const QWidget* window)
{
    for (frmDoc* w : frmDoc::fenetres()) {
        if (w != window && memeFichier(w->fa_Doc_Fichier_present(), p_path))
            return false;
    }
    return true;
}
