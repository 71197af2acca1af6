// frmDoc, editing side: construction, life cycle, layout, zoom and page navigation,
// status bar, display options, toolbar commands.

#include "editor/frmDoc.h"
#include "edition/ModImpression.h"

#include "document/ClaCadre.h"
#include "document/ClaChamp.h"
#include "document/ColChamps.h"
#include "document/ClaDoc.h"
#include "document/ClaPage.h"
#include "document/ColCadres.h"
#include "document/ColPages.h"
#include "document/CodeZoom.h"
#include "editor/BarreFormat.h"
#include "editor/ModCadre.h"
#include "editor/ReglePara.h"
#include "editor/ModPressePapiers.h"
#include "platform/MemoryTuning.h"
#include "platform/MenuKeyboard.h"
#include "platform/MsgBox.h"
#include "platform/Yield.h"
#include "platform/richtext/TXTextControl.h"
#include "rules/ClaCat.h"
#include "services/ModApplication.h"
#include "services/ModJournal.h"
#include "shell/frmCarnet.h"
#include "shell/frmMain.h"
#include "services/global.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScrollBar>
#include <QToolButton>
#include <cmath>

namespace {

// Twips per pixel of the screen at zoom 100.
constexpr int kTwipsParPixel = 15;
// Scroll values start at -kMarge, which leaves a margin above and to the left of the sheet.
// fm_Disposer's m_sheetLeft is zoomA(360) - zoomA(value + 360): at value -360 that is zoomA(360) -
// zoomA(0), the full margin; at value 0 it is zoomA(360) - zoomA(360) = 0, so the sheet is flush
// with the work area's edge.
constexpr int kMarge = 360;       // margin around the sheet, sheet twips
// Added to the sheet size when a fit zoom is computed. Example: a work area 9000 twips wide and a
// sheet 11906 wide give 9000 * 100 / (11906 + 720) = 71.28, rounded to 71.
constexpr int kMargeAjuste = 720; // margin of the fit codes
// Lower bound of the clamp in fm_Appliquer_zoom. A fit code on a tiny window that works out to 12
// becomes 20.
constexpr int kZoomMin = 20;
constexpr int kCouleurCommande = 0xC0FFFF;

// A function-local static, so the list is built on first use. The constructor adds each window;
// the destructor and fa_Doc_Retirer remove it. fenetres hands out a QList by value.
QList<frmDoc*>& registre()
{
    static QList<frmDoc*> list;
    return list;
}

// Number written with a leading blank when not negative.
QString nombre(long long n)
{
    // Example: 5 gives " 5" and -3 gives "-3", so the status panels keep a fixed column for the
    // sign.
    return n < 0 ? QString::number(n) : QStringLiteral(" ") + QString::number(n);
}

int arrondiPair(double v)
{
    // Example: 62.5 becomes 62 and 63.5 becomes 64.
    v = std::nearbyint(v);   // default rounding: halves to even
    // The result is clamped to plus or minus kZoomCodeMax. A value that is neither >= 0 nor < 0
    // (NaN) falls through to 0.
    return v >= 0 ? int(std::min(v, double(kZoomCodeMax))) : v < 0 ? int(std::max(v, -double(kZoomCodeMax))) : 0;
}

// Leading number of a text (0 when it does not begin with one).
int nombreEnTete(const QString& code)
{
    // Used by fm_Appliquer_zoom for every zoom code other than the fit codes P and L.
    return fc_Pourcentage_code_zoom(code);
}

} // namespace

// ---------------------------------------------------------------------------
// frmDoc: construction
// ---------------------------------------------------------------------------

frmDoc::frmDoc(QWidget* parent) : QWidget(parent)
{
    // Registered before any control exists, so fenetres lists the window for as long as it is
    // being built.
    registre().append(this);
    // Closing does not destroy the widget. Its deletion is left to whoever owns it, after
    // fa_Doc_Retirer or a close.
    setAttribute(Qt::WA_DeleteOnClose, false);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    // Without auto-fill, the white Window colour set just above would not be painted behind the
    // children.
    setAutoFillBackground(true);
    QFont f(QStringLiteral("Verdana"));
    f.setPointSizeF(8.25);
    setFont(f);
    setFocusPolicy(Qt::StrongFocus);
    // Controls first (scene, rulers, scroll bars, the index-0 templates), then the window's own
    // menu bar whose commands act on them.
    buildControls();
    buildMenus();
}

// The status bar speaks for the active document window: another one (a
// host's edition built beside the user's windows) leaves it alone.
static frmMain* barreEtat(const frmDoc* w)
{
    // Without a main window there is no status bar, and every panel write becomes a no-op.
    frmMain* m = frmMain::instance();
    if (!m)
        return nullptr;
    // The current one, which stays so while another program is active.
    const QMdiSubWindow* courante = m->mdiArea()->currentSubWindow();
    // With no current sub-window, actif is null and any window may write. Otherwise only the
    // window shown in the current sub-window gets the main window back. Example: while A is
    // current, B's teardown gets nullptr and leaves A's panels alone.
    const QWidget* actif = courante ? courante->widget() : nullptr;
    return actif && actif != w ? nullptr : m;
}

frmDoc::~frmDoc()
{
    // Removed first, so nothing walking fenetres during the teardown below reaches a
    // half-destroyed window.
    registre().removeAll(this);
    // What the program clipboard holds of this document outlives the window.
    fa_PP_Liberer_document(x_Doc.get());
    fa_PP_Liberer_document(x_DocModel.get());
    // Unload: the panels go blank (unless they speak for another window),
    // then the document, its model and catalogue go.
    if (barreEtat(this))
        fa_Doc_Desactiver();
    // The global active control is cleared only when it lives in this window's scene, which is
    // deleted a few lines down.
    if (g_TX_Actif && g_TX_Actif->scene() == m_scene)
        g_TX_Actif = nullptr;
    // Cleared only when the global catalogue is this window's own, so another window's catalogue
    // stays current.
    if (g_Cat && g_Cat == x_Cat.get())
        g_Cat = nullptr;
    // The handles are deleted here only when they are outside the scene. Inside it, deleting the
    // scene takes them, and deleting them twice is avoided.
    if (m_poignees && !m_poignees->scene())
        delete m_poignees;
    m_poignees = nullptr;
    delete m_scene;   // the items (sheets, frame controls) go with it
    m_scene = nullptr;
    // TX_Copy was made with no parent item, so it is not in the scene and goes on its own.
    delete TX_Copy;
    // The document, its model and its catalogue go after the controls that showed them.
    x_Doc.reset();
    x_DocModel.reset();
    x_Cat.reset();
    if (m_menuBar)
        delete m_menuBar.data();
    // What the window took (its drawing caches, a large model's memory) goes
    // back once it is gone.
    memorytuning::releaseAfterWork();
}

QList<frmDoc*> frmDoc::fenetres()
{
    // A copy of the registry is returned, so callers may close windows while they iterate.
    return registre();
}

void frmDoc::fa_Doc_Retirer()
{
    // m_retiree makes a second call a no-op. closeEvent also reads it to refuse closes while the
    // window waits for deletion.
    if (m_retiree)
        return;
    m_retiree = true;
    // Out of the registry at once: fenetres stops listing the window even though the object lives
    // on until deleted.
    registre().removeAll(this);
    // Those who hear of it (a host's edition) may return its print job
    // first, where its lines are logged.
    Q_EMIT retiree();
    fa_Imp_Liberer_fenetre(this);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        // Out of the area before it hides: hidden there, it would hand the
        // keyboard, and with it the activation, to whatever window comes
        // next in the focus chain.
        frmMain::fa_Main_Sortir_de_sa_zone(sub);
        sub->hide();
        yield::end(sub);
    } else {
        hide();
        yield::end(this);
    }
}

void frmDoc::buildControls()
{
    // NoIndex makes the scene find items by a linear search instead of keeping a BSP tree, which
    // suits frame controls that are moved and resized often.
    m_scene = new QGraphicsScene(this);
    m_scene->setBackgroundBrush(QColor(0xE0, 0xE0, 0xE0));
    m_scene->setItemIndexMethod(QGraphicsScene::NoIndex);

    TX_Regle = new ReglePara(this);
    // The document is marked as needing an update only when it is not locked. While it loads or
    // saves, ruler changes leave it untouched.
    connect(TX_Regle, &ReglePara::Change, this, [this](int, int, int, int) {
        // Both rulers are drawn again.
        TX_Reglepage->update();
        TX_Regle->update();
        if (x_Doc && !x_Doc->Locked())
            x_Doc->NeedUpdate(true);
    });
    TX_Reglepage = new PageRuler(this);
    // The view is a child of the page ruler. fm_Disposer places it at PageRuler::Inset inside the
    // ruler, so the ruler's edges stay visible around it.
    pic_Espace = new QGraphicsView(m_scene, TX_Reglepage);
    pic_Espace->setFrameShape(QFrame::NoFrame);
    // The view's own scroll bars are off: scrolling is done by asc_Horizontal and asc_Vertical,
    // which move the scene rectangle in applyViewOrigin.
    pic_Espace->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pic_Espace->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Anchors the scene rectangle at the viewport's top-left corner rather than centring it.
    pic_Espace->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pic_Espace->setBackgroundBrush(QColor(0xE0, 0xE0, 0xE0));
    pic_Espace->setRenderHint(QPainter::Antialiasing, false);
    pic_Espace->setRenderHint(QPainter::TextAntialiasing, true);
    pic_Espace->setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    // eventFilter watches the view for Resize, which re-applies the origin, and for
    // ShortcutOverride, which refreshes Annuler and Répéter.
    pic_Espace->installEventFilter(this);
    // Tab typed in a frame stays in the frame.
    TXTextControl::keepTabKeys(pic_Espace);

    asc_Horizontal = new QScrollBar(Qt::Horizontal, this);
    asc_Vertical = new QScrollBar(Qt::Vertical, this);
    // Both ranges are collapsed to the single value -kMarge until fm_Disposer sets a maximum from
    // the sheet and work area sizes.
    asc_Horizontal->setRange(-kMarge, -kMarge);
    asc_Vertical->setRange(-kMarge, -kMarge);
    connect(asc_Horizontal, &QScrollBar::valueChanged, this, &frmDoc::onHorizontal);
    connect(asc_Vertical, &QScrollBar::valueChanged, this, &frmDoc::onVertical);

    pic_Navipages = new QWidget(this);
    // Helper that builds one navigation button. bar puts the text | on the first and last buttons
    // to tell them from the single-step ones.
    auto bouton = [this](QToolButton*& b, Qt::ArrowType arrow, const QString& tip, bool bar) {
        b = new QToolButton(pic_Navipages);
        b->setArrowType(arrow);
        b->setToolTip(tip);
        b->setAutoRaise(true);
        // NoFocus keeps a click on a navigation button from taking the keyboard away from the
        // frame being edited.
        b->setFocusPolicy(Qt::NoFocus);
        if (bar)
            b->setText(QStringLiteral("|"));
    };
    bouton(btn_1erPage, Qt::LeftArrow, QStringLiteral("Première feuille"), true);
    bouton(btn_PagePrec, Qt::LeftArrow, QStringLiteral("Feuille précédente"), false);
    bouton(btn_PageSuiv, Qt::RightArrow, QStringLiteral("Feuille suivante"), false);
    bouton(btn_DerPage, Qt::RightArrow, QStringLiteral("Dernière feuille"), true);
    // Each button does nothing while no document is loaded yet.
    connect(btn_1erPage, &QToolButton::clicked, this, [this] { if (x_Doc) x_Doc->FirstPage(); });
    connect(btn_PagePrec, &QToolButton::clicked, this, [this] { if (x_Doc) x_Doc->PreviousPage(); });
    connect(btn_PageSuiv, &QToolButton::clicked, this, [this] { if (x_Doc) x_Doc->NextPage(); });
    connect(btn_DerPage, &QToolButton::clicked, this, [this] { if (x_Doc) x_Doc->LastPage(); });

    // Templates: the sheet picture 0 (also where removed frames' controls are
    // parked), the frame control 0 and its name tag 0, the hidden copy control.
    pic_Page.push_back(new SheetItem(this, 0));
    m_scene->addItem(pic_Page[0]);
    // The template sheet is never shown. Only sheets at index 1 and up are made visible by
    // x_doc_PageChange.
    pic_Page[0]->setVisible(false);
    // Frame control 0 is a child item of sheet 0. nouveauCadre copies its settings into every new
    // frame control, and the display options update it along with the others.
    TX_Cadre.push_back(new TXTextControl(0, pic_Page[0]));
    TX_Idcadre.push_back(new TXTextControl(0, TX_Cadre[0]));
    // The name tag's geometry is given in twips, relative to its parent frame control.
    TX_Idcadre[0]->setGeometryTwips(900, 0, 1650, 630);
    TX_Idcadre[0]->setVisible(false);
    TX_Copy = new TXTextControl(0, nullptr);
}

void frmDoc::buildMenus()
{
    // The bar has no parent widget, so Qt does not delete it with the window. The destructor does
    // that itself.
    m_menuBar = new QMenuBar(nullptr);
    // Shown in the main window, it is the window's own: its commands hold
    // this window while they run.
    yield::attach(m_menuBar, this);
    QMenu* fichier = m_menuBar->addMenu(QStringLiteral("&Fichier"));
    mnu_Nouveau = fichier->addAction(QStringLiteral("&Nouveau"), QKeySequence(Qt::CTRL | Qt::Key_N), [] {
        if (frmMain* m = frmMain::instance()) m->mnu_Nouveau_Click();
    });
    mnu_Ouvrir = fichier->addAction(QStringLiteral("&Ouvrir..."), QKeySequence(Qt::CTRL | Qt::Key_O), [this] {
        if (frmMain* m = frmMain::instance()) m->mnu_Ouvrir_Click();
        // After the main window's open command, this window is refreshed too, since it may have
        // been covered or resized meanwhile.
        fm_Rafraichir_affichage();
    });
    mnu_Sauver = fichier->addAction(QStringLiteral("&Sauvegarder"), QKeySequence(Qt::CTRL | Qt::Key_S),
                                    [this] { mnu_Sauver_Click(); });
    mnu_SauverSous = fichier->addAction(QStringLiteral("Sau&vegarder sous..."), [this] { mnu_SauverSous_Click(); });
    fichier->addSeparator();
    mnu_Fermer = fichier->addAction(QStringLiteral("&Fermer"), [this] {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->close(); else close();
    });
    fichier->addSeparator();
    mnu_MiseEnPage = fichier->addAction(QStringLiteral("&Propriétés..."), [this] { mnu_MiseEnPage_Click(); });
    mnu_ListePages = fichier->addAction(QStringLiteral("&Liste des feuilles..."), [this] { mnu_ListePages_Click(); });
    fichier->addSeparator();
    mnu_Apercu = fichier->addAction(QStringLiteral("&Aperçu avant impression..."), [this] { mnu_Apercu_Click(); });
    mnu_Imprimer = fichier->addAction(QStringLiteral("&Imprimer..."), QKeySequence(Qt::CTRL | Qt::Key_P),
                                      [this] { mnu_Imprimer_Click(); });
    fichier->addSeparator();
    // Five recent-document slots, each hidden until fa_Doc_Raffraichir_DocRecents gives it a name.
    for (int i = 0; i < 5; ++i) {
        mnu_DocRecent[i] = fichier->addAction(QString(), [i] {
            if (frmMain* m = frmMain::instance()) m->mnu_DocRecent_Click(i);
        });
        mnu_DocRecent[i]->setVisible(false);
    }
    fichier->addSeparator();
    mnu_Quitter = fichier->addAction(QStringLiteral("&Quitter"), [] {
        if (frmMain* m = frmMain::instance()) m->close();
    });
    // Re-evaluated each time the menu opens: saving is offered only with a document loaded and not
    // locked.
    connect(fichier, &QMenu::aboutToShow, this, [this] {
        const bool libre = x_Doc && !x_Doc->Locked();
        mnu_Sauver->setEnabled(libre);
        mnu_SauverSous->setEnabled(libre);
    });

    buildEditMenus();

    QMenu* affichage = m_menuBar->addMenu(QStringLiteral("&Affichage"));
    QMenu* zoom = affichage->addMenu(QStringLiteral("&Zoom"));
    // The index of a caption is what mnu_Zoom_Click passes to fa_App_Code_zoom.
    // mnu_Affichage_Click maps the current code back with fa_App_Index_zoom, so the order here
    // must match both.
    const char* captions[7] = {"&Feuille entière", "&Largeur feuille", "&25%", "&50%", "&75%", "&100%", "&200%"};
    for (int i = 0; i < 7; ++i) {
        mnu_zoom[i] = zoom->addAction(QString::fromUtf8(captions[i]), [this, i] { mnu_Zoom_Click(i); });
        mnu_zoom[i]->setCheckable(true);
    }
    affichage->addSeparator();
    // Helper for the seven display options. The handler pointer is stored in the lambda and called
    // through this.
    auto option = [this, affichage](QAction*& a, const QString& caption, void (frmDoc::*handler)()) {
        a = affichage->addAction(caption);
        a->setCheckable(true);
        // The handler inverts the check itself.
        connect(a, &QAction::triggered, this, [this, a, handler](bool) {
            // Qt flips a checkable action before emitting triggered, and every handler flips it
            // again. Example: unchecked, Qt checks it, this line unchecks it, then the handler
            // checks it, so each click makes exactly one change.
            a->setChecked(!a->isChecked());
            (this->*handler)();
        });
    };
    option(mnu_CarControle, QStringLiteral("C&aractères  de contrôle"), &frmDoc::mnu_CarControle_Click);
    option(mnu_Marges, QStringLiteral("&Marges"), &frmDoc::mnu_Marges_Click);
    option(mnu_Corps, QStringLiteral("Co&rps"), &frmDoc::mnu_Corps_Click);
    option(mnu_BordCadres, QStringLiteral("&Bordures des cadres"), &frmDoc::mnu_BordCadres_Click);
    option(mnu_IdCadres, QStringLiteral("&Identification des cadres"), &frmDoc::mnu_IdCadres_Click);
    option(mnu_ColorChamps, QStringLiteral("&Colorisation des champs"), &frmDoc::mnu_ColorChamps_Click);
    option(mnu_Grille, QStringLiteral("&Grille/tableaux"), &frmDoc::mnu_Grille_Click);
    // When the menu opens, the zoom item matching the current code is checked.
    connect(affichage, &QMenu::aboutToShow, this, &frmDoc::mnu_Affichage_Click);
    buildPopups();
    buildAutresMenus();
    // Once a menu of the bar is closed, the frame has the keyboard again.
    menukeyboard::watch(m_menuBar, [this] { fm_Rendre_clavier(); });
}

SheetItem* frmDoc::page(int idx) const
{
    // Out-of-range indices give nullptr. A slot in range may also hold nullptr, because
    // nouvellePage pads with empty slots.
    return idx >= 0 && idx < int(pic_Page.size()) ? pic_Page[idx] : nullptr;
}

TXTextControl* frmDoc::cadre(int idx) const
{
    return idx >= 0 && idx < int(TX_Cadre.size()) ? TX_Cadre[idx] : nullptr;
}

TXTextControl* frmDoc::idCadre(int idx) const
{
    return idx >= 0 && idx < int(TX_Idcadre.size()) ? TX_Idcadre[idx] : nullptr;
}

SheetItem* frmDoc::nouvellePage(int idx)
{
    // Pads with empty slots and creates only the requested one. Example: with size 1 and idx 3,
    // slots 1 and 2 stay null and slot 3 gets a sheet.
    while (int(pic_Page.size()) <= idx)
        pic_Page.push_back(nullptr);
    if (!pic_Page[idx]) {
        auto* s = new SheetItem(this, idx);
        // A new sheet takes the template's colour. fm_Disposer then sets the command or plain
        // colour once it is current.
        s->setBackColor(pic_Page[0]->BackColor());
        // Hidden until x_doc_PageChange shows it as the current sheet.
        s->setVisible(false);
        m_scene->addItem(s);
        pic_Page[idx] = s;
    }
    return pic_Page[idx];
}

TXTextControl* frmDoc::nouveauCadre(int idx)
{
    // Both vectors are padded, so idCadre(idx) stays in range for every frame index even before
    // its tag exists.
    while (int(TX_Cadre.size()) <= idx)
        TX_Cadre.push_back(nullptr);
    while (int(TX_Idcadre.size()) <= idx)
        TX_Idcadre.push_back(nullptr);
    if (!TX_Cadre[idx]) {
        const TXTextControl* t = TX_Cadre[0];
        // Made without a parent item. Its sheet is set by whoever places the frame.
        auto* tx = new TXTextControl(idx, nullptr);
        // A new control copies the template's modes, display options and zoom, so it matches the
        // menus and zoom checked at that moment.
        tx->setInsertionMode(t->InsertionMode());
        tx->setEditMode(t->EditMode());
        tx->setSizeMode(t->SizeMode());
        tx->setProgramEditing(t->ProgramEditing());
        tx->setControlChars(t->ControlChars());
        tx->setBorderStyle(t->BorderStyle());
        tx->setTableGridLines(t->TableGridLines());
        tx->setZoomFactor(t->ZoomFactor());
        connecterCadre(tx);
        TX_Cadre[idx] = tx;
    }
    return TX_Cadre[idx];
}

void frmDoc::connecterCadre(TXTextControl* tx)
{
    // Under "Colorisation des champs" a label shows the highlight pair; a
    // copy of it and its print carry the field's own colours instead. A
    // colour a condition or a copy gave the label stays.
    tx->setFieldColours([this, tx](int n, int* fore, int* back) {
        // Recolouring applies only while Colorisation des champs is checked and the control
        // belongs to a frame with a field of that number. Otherwise false leaves the colours as
        // they are.
        const ClaCadre* f = mnu_ColorChamps && mnu_ColorChamps->isChecked() ? fm_Cadre_de(tx) : nullptr;
        const ClaChamp* c = f ? f->Champs.GetItemByFieldIndex(int16_t(n)) : nullptr;
        if (!c)
            return false;
        // Computed before either colour is replaced. Example: if fore is the highlight text colour
        // and back is not the highlight background, only fore is replaced and true is returned.
        const bool surligne = *fore == g_Couleur_texte_champ || *back == g_Couleur_fond_champ;
        if (*fore == g_Couleur_texte_champ)
            *fore = c->ForeColorValue();
        if (*back == g_Couleur_fond_champ)
            *back = c->TextBkColorValue();
        return surligne;
    });
    // What the status bar needs of the frame controls' focus and caret events.
    connect(tx, &TXTextControl::GotFocus, this, [this](int idx) {
        if (TXTextControl* tag = idCadre(idx))
            x_Id_cadre_actif = tag->Text();
        if (TXTextControl* c = cadre(idx)) {
            x_Position_curseur[1] = c->CaretLine() + 1;
            x_Position_curseur[2] = c->CaretColumn();
        }
        // Both the program-wide active control and this window's own are set before the format bar
        // and ruler are told to follow it.
        g_TX_Actif = cadre(idx);
        m_actif = cadre(idx);
        fm_Marquer_cadre_actif(cadre(idx));
        fm_Suivre_barre_format();
        fm_Placer_regle();
        fm_Afficher_statut_ligne();
    });
    connect(tx, &TXTextControl::PosChange, this, [this](int idx) {
        // The format bar and the paragraph ruler are refreshed only when they are bound to this
        // very control.
        if (BarreFormat* b = BarreFormat::instance(); b && b->controle() == cadre(idx))
            b->rafraichir();
        if (TX_Regle && TX_Regle->controle() == cadre(idx))
            TX_Regle->update();
        // The window notes nothing while its document is locked (loading,
        // saving, a backup opened for viewing).
        if (x_Doc && x_Doc->Locked())
            return;
        if (TXTextControl* c = cadre(idx)) {
            x_Position_curseur[1] = c->CaretLine() + 1;
            x_Position_curseur[2] = c->CaretColumn();
        }
        fm_Afficher_statut_ligne();
    });
    connect(tx, &TXTextControl::LostFocus, this, [this](int) {
        // Losing focus blanks the frame name and the Ligne and Msg panels. ecrirePanneau still
        // applies the barreEtat rule.
        x_Id_cadre_actif.clear();
        ecrirePanneau(QStringLiteral("Ligne"), QString());
        ecrirePanneau(QStringLiteral("Msg"), QString());
    });
    connect(tx, &TXTextControl::KeyDown, this, [this](int, int* key, int*) {
        // Page Down and Page Up go to the next and previous sheets.
        if (*key == 0x22) { fm_Touche(Qt::Key_PageDown, true); *key = 0; }
        else if (*key == 0x21) { fm_Touche(Qt::Key_PageUp, true); *key = 0; }
    });
    // connecterEdition adds the editing side's own connections to the same control.
    connecterEdition(tx);
}

void frmDoc::setCaption(const QString& caption)
{
    setWindowTitle(caption);
    // Inside the main window the sub-window's title is the one shown, so both are set.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->setWindowTitle(caption);
}

int32_t frmDoc::zoomA(int32_t twips) const
{
    // Twips to display units at x_Zoom. zoomB is its inverse, used when display sizes go back into
    // the document.
    return fa_App_Appliquer_pourcentage(twips, x_Zoom);
}

int32_t frmDoc::zoomB(int32_t display) const
{
    return fa_App_Calculer_pourcentage(display, x_Zoom);
}

void frmDoc::ecrirePanneau(const QString& key, const QString& text) const
{
    // Goes through barreEtat, so only the window in front writes to the shared status bar.
    if (frmMain* m = barreEtat(this))
        m->setPanneau(key, text);
}

void frmDoc::setZoomTooltip(const QString& text) const
{
    if (frmMain* m = barreEtat(this))
        m->setZoomTooltip(text);
}

// ---------------------------------------------------------------------------
// Life cycle
// ---------------------------------------------------------------------------

void frmDoc::setTemplate()
{
    // Sets up the templates that nouveauCadre copies. It runs at each load, before any frame
    // control is created.
    TXTextControl* t = TX_Cadre[0];
    t->setInsertionMode(true);
    t->setEditMode(0);
    t->setSizeMode(3);
    t->setProgramEditing(false);
    t->setVisible(false);
    try {
        // Clears the tab stops from 14 down to 1. An exception ends the loop, and the template
        // keeps whatever stops were not yet cleared.
        for (int k = 14; k >= 1; --k) {
            t->setTabCurrent(k);
            t->setTabPos(0);
        }
    } catch (const std::exception&) {
    }
    TXTextControl* tag = TX_Idcadre[0];
    tag->setEditMode(2);
    tag->setSizeMode(0);
    tag->setProgramEditing(true);
    tag->setVisible(false);
    TX_Copy->setEditMode(2);
    TX_Copy->setSizeMode(0);
    TX_Copy->setProgramEditing(true);
}

void frmDoc::fa_Doc_Charger()
{
    // Per-load state is reset: zoom back to 100 with the same previous code, and no active frame
    // or rejects.
    x_Trace_cadre = 0;
    x_Zoom = 100;
    x_ZoomCode = QStringLiteral("100");
    x_ZoomCodePrec = QStringLiteral("100");
    x_Id_cadre_actif.clear();
    x_Rejets.clear();
    v_Rejets_Chargement.clear();
    x_PremiereActivation = true;
    // The template and menu checks are set before the loaders run, so the frame controls they
    // create through nouveauCadre inherit the current display options.
    setTemplate();
    fm_Configurer_Menus();
    TX_Cadre[0]->setControlChars(mnu_CarControle->isChecked());
    TX_Cadre[0]->setBorderStyle(mnu_BordCadres->isChecked() ? 1 : 0);
    TX_Cadre[0]->setTableGridLines(mnu_Grille->isChecked());

    // The loaders let events run: the window may be taken away meanwhile.
    const yield::Hold garde(this);
    bool ok = true;
    // Zero or less is the user's own edition: "+" as path builds a new document, anything else
    // reads a file. 1 and higher values take the two host loaders.
    if (x_Amorce_Edition <= 0) {
        if (x_Amorce_FilePath == QLatin1String("+"))
            fa_Doc_Initialiser_document_construction();
        else
            ok = fm_Lire_document_existant();
    } else if (x_Amorce_Edition == 1) {
        ok = fa_Doc_Lire_document_previsu();
    } else {
        ok = fa_Doc_Lire_document_apercu();
    }
    // A failed load marks the path "?". fa_Doc_Activer and fm_Disposer then only minimise the
    // window.
    if (!ok)
        x_Amorce_FilePath = QStringLiteral("?");
    // The window is also left alone if it was taken away while a loader let events run.
    if (x_Amorce_FilePath == QLatin1String("?") || garde.ended())
        return;
    // The minimum is set before the value, so -kMarge is inside the range when the value is set.
    asc_Horizontal->setMinimum(-kMarge);
    asc_Horizontal->setValue(-kMarge);
    asc_Vertical->setMinimum(-kMarge);
    asc_Vertical->setValue(-kMarge);
    fm_Disposer();
}

void frmDoc::fm_Configurer_Menus()
{
    fa_Doc_Raffraichir_DocRecents();
    QAction* options[7] = {mnu_CarControle, mnu_Marges, mnu_Corps, mnu_BordCadres,
                           mnu_IdCadres, mnu_ColorChamps, mnu_Grille};
    // In a host's edition only the frame-borders and grid options are checked. The user's own
    // edition takes the saved g_Affichage values, indexed in the same order as options.
    static const int hote[7] = {0, 0, 0, 1, 0, 0, 1};
    for (int i = 0; i < 7; ++i)
        options[i]->setChecked(x_Amorce_Edition != 0 ? hote[i] != 0 : g_Affichage[i] != 0);
    mnu_Nouveau->setEnabled(g_DefPoste == 100);
}

void frmDoc::fa_Doc_Raffraichir_DocRecents()
{
    // Every slot is hidden first, so a slot emptied since the last call does not keep an old name.
    for (QAction* a : mnu_DocRecent)
        a->setVisible(false);
    int k = 0;
    for (int i = 0; i < 5; ++i) {
        if (g_DocRecents[i].doc.isEmpty())
            continue;
        // k counts only the filled entries, so the accelerators stay consecutive. Example: entries
        // 0 and 2 filled give "&1 …" in slot 0 and "&2 …" in slot 2.
        ++k;
        mnu_DocRecent[i]->setText(QStringLiteral("&") + QString::number(k) + QStringLiteral(" ") + g_DocRecents[i].doc);
        mnu_DocRecent[i]->setVisible(true);
    }
}

void frmDoc::fm_Afficher_Rejets(int p_modale, const QString& p_titre)
{
    try {
        // Modal only when p_modale is 1. An exception from the log window is swallowed.
        frmCarnet::afficher(x_Doc ? x_Doc->FileName : QString(), p_titre, x_Rejets, p_modale == 1);
    } catch (const std::exception&) {
    }
}

int frmDoc::fm_Demander_sauvegarde()
{
    // No question when there is nothing to save. A document locked by an earlier No also returns 0
    // here, so a second close does not ask again.
    if (!x_Doc || x_Doc->Locked() || !x_Doc->Modified())
        return 0;
    // The question names this window's document: it is the one in front
    // while it is asked (when quitting, each modified window in its turn).
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        // Brought forward, restored and activated before the question, so the dialog appears over
        // the document it names.
        if (sub->isMinimized())
            sub->showNormal();
        if (QMdiArea* area = sub->mdiArea(); area && area->activeSubWindow() != sub)
            area->setActiveSubWindow(sub);
        sub->raise();
    }
    const yield::Hold garde(this);
    const int r = msgbox::show(QStringLiteral("Sauvegarder les modications apportées à : ") + x_Doc->FileName
                                   + QStringLiteral(" ?"),
                               msgbox::YesNoCancel | msgbox::Question, QStringLiteral("Brivalin"));
    // 2 is the value closeEvent treats as a refused close.
    if (r == msgbox::Cancel)
        return 2;
    // Taken away while the question was open (the program ends): it goes
    // as it is.
    if (garde.ended())
        return 7;
    if (r == msgbox::Yes) {
        // A save that did not happen (its name dialog cancelled, a failure)
        // cancels the close: the window and its work stay.
        mnu_Sauver_Click();
        if (garde.ended() || !x_Doc)
            return 6;
        // After Yes, 2 is returned if the document is still modified (the save did not happen),
        // otherwise 6.
        return x_Doc->Modified() ? 2 : 6;
    }
    if (r == msgbox::No) {
        // Locking after No makes later calls return 0 at once and keeps mnu_Sauver_Click from
        // acting.
        x_Doc->setLocked(true);
        return 7;
    }
    // Any other answer from the box gives 0.
    return 0;
}

static bool estMinimise(const QWidget* w)
{
    const QWidget* p = w->parentWidget();
    // Inside the main window the sub-window holds the minimised state, not the document widget.
    if (qobject_cast<const QMdiSubWindow*>(p))
        return p->isMinimized();
    return w->isMinimized();
}

// A window not shown yet is left to its opener, which shows it in its
// state without activating it.
static void minimiser(QWidget* w)
{
    // Only a visible sub-window is minimised. A standalone window and one not yet shown are left
    // as they are.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()); sub && sub->isVisible())
        sub->showMinimized();
}

void frmDoc::fa_Doc_Activer()
{
    try {
        // A minimised window neither writes the panels nor takes the keyboard.
        if (estMinimise(this))
            return;
        // A failed load or a document without sheets is minimised instead of activated.
        if (x_Amorce_FilePath == QLatin1String("?") || !x_Doc || x_Doc->Pages().Count() == 0) {
            minimiser(this);
            return;
        }
        fm_Afficher_statut_page();
        fm_Afficher_statut_zoom();
        ecrirePanneau(QStringLiteral("Ligne"), QStringLiteral(" "));
        ecrirePanneau(QStringLiteral("Msg"), g_Journal ? QStringLiteral("Traçage avec sortie fichier activé.")
                                                      : QStringLiteral(" "));
        fm_Clavier_a_l_activation();
        // The load log opens only once, at the first activation of a user edition that had
        // rejects. It is copied to v_Rejets_Chargement, and the document is marked as needing an
        // update.
        if (x_Doc->Edition() == 0 && x_PremiereActivation && !x_Rejets.isEmpty()) {
            fm_Afficher_Rejets(0, QStringLiteral("Eléments rejetés ou modifiés à l'ouverture du modèle de document"));
            v_Rejets_Chargement = x_Rejets;
            x_Doc->NeedUpdate(true);
        }
        x_PremiereActivation = false;
    } catch (const std::exception&) {
    }
}

void frmDoc::fm_Clavier_a_l_activation()
{
    // The keyboard goes to this window unless it is in another top-level
    // window (a dialog, another program's): on the window itself (where its
    // sub-window puts it when it comes forward maximised) it would reach no
    // control.
    const QWidget* fw = QApplication::focusWidget();
    // Focus moves to the work area only when nothing has focus or the focus is already inside this
    // top-level window.
    if (!fw || fw->window() == window())
        pic_Espace->setFocus(Qt::ActiveWindowFocusReason);
    // The frame that had the keyboard takes it back at its caret, and the
    // status bar names it; without one, the current sheet takes it.
    TXTextControl* tx = fm_Controle_actif();
    SheetItem* feuille = page(x_Doc->CurrentPageIdx());
    // Sheet 0 is the template, so index 0 is never current for the keyboard. isAncestorOf makes
    // sure the remembered control sits on the sheet now shown.
    if (tx && tx->isVisible() && feuille && x_Doc->CurrentPageIdx() > 0 && feuille->isAncestorOf(tx)) {
        tx->setFocus(Qt::ActiveWindowFocusReason);
        // The frame name and caret position are updated only when the control really became the
        // scene's focus item.
        if (m_scene->focusItem() == tx) {
            if (TXTextControl* tag = idCadre(tx->Index()))
                x_Id_cadre_actif = tag->Text();
            x_Position_curseur[1] = tx->CaretLine() + 1;
            x_Position_curseur[2] = tx->CaretColumn();
            fm_Afficher_statut_ligne();
        }
    } else if (feuille && x_Doc->CurrentPageIdx() > 0) {
        feuille->setFocus();
    }
}

void frmDoc::fa_Doc_Desactiver()
{
    // Unlike ecrirePanneau, no barreEtat check happens here. Callers such as the destructor make
    // it first.
    if (frmMain* m = frmMain::instance())
        for (const char* key : {"Page", "Ligne", "Zoom", "Msg"})
            m->setPanneau(QString::fromLatin1(key), QStringLiteral(" "));
}

void frmDoc::closeEvent(QCloseEvent* e)
{
    // A window taken away only waits for its deletion.
    if (m_retiree) {
        // Ignoring the close keeps a window that has been taken away alive until its owner deletes
        // it.
        e->ignore();
        return;
    }
    // A window inside the main window is asked by its sub-window; a window
    // on its own asks here.
    if (!qobject_cast<QMdiSubWindow*>(parentWidget()) && fm_Demander_sauvegarde() == 2) {
        e->ignore();
        return;
    }
    e->accept();
}

// ---------------------------------------------------------------------------
// Layout, zoom and navigation
// ---------------------------------------------------------------------------

void frmDoc::fa_Doc_Zoomer_document(const QString& p_Nouveau_ZoomCode)
{
    // The display is refreshed only when the zoom actually changed.
    if (fm_Appliquer_zoom(p_Nouveau_ZoomCode))
        fm_Rafraichir_affichage();
}

bool frmDoc::fm_Appliquer_zoom(const QString& p_Nouveau_ZoomCode)
{
    // Asking for the current code again changes nothing and returns false.
    if (p_Nouveau_ZoomCode == x_ZoomCode)
        return false;
    if (!p_Nouveau_ZoomCode.isEmpty()) {
        x_ZoomCodePrec = x_ZoomCode;
        x_ZoomCode = p_Nouveau_ZoomCode;
    } else {
        // An empty code swaps the current and previous codes. Example: code "100" with previous
        // "P" becomes code "P" with previous "100", so repeating it toggles between the two.
        std::swap(x_ZoomCode, x_ZoomCodePrec);
    }
    fm_Afficher_statut_zoom();

    int z = 0;
    if (x_ZoomCode == QLatin1String("P") || x_ZoomCode == QLatin1String("L")) {
        // The current sheet's size in twips, as its picture shows it at the old zoom.
        int w = 0, h = 0;
        SheetItem* s = x_Doc ? page(x_Doc->CurrentPageIdx()) : nullptr;
        // The picture's size is read at the old zoom and turned back into twips with zoomB before
        // x_Zoom changes. Without a current sheet the document's own size is used.
        if (s && x_Doc->CurrentPageIdx() > 0 && s->displayWidth() > 0) {
            w = zoomB(s->displayWidth());
            h = zoomB(s->displayHeight());
        } else if (x_Doc) {
            w = x_Doc->Width();
            h = x_Doc->Height();
        }
        // m_espaceW and m_espaceH come from the last fm_Disposer and are in twips.
        const double fitW = double(m_espaceW) * 100.0 / (w + kMargeAjuste);
        const double fitH = double(m_espaceH) * 100.0 / (h + kMargeAjuste);
        // L fits the width only. P takes the smaller of the two fits, so the whole sheet shows.
        z = x_ZoomCode == QLatin1String("L") ? arrondiPair(fitW) : std::min(arrondiPair(fitH), arrondiPair(fitW));
    } else {
        z = nombreEnTete(x_ZoomCode);
    }
    x_Zoom = std::clamp(z, kZoomMin, kZoomCodeMax);

    TX_Reglepage->setZoom(x_Zoom);
    const int n = x_Doc ? x_Doc->Cadres().Count() : 0;
    // Index 0 is included, so the template carries the new zoom into frame controls created later.
    // Tags start at 1, leaving the template tag at its own zoom.
    for (int i = 0; i <= n; ++i) {
        if (TXTextControl* tx = cadre(i))
            tx->setZoomFactor(x_Zoom);
        if (i >= 1)
            if (TXTextControl* tag = idCadre(i))
                tag->setZoomFactor(x_Zoom);
    }
    return true;
}

void frmDoc::mnu_Zoom_Click(int Index)
{
    fa_Doc_Zoomer_document(fa_App_Code_zoom(int16_t(Index)));
}

void frmDoc::fm_Rafraichir_affichage()
{
    const yield::Hold garde(this);
    // Pending events run first. The window may be taken away while they run, and then nothing is
    // laid out.
    yield::processEvents();
    if (garde.ended())
        return;
    fm_Disposer();
    if (x_Doc)
        if (SheetItem* s = page(x_Doc->CurrentPageIdx()))
            s->update();
}

void frmDoc::mnu_Affichage_Click()
{
    // All zoom items are unchecked and the current one checked, giving a radio behaviour without
    // an action group.
    for (QAction* a : mnu_zoom)
        a->setChecked(false);
    mnu_zoom[fa_App_Index_zoom(x_ZoomCode)]->setChecked(true);
}

void frmDoc::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    fm_Disposer();
}

void frmDoc::fm_Disposer()
{
    // Guards against re-entry. Changing scroll bar ranges below can emit valueChanged, and
    // onHorizontal and onVertical check the same flag.
    if (m_layoutBusy)
        return;
    if (estMinimise(this))
        return;
    if (!x_Doc)
        return;   // still loading
    if (x_Doc->Pages().Count() == 0 || x_Amorce_FilePath == QLatin1String("?")) {
        minimiser(this);
        return;
    }
    m_layoutBusy = true;
    // All sizes are worked in twips (pixels × 15) and divided back by T for widgets. Example: a
    // window 800 pixels wide gives clientW 12000.
    const int T = kTwipsParPixel;
    const int clientW = width() * T;
    const int clientH = height() * T;
    const int hbarH = asc_Horizontal->sizeHint().height() * T;
    const int vbarW = asc_Vertical->sizeHint().width() * T;
    // Four buttons of 285 twips each. bw is 285 / 15 = 19 pixels.
    const int naviW = 4 * 285;
    const int rulerTop = ReglePara::Hauteur * T;

    // Navigation bar, scroll bars (pixels from twips).
    pic_Navipages->setGeometry(0, (clientH - hbarH) / T, naviW / T, hbarH / T);
    const int bw = 285 / T;
    btn_1erPage->setGeometry(0, 0, bw, hbarH / T);
    btn_PagePrec->setGeometry(bw, 0, bw, hbarH / T);
    btn_PageSuiv->setGeometry(2 * bw, 0, bw, hbarH / T);
    btn_DerPage->setGeometry(3 * bw, 0, bw, hbarH / T);
    asc_Vertical->setGeometry((clientW - vbarW) / T, rulerTop / T, vbarW / T,
                              std::max(0, clientH - rulerTop - hbarH) / T);
    asc_Horizontal->setGeometry(naviW / T, (clientH - hbarH) / T,
                                std::max(0, clientW - vbarW - naviW) / T, hbarH / T);

    // The current sheet's size and place.
    const ClaPage* cur = nullptr;
    const int idx = x_Doc->CurrentPageIdx();
    if (idx > 0 && idx <= x_Doc->Pages().Count())
        cur = x_Doc->Pages().Item(idx);
    // A landscape sheet swaps the document's width and height.
    const bool paysage = cur && cur->Orientation() != 0;
    const int sheetTwW = paysage ? x_Doc->Height() : x_Doc->Width();
    const int sheetTwH = paysage ? x_Doc->Width() : x_Doc->Height();
    const int w = zoomA(sheetTwW);
    const int h = zoomA(sheetTwH);
    m_sheetLeft = zoomA(kMarge) - zoomA(asc_Horizontal->value() + kMarge);
    m_sheetTop = zoomA(kMarge) - zoomA(asc_Vertical->value() + kMarge);
    // Sheet 0 is the template and is never sized.
    if (SheetItem* s = page(idx); s && idx > 0) {
        s->setDisplaySize(w, h, x_Zoom);
        s->setBackColor(cur && cur->IsCmd() ? kCouleurCommande : 0xFFFFFF);
    }

    // Work area, scroll ranges.
    m_espaceH = clientH - PageRuler::Inset - hbarH - rulerTop;
    m_espaceW = clientW - PageRuler::Inset - vbarW;
    // How far the sheet can scroll past the visible area, plus the margin. When the work area
    // shows the whole sheet, this falls below the minimum and the maximum is held at the minimum,
    // so nothing scrolls.
    const int maxH = sheetTwW - zoomB(std::max(0, m_espaceW)) + kMarge;
    const int maxV = sheetTwH - zoomB(std::max(0, m_espaceH)) + kMarge;
    asc_Horizontal->setMaximum(maxH < asc_Horizontal->minimum() ? asc_Horizontal->minimum() : maxH);
    asc_Vertical->setMaximum(maxV < asc_Vertical->minimum() ? asc_Vertical->minimum() : maxV);

    // Paragraph ruler along the top, page ruler and the work area inside it.
    TX_Regle->setGeometry(0, 0, std::max(0, clientW - vbarW) / T, ReglePara::Hauteur);
    TX_Regle->setUnits(x_Doc->Units());
    TX_Reglepage->setGeometry(0, rulerTop / T, std::max(0, clientW - vbarW) / T,
                              std::max(0, clientH - hbarH - rulerTop) / T);
    TX_Reglepage->setUnits(x_Doc->Units());
    TX_Reglepage->setZoom(x_Zoom);
    TX_Reglepage->setOrigins(m_sheetLeft, m_sheetTop);
    pic_Espace->setGeometry(PageRuler::Inset / T, PageRuler::Inset / T, std::max(0, m_espaceW) / T,
                            std::max(0, m_espaceH) / T);

    // A step is a tenth of the work area and a page four fifths of it, rounded to the nearest
    // integer with halves to even.
    asc_Horizontal->setSingleStep(arrondiPair(m_espaceW / 10.0));
    asc_Horizontal->setPageStep(arrondiPair(m_espaceW * 4.0 / 5.0));
    asc_Vertical->setSingleStep(arrondiPair(m_espaceH / 10.0));
    asc_Vertical->setPageStep(arrondiPair(m_espaceH * 4.0 / 5.0));
    applyViewOrigin();
    m_layoutBusy = false;
}

void frmDoc::applyViewOrigin()
{
    // The sheet items stand at (0, 0) of the scene; the view shows the scene
    // from the point that puts the sheet's corner at (left, top) of the work area.
    const double s = x_Zoom / 100.0;
    pic_Espace->setTransform(QTransform::fromScale(s, s));
    const double px = m_sheetLeft / double(kTwipsParPixel);
    const double py = m_sheetTop / double(kTwipsParPixel);
    const QSize vp = pic_Espace->viewport()->size();
    // The rectangle is one viewport in scene units. The max(1, …) keeps it non-empty before the
    // viewport has a size.
    pic_Espace->setSceneRect(QRectF(-px / s, -py / s, std::max(1, vp.width()) / s, std::max(1, vp.height()) / s));
    fm_Placer_regle();
}

void frmDoc::fm_Placer_regle()
{
    if (!TX_Regle)
        return;
    TXTextControl* tx = fm_Controle_actif();
    // The ruler is bound even to nullptr, so it stops following a frame that lost the keyboard.
    TX_Regle->lier(tx);
    if (!tx)
        return;
    // The active control's top-left corner is mapped from the scene through the view into this
    // window's coordinates, so the ruler lines up with the frame at any scroll and zoom.
    const QPoint vue = pic_Espace->mapFromScene(tx->mapToScene(QPointF(0, 0)));
    const QPoint ici = pic_Espace->viewport()->mapTo(this, vue);
    TX_Regle->placer(ici.x() - TX_Regle->x(), x_Zoom);
}

void frmDoc::onHorizontal(int value)
{
    // Ignored while fm_Disposer runs, since it sets both origins itself.
    if (m_layoutBusy)
        return;
    // The scroll value in sheet twips becomes the sheet corner's offset in display units.
    m_sheetLeft = -zoomA(value);
    TX_Reglepage->setOrigins(m_sheetLeft, m_sheetTop);
    applyViewOrigin();
}

void frmDoc::onVertical(int value)
{
    if (m_layoutBusy)
        return;
    m_sheetTop = -zoomA(value);
    TX_Reglepage->setOrigins(m_sheetLeft, m_sheetTop);
    applyViewOrigin();
}

void frmDoc::x_doc_PageChange(int16_t FromPage, int16_t ToPage)
{
    if (FromPage > 0) {
        try {
            // Leaving a real sheet saves its frames' positions into the document first. An
            // exception there is ignored so the change of sheet still happens.
            fm_Memoriser_positions_cadres();
        } catch (const std::exception&) {
        }
        if (SheetItem* s = page(FromPage))
            s->setVisible(false);
    }
    if (SheetItem* s = page(ToPage); s && ToPage > 0) {
        s->setVisible(true);
        // Focus moves to the new sheet only when coming from another sheet, not when the first
        // sheet is shown after loading.
        if (FromPage > 0)
            s->setFocus();
    }
    fm_Afficher_statut_page();
    // The new sheet may differ in orientation or kind, so sizes, colour and scroll ranges are
    // worked out again.
    fm_Disposer();
}

void frmDoc::fm_Touche(int key, bool onSheet)
{
    if (!x_Doc)
        return;
    switch (key) {
    // Home and End change sheets only when onSheet is true. keyPressEvent passes false.
    case Qt::Key_Home:
        if (onSheet) x_Doc->FirstPage();
        break;
    case Qt::Key_End:
        if (onSheet) x_Doc->LastPage();
        break;
    case Qt::Key_PageDown:
        x_Doc->NextPage();
        break;
    case Qt::Key_PageUp:
        x_Doc->PreviousPage();
        break;
    case Qt::Key_Down:
        asc_Vertical->setValue(std::min(asc_Vertical->value() + asc_Vertical->singleStep(), asc_Vertical->maximum()));
        break;
    case Qt::Key_Up:
        asc_Vertical->setValue(std::max(asc_Vertical->value() - asc_Vertical->singleStep(), asc_Vertical->minimum()));
        break;
    default:
        break;
    }
}

void frmDoc::keyPressEvent(QKeyEvent* e)
{
    fm_Touche(e->key(), false);
}

bool frmDoc::eventFilter(QObject* watched, QEvent* event)
{
    // A resized viewport needs a new scene rectangle of its size.
    if (watched == pic_Espace && event->type() == QEvent::Resize)
        applyViewOrigin();
    // A key about to be matched with the shortcuts finds Annuler and
    // Répéter up to date.
    if (watched == pic_Espace && event->type() == QEvent::ShortcutOverride && m_suiviAnnulation)
        fm_Maj_Annuler_Repeter();
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Status bar
// ---------------------------------------------------------------------------

QString frmDoc::fm_Texte_statut_page() const
{
    // Empty when there is no document or the current index is the template or out of range.
    if (!x_Doc || x_Doc->CurrentPageIdx() <= 0 || x_Doc->CurrentPageIdx() > x_Doc->Pages().Count())
        return QString();
    const ClaPage* p = x_Doc->Pages().Item(x_Doc->CurrentPageIdx());
    // Example: sheet 2 of 5 active sheets reads " Feuille 2 / 5 ".
    return QStringLiteral(" Feuille") + nombre(p->PageNum()) + QStringLiteral(" /")
           + nombre(x_Doc->Pages().ActivesCount()) + QStringLiteral(" ");
}

QString frmDoc::fm_Texte_statut_ligne() const
{
    return QStringLiteral(" ") + x_Id_cadre_actif + QStringLiteral("  Li") + nombre(x_Position_curseur[1])
           + QStringLiteral("  Col") + nombre(x_Position_curseur[2] + 1) + QStringLiteral(" ");
}

void frmDoc::fm_Afficher_statut_page()
{
    ecrirePanneau(QStringLiteral("Page"), fm_Texte_statut_page());
}

void frmDoc::fm_Afficher_statut_zoom()
{
    ecrirePanneau(QStringLiteral("Zoom"), QStringLiteral(" ") + fa_App_Libelle_zoom(x_ZoomCode) + QStringLiteral(" "));
    // The tooltip names the previous zoom, the one an empty code swaps back to.
    setZoomTooltip(fa_App_Libelle_zoom(x_ZoomCodePrec));
}

void frmDoc::fm_Afficher_statut_ligne()
{
    ecrirePanneau(QStringLiteral("Ligne"), fm_Texte_statut_ligne());
}

// ---------------------------------------------------------------------------
// Display options
// ---------------------------------------------------------------------------

void frmDoc::mnu_CarControle_Click()
{
    // This flip undoes the one made by the option lambda in buildMenus. The value is saved in
    // g_Affichage at the same index fm_Configurer_Menus reads.
    mnu_CarControle->setChecked(!mnu_CarControle->isChecked());
    g_Affichage[0] = mnu_CarControle->isChecked() ? 1 : 0;
    const int n = x_Doc ? x_Doc->Cadres().Count() : 0;
    // From 0, so the template passes the option on to frame controls created later.
    for (int i = 0; i <= n; ++i)
        if (TXTextControl* tx = cadre(i))
            tx->setControlChars(mnu_CarControle->isChecked());
}

void frmDoc::mnu_Marges_Click()
{
    mnu_Marges->setChecked(!mnu_Marges->isChecked());
    g_Affichage[1] = mnu_Marges->isChecked() ? 1 : 0;
    // Margins are drawn by the sheet picture, so only the current sheet is repainted.
    if (x_Doc)
        if (SheetItem* s = page(x_Doc->CurrentPageIdx()))
            s->update();
}

void frmDoc::mnu_Corps_Click()
{
    mnu_Corps->setChecked(!mnu_Corps->isChecked());
    g_Affichage[2] = mnu_Corps->isChecked() ? 1 : 0;
    if (x_Doc)
        if (SheetItem* s = page(x_Doc->CurrentPageIdx()))
            s->update();
}

void frmDoc::mnu_BordCadres_Click()
{
    mnu_BordCadres->setChecked(!mnu_BordCadres->isChecked());
    g_Affichage[3] = mnu_BordCadres->isChecked() ? 1 : 0;
    // Turning borders off also turns name tags off. mnu_BordCadres_Click and mnu_IdCadres_Click
    // call each other only under a condition the first call has already made false, so the pair
    // stops after one round. Example: borders off with tags on, IdCadres clears tags, and its own
    // condition is false.
    if (mnu_IdCadres->isChecked() && !mnu_BordCadres->isChecked())
        mnu_IdCadres_Click();
    const int n = x_Doc ? x_Doc->Cadres().Count() : 0;
    for (int i = 0; i <= n; ++i)
        if (TXTextControl* tx = cadre(i)) {
            tx->setBorderStyle(mnu_BordCadres->isChecked() ? 1 : 0);
            tx->update();
        }
}

void frmDoc::mnu_IdCadres_Click()
{
    mnu_IdCadres->setChecked(!mnu_IdCadres->isChecked());
    g_Affichage[4] = mnu_IdCadres->isChecked() ? 1 : 0;
    // Turning tags on also turns borders on, since tags are shown only with borders.
    if (mnu_IdCadres->isChecked() && !mnu_BordCadres->isChecked())
        mnu_BordCadres_Click();
    const int n = x_Doc ? x_Doc->Cadres().Count() : 0;
    // From 1: the template tag stays hidden.
    for (int i = 1; i <= n; ++i)
        if (TXTextControl* tag = idCadre(i))
            tag->setVisible(mnu_IdCadres->isChecked());
}

void frmDoc::mnu_ColorChamps_Click()
{
    mnu_ColorChamps->setChecked(!mnu_ColorChamps->isChecked());
    g_Affichage[5] = mnu_ColorChamps->isChecked() ? 1 : 0;
    // The labels of every frame are recoloured at once.
    fm_Colorer_champs(mnu_ColorChamps->isChecked());
}

void frmDoc::mnu_Grille_Click()
{
    mnu_Grille->setChecked(!mnu_Grille->isChecked());
    g_Affichage[6] = mnu_Grille->isChecked() ? 1 : 0;
    const int n = x_Doc ? x_Doc->Cadres().Count() : 0;
    for (int i = 0; i <= n; ++i)
        if (TXTextControl* tx = cadre(i))
            tx->setTableGridLines(mnu_Grille->isChecked());
}

// ---------------------------------------------------------------------------
// Sheets and frames used by loading and saving
// ---------------------------------------------------------------------------

void frmDoc::fm_Ajouter_feuille(bool p_Insert)
{
    // The picture for the new last index is made before the document adds the sheet. Example: with
    // 3 sheets, picture 4 exists when NewPage runs.
    nouvellePage(x_Doc->Pages().Count() + 1);
    x_Doc->NewPage(p_Insert);
}

void frmDoc::fm_Colorer_champs(bool p_Colorer)
{
    if (!x_Doc)
        return;
    const int n = x_Doc->Cadres().Count();
    for (int i = 1; i <= n; ++i) {
        TXTextControl* tx = cadre(i);
        if (!tx)
            continue;
        // Colouring walks the labels with the caret and leaves it at the
        // start of the text: the user finds the caret, the selection and the
        // current field where they were (what is typed next lands there).
        const bool texte = tx->hasDocument();
        const TXTextControl::Extremites selection = texte ? tx->SelExtremites() : TXTextControl::Extremites{};
        const int champ = texte ? tx->FieldCurrent() : 0;
        // Passes the frame's control and its document frame of the same index.
        fa_Cad_Basculer_couleur_champs_cadre(*tx, *x_Doc->Cadres().Item(i), p_Colorer);
        if (!texte)
            continue;
        tx->setSelExtremites(selection);
        // The former current field is restored only when it was 0 or still exists after colouring.
        if (champ == 0 || tx->fieldNumbers().contains(champ))
            tx->setFieldCurrent(champ);
    }
}

void frmDoc::fm_Memoriser_positions_cadres()
{
    if (!x_Doc)
        return;
    const int n = x_Doc->Cadres().Count();
    for (int i = 1; i <= n; ++i) {
        ClaCadre* f = x_Doc->Cadres().Item(i);
        TXTextControl* tx = cadre(i);
        // Inactive frames and frames without a control keep their stored geometry.
        if (!f->IsActive() || !tx)
            continue;
        // Display units go back to twips through zoomB before being stored.
        f->setTop(int16_t(zoomB(tx->Top())));
        f->setLeft(int16_t(zoomB(tx->Left())));
        f->setHeight(int16_t(zoomB(tx->Height())));
        f->setWidth(int16_t(zoomB(tx->Width())));
    }
}

// ---------------------------------------------------------------------------
// Commands of the toolbar
// ---------------------------------------------------------------------------

void frmDoc::mnu_Sauver_Click()
{
    if (!x_Doc || x_Doc->Locked())
        return;
    // Saves to the current path. Save As passes "+" instead.
    fm_Sauvegarder(x_Doc->FilePath);
    // After a save the window is refreshed, since dialogs may have covered or resized it.
    fm_Rafraichir_affichage();
}

void frmDoc::mnu_SauverSous_Click()
{
    if (!x_Doc || x_Doc->Locked())
        return;
    fm_Sauvegarder(QStringLiteral("+"));
    fm_Rafraichir_affichage();
}

void frmDoc::mnu_Apercu_Click()
{
    fm_Imprimer_document(true, false);
}

void frmDoc::mnu_Imprimer_Click()
{
    fm_Imprimer_document(false, true);
}
