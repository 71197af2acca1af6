#pragma once
// frmMain: the main window. A QMainWindow around a QMdiArea that holds the
// document windows, with the menus, the toolbar, the status bar (panels
// "Page", "Zoom", "Ligne", "Msg") and the recent files. While a document
// window is active its own menu bar stands in place of the main window's.
// fa_Main_Ouvrir_document is the one way to open a document window.

#include "editor/frmDoc.h"

#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <array>
#include <cstdint>

class PanneauEtat;
class QAction;
class QMdiArea;
class QMenuBar;
class QStackedWidget;
class QToolBar;
class QToolButton;

// The MDI child holding a document window: its close asks the document
// window's closing question first. Shown maximised or minimised from the
// start, it has no size of its own in the normal state: the first time it
// is restored it takes its place in the area's cascade
// (frmMain::fa_Main_Place_cascade), and keeps what it is given after that.
class DocSubWindow : public QMdiSubWindow
{
    Q_OBJECT
public:
    explicit DocSubWindow(frmDoc* doc);
    // Leaves the area first (frmMain::fa_Main_Sortir_de_sa_zone).
    ~DocSubWindow() override;
    frmDoc* doc() const { return m_doc; }

    // The close box of a minimised document window: a click on it (press
    // and release over it) closes the window as its other doors do, its
    // closing question first, without activating it first (which would
    // bring it forward, maximised like the active one, and move the box
    // from under the pointer). True when `e`, delivered to `receiver`, was
    // such a click's press or release, handled here: the application does
    // not deliver it (nor give the window the focus).
    static bool fa_Clic_fermeture_reduite(QObject* receiver, QEvent* e);

protected:
    void closeEvent(QCloseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    bool surBoutonFermer(const QPoint& p) const;
    void fm_Etat_change(Qt::WindowStates p_avant, Qt::WindowStates p_apres);

    QPointer<frmDoc> m_doc;
    bool m_pressionFermer = false;   // the close box of the minimised window is pressed
    bool m_placee = false;           // has had a size of its own in the normal state
};

class frmMain : public QMainWindow
{
    Q_OBJECT
public:
    frmMain();
    ~frmMain() override;
    // The main window while it exists.
    static frmMain* instance();

    // ---- public members ----
    frmDoc* fa_Main_Ouvrir_document(const QString& p_path, int16_t p_OptionEdition);
    void fa_Main_Nouveau_DocRecent(const QString& p_path);
    int32_t fa_Main_Choisir_couleur(int32_t p_Couleur);
    void mnu_Nouveau_Click();
    void mnu_Ouvrir_Click();
    void mnu_DocRecent_Click(int Index);
    void mnu_Options_Click();
    void mnu_Apropos_Click();
    void mnu_ListeCat_Click();
    // Arranges the document windows by the platform's multi-document codes:
    // cascade (0) and the two tilings (1 one under the other, 2 side by
    // side) place the windows that are not minimised and leave the
    // minimised ones as they are; icons (3) lines up the minimised ones along
    // the bottom of the area and touches nothing else.
    enum Arrangement { Cascade = 0, MosaiqueHorizontale = 1, MosaiqueVerticale = 2, Icones = 3 };
    void fa_Main_Arranger(int p_Arrangement);

    // The part of the start-up that concerns the window once the settings
    // are loaded: caption, recent files, New by station role; a design
    // station then opens a new model, any other starts minimised. Places the
    // window first when fa_Main_Placer has not run.
    void fa_Main_Demarrer();
    // Places the window from the settings (state, then position and size of
    // the normal state in twips, half the screen and centred by default) and
    // sets its caption. Does not show it.
    void fa_Main_Placer();
    // The host carriers and the preview window, registered in the order they
    // are loaded: the shut-down unloads the carriers in that order (deleting
    // them), and the closing of the windows a host edition does not need
    // leaves them all alone. A window that should not be unloaded by the
    // shut-down (the preview window) is registered with unload false.
    void fa_Main_Ajouter_porteur(QObject* window, bool unload = true);
    bool fa_Main_Est_porteur(const QObject* window) const;
    // The small pictures of the dialogs' grids by key: "CocheVert",
    // "FlecheJaune", "Case", "Coche", "CroixRouge", "Un" (16 x 16; a null
    // picture for any other key). Drawn once, shared by every grid.
    static QPixmap Iml_Grid(const QString& key);
    // The main window's own recent-file items.
    void fm_Raffraichir_DocRecents_menu();

    // Toolbar buttons by key, and the zoom drop-down entry p from 1 to 7.
    void Barre1_ButtonClick(const QString& key);
    void Barre1_ZoomMenu(int p);

    // Status bar panels by key.
    void setPanneau(const QString& key, const QString& text);
    QString panneau(const QString& key) const;
    void setZoomTooltip(const QString& text);
    QString zoomTooltip() const;

    // True once the window has closed (the program's shut-down has run).
    bool fa_Main_Fermee() const { return m_fermee; }

    // Takes a document window out of the area, by whatever door it goes (its
    // close box, Ctrl+F4, Fichier > Fermer, a host's order, the program's
    // end). A window that was not the current one goes without activating,
    // raising or giving the keyboard to another: the current one stays so.
    // The current one gives its place to the window used before it, in the
    // maximised state when it was maximised.
    void fa_Main_Retirer_fenetre(QMdiSubWindow* p_fenetre);
    // Takes a sub-window out of the area it is still in, if any: the main
    // window's through fa_Main_Retirer_fenetre, another plainly.
    static void fa_Main_Sortir_de_sa_zone(QMdiSubWindow* p_fenetre);
    // The place of a window in the cascade of the area's windows that are
    // neither hidden nor minimised, the row of minimised ones left free
    // (Fenêtres > En cascade places each so).
    QRect fa_Main_Place_cascade(const QMdiSubWindow* p_fenetre) const;
    // The current window has been minimised. Maximised before, the window
    // used before it takes its place, maximised, as it was when the user
    // last saw it; in its place (the cascade), the window now in front of
    // the others becomes the current one. The keyboard follows
    // (fa_Main_Rendre_clavier).
    void fa_Main_Fenetre_reduite(QMdiSubWindow* p_fenetre, bool p_maximisee);
    // Beside a maximised window, the minimised ones stay in sight: their
    // bars are laid along the bottom of the area, and the maximised window
    // takes the area less that row, so that a click on a bar restores its
    // window. Runs once events are handled, after whatever changed the
    // windows (a window minimised, restored, maximised, opened or closed,
    // the main window resized).
    void fa_Main_Barres_en_vue();
    // After a window button (minimise, restore, maximise) or anything else
    // that changed a document window's state: once events are handled (the
    // area and the sub-window have placed the keyboard where they place it),
    // the active document window gives the keyboard back to its frame at its
    // caret, unless a command put it elsewhere (frmDoc::fm_Rendre_clavier).
    void fa_Main_Rendre_clavier();
    // A document window chosen by the user (Fenêtres): it becomes the active
    // one; minimised, it comes back from its bar, maximised beside a
    // maximised window, else to its place.
    void fa_Main_Choisir_fenetre(QMdiSubWindow* p_fenetre);
    // A host's on-screen edition, its fill ended, comes forward as the
    // active window in the user's layout: maximised when the user's
    // documents are (or none shows but bars), else restored to its place in
    // the cascade, the user's windows left as they are.
    void fa_Main_Avancer_edition(QMdiSubWindow* p_fenetre);

    QMdiArea* mdiArea() const { return m_mdi; }
    // The active document window, or null.
    frmDoc* docActif() const;
    // Start folder of both open dialogs.
    QString v_Dossier_ouverture;

    QAction* mnu_Nouveau = nullptr;
    QAction* mnu_Ouvrir = nullptr;
    QAction* mnu_Quitter = nullptr;
    std::array<QAction*, 5> mnu_DocRecent{};
    QAction* mnu_ListeCat = nullptr;
    QAction* mnu_Options = nullptr;
    QAction* mnu_Apropos = nullptr;
    QToolBar* Barre1 = nullptr;
    QToolBar* TX_Barre2 = nullptr;   // text-format bar of the frame controls
    QAction* btn_Nouveau = nullptr;

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void buildMenus();
    void fm_Placer_barres();
    void buildToolbar();
    static void fm_Preparer_icones();
    void buildStatusBar();
    void onSubWindowActivated(QMdiSubWindow* w);

    QMdiArea* m_mdi = nullptr;
    QStackedWidget* m_menus = nullptr;
    QMenuBar* m_menuBar = nullptr;
    QToolButton* m_zoomButton = nullptr;
    std::array<PanneauEtat*, 4> m_panneaux{};
    QPointer<frmDoc> m_actif;
    // The document windows in the order they were last activated, the
    // current one first; a window never activated (a host's, built
    // minimised) is not there.
    QList<QPointer<QMdiSubWindow>> m_utilisees;
    bool m_demontage = false;   // the main window is being deleted
    bool m_barresAPlacer = false;   // fm_Placer_barres is due
    bool m_clavierARendre = false;  // the keyboard's return is due (fa_Main_Rendre_clavier)
    struct Porteur {
        QPointer<QObject> window;
        bool unload = true;
    };
    QList<Porteur> m_porteurs;
    bool m_place = false;
    int m_etatDemarrage = 0;
    bool m_fermee = false;
};

// False when another document window already shows that file, whatever made
// that window (frmDoc::fa_Doc_Fichier_present): the same path, or another
// name of the same file as the file system tells (links; letter case as the
// file system keeps it). The asking window is skipped.
bool fa_Fic_Fichier_Disponible(const QString& p_path, const QWidget* window);
