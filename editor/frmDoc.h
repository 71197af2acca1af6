#pragma once
// frmDoc: the document window. It shows one document (a model being designed,
// an on-screen edition, a model loaded for a printed edition or a saved
// edition) one sheet at a time: the sheets are items of one QGraphicsScene
// shown by a QGraphicsView (the grey work area), each frame's rich-text
// control is a child item of its sheet, and a name tag sits inside each
// frame control. Scene coordinates are layout units (twips / 15); the zoom is
// the view's transform.
//
// Member functions are defined by subject:
//  - document/frmDoc_fichier.cpp: loading a document into the window, saving;
//  - edition/frmDoc_edition.cpp: the loaders, series and fill of host editions;
//  - editor/frmDoc.cpp: life cycle, layout, zoom, navigation, status bar,
//    display options, menus.
//
// Arrays index from 1 like the collections they mirror; element 0 is a
// hidden template.

#include "document/ClaDoc.h"
#include "rules/ClaCat.h"

#include <QByteArray>
#include <QGraphicsObject>
#include <QMenuBar>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TXTextControl;
class QAction;
class QGraphicsScene;
class QGraphicsView;
class QMenu;
class QMenuBar;
class QScrollBar;
class QToolButton;
class frmDoc;

// A sheet picture: a white sheet (light yellow for a command sheet) in layout
// units, with the margins and the body drawn when the window's display
// options say so. Parent of the frame controls of its sheet.
class SheetItem : public QGraphicsObject
{
    Q_OBJECT
public:
    SheetItem(frmDoc* window, int index);
    int Index() const { return m_index; }
    // Size in display units of the window's zoom (twips at zoom 100).
    void setDisplaySize(int width, int height, int zoom);
    int displayWidth() const { return m_w; }
    int displayHeight() const { return m_h; }
    void setBackColor(int bgr);
    int BackColor() const { return m_back; }
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* e) override;

private:
    frmDoc* m_window;
    int m_index;
    int m_w = 0, m_h = 0, m_zoom = 100;
    int m_back = 0xFFFFFF;
};

// The page ruler: a strip along the top and the left of the work area
// graduated in the document's unit, whose origins follow the sheet.
class PageRuler : public QWidget
{
    Q_OBJECT
public:
    explicit PageRuler(QWidget* parent = nullptr);
    static constexpr int Inset = 354;    // twips of the strips
    void setUnits(int units) { m_units = units; update(); }
    int Units() const { return m_units; }
    void setZoom(int zoom) { m_zoom = zoom; update(); }
    int Zoom() const { return m_zoom; }
    // Origins: the sheet's left and top in display units of the work area.
    void setOrigins(int left, int top) { m_left = left; m_top = top; update(); }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    int m_units = 0, m_zoom = 100, m_left = 0, m_top = 0;
};

class frmDoc : public QWidget
{
    Q_OBJECT
public:
    explicit frmDoc(QWidget* parent = nullptr);
    ~frmDoc() override;

    // Every document window alive, in creation order.
    static QList<frmDoc*> fenetres();

    // ---- public members ----
    std::unique_ptr<ClaDoc> x_Doc;
    std::unique_ptr<ClaDoc> x_DocModel;
    std::unique_ptr<ClaCat> x_Cat;
    QString x_Rejets;
    QString v_Rejets_Chargement;
    QString x_Amorce_FilePath;
    int16_t x_Amorce_Edition = 0;

    // ---- window state ----
    int32_t x_Zoom = 100;
    QString x_ZoomCode = QStringLiteral("100");
    QString x_ZoomCodePrec = QStringLiteral("100");
    int32_t x_Rect_gauche = 0, x_Rect_haut = 0, x_Rect_droite = 0, x_Rect_bas = 0;
    int16_t x_Trace_cadre = 0;
    std::array<int, 3> x_Position_curseur{};   // [1] line, [2] column from 0
    QString x_Id_cadre_actif;
    std::vector<QByteArray> x_Matrices;
    bool x_PremiereActivation = true;

    // ---- controls ----
    QGraphicsScene* scene() const { return m_scene; }
    QGraphicsView* pic_Espace = nullptr;      // the grey work area
    PageRuler* TX_Reglepage = nullptr;
    QScrollBar* asc_Horizontal = nullptr;
    QScrollBar* asc_Vertical = nullptr;
    QWidget* pic_Navipages = nullptr;
    QToolButton* btn_1erPage = nullptr;
    QToolButton* btn_PagePrec = nullptr;
    QToolButton* btn_PageSuiv = nullptr;
    QToolButton* btn_DerPage = nullptr;
    std::vector<SheetItem*> pic_Page;         // [0] hidden template / parking
    std::vector<TXTextControl*> TX_Cadre;     // [0] template
    std::vector<TXTextControl*> TX_Idcadre;   // [0] template inside TX_Cadre[0]
    TXTextControl* TX_Copy = nullptr;
    // The sheet picture of a sheet index, the control of a frame index (null when none).
    SheetItem* page(int idx) const;
    TXTextControl* cadre(int idx) const;
    TXTextControl* idCadre(int idx) const;

    // ---- menus ----
    QMenuBar* menuBar() const { return m_menuBar.data(); }
    QAction* mnu_Nouveau = nullptr;
    QAction* mnu_Ouvrir = nullptr;
    QAction* mnu_Sauver = nullptr;
    QAction* mnu_SauverSous = nullptr;
    QAction* mnu_Fermer = nullptr;
    QAction* mnu_Apercu = nullptr;
    QAction* mnu_Imprimer = nullptr;
    QAction* mnu_Quitter = nullptr;
    std::array<QAction*, 5> mnu_DocRecent{};
    // View: the seven display options in the order of g_Affichage.
    QAction* mnu_CarControle = nullptr;
    QAction* mnu_Marges = nullptr;
    QAction* mnu_Corps = nullptr;
    QAction* mnu_BordCadres = nullptr;
    QAction* mnu_IdCadres = nullptr;
    QAction* mnu_ColorChamps = nullptr;
    QAction* mnu_Grille = nullptr;
    std::array<QAction*, 7> mnu_zoom{};

    // ---- life cycle (editor) ----
    // The load routine: templates, menus, the loader chosen by
    // x_Amorce_Edition / x_Amorce_FilePath; "?" in x_Amorce_FilePath after a failure.
    void fa_Doc_Charger();
    void fm_Configurer_Menus();
    void fa_Doc_Raffraichir_DocRecents();
    void fm_Afficher_Rejets(int p_modale, const QString& p_titre);
    // 0 no question asked, 2 cancel, 6 saved, 7 not saved.
    int fm_Demander_sauvegarde();
    // Activation and deactivation by the main window.
    void fa_Doc_Activer();
    void fa_Doc_Desactiver();

    // ---- layout, zoom and navigation (editor) ----
    void fa_Doc_Zoomer_document(const QString& p_Nouveau_ZoomCode);
    void mnu_Zoom_Click(int Index);
    void fm_Rafraichir_affichage();
    void fm_Disposer();   // the layout (resize handler)
    void x_doc_PageChange(int16_t FromPage, int16_t ToPage);
    void fm_Touche(int key, bool onSheet);   // key-down of the window / a sheet picture
    void mnu_Affichage_Click();
    // Work area size in twips of the screen (display units), as the layout computed it.
    int largeurEspace() const { return m_espaceW; }
    int hauteurEspace() const { return m_espaceH; }

    // ---- status bar (editor) ----
    void fm_Afficher_statut_page();
    void fm_Afficher_statut_zoom();
    void fm_Afficher_statut_ligne();
    QString fm_Texte_statut_page() const;
    QString fm_Texte_statut_ligne() const;

    // ---- display options (editor) ----
    void mnu_CarControle_Click();
    void mnu_Marges_Click();
    void mnu_Corps_Click();
    void mnu_BordCadres_Click();
    void mnu_IdCadres_Click();
    void mnu_ColorChamps_Click();
    void mnu_Grille_Click();

    // ---- sheets and frames used by loading and saving (editor) ----
    void fm_Ajouter_feuille(bool p_Insert);
    void fm_Colorer_champs(bool p_Colorer);
    void fm_Memoriser_positions_cadres();

    // ---- commands reached by the main window's toolbar ----
    virtual void mnu_Sauver_Click();
    virtual void mnu_SauverSous_Click();
    virtual void mnu_Apercu_Click();
    virtual void mnu_Imprimer_Click();
    virtual void fa_Doc_Btn_Couper();
    virtual void fa_Doc_Btn_Copier();
    virtual void fa_Doc_Btn_Coller();

    // ---- loading (document/frmDoc_fichier.cpp) ----
    void fa_Doc_Initialiser_document_construction();
    bool fm_Lire_document_existant();
    bool fm_Lire_document_construction(int32_t& offset);
    bool fm_Lire_document_edition(int32_t& offset);
    bool fm_Charger_pages_et_cadres(int32_t& offset);
    bool fm_Charger_pages();
    bool fm_Poser_cadres();
    void fm_Poser_cadre(int16_t p_idx);
    void fm_Poser_identifiant_cadre(int16_t p_idx);
    // The control's background: the frame's, or the row colour for a model's row copies.
    void fm_Colorer_fond_cadre(int16_t p_idx);
    void fm_Libeller_identifiant_cadre(int16_t p_idx);
    void fm_Placer_identifiant_cadre(int16_t p_idx);
    void fm_Relier_images(const QString& p_path);
    void fm_Convertir_version_anterieure();
    void fm_Reinitialiser_selection_cadres();
    void fm_Charger_Cadres(int32_t& offset);

    // ---- saving (document/frmDoc_fichier.cpp) ----
    void fm_Sauvegarder(const QString& p_path);
    void fm_Ecrire_document();

    // ---- host editions (edition/frmDoc_edition.cpp) ----
    bool fa_Doc_Lire_document_previsu();
    bool fa_Doc_Lire_document_apercu();
    // Series of an edition: headers, pages, rows and the end of the edition.
    void fa_Doc_Charger_1ere_entete_auto(const QString& p_Header, int16_t p_nbCopy);
    void fa_Doc_Changer_entete_auto(const QString& p_Header, int16_t p_nbCopy, bool p_razNumPage);
    void fa_Doc_Changer_page_auto();
    void fa_Doc_Changer_ligne_auto(const QString& p_RowGroup, int16_t p_RowNum);
    void fa_Doc_Lancer_impression_auto();
    void fm_Charger_serie_pages_previsu(bool p_NewHeader, const QString& p_Header);
    void fm_Charger_page_previsu(int16_t p_PageIdx, const QString& p_Header);
    void fm_Ajouter_ligne_previsu(const QString& p_RowGroup, int16_t p_RowNum);
    // Row frames p_from + 1 to the matrix's row count of the row matrix p_idx.
    void fm_Creer_cadres_lignes(int16_t p_idx, int16_t p_from);
    // Values of the host and the fill of a series.
    void fa_Doc_Valoriser_champ_edition(const QString& p_Code, int16_t p_RowNum, const QString& p_Valeur);
    void fa_Doc_Valoriser_champ_exemplaire(const QString& p_Code, const QString& p_Valeur);
    void fa_Doc_Remplir_cadres_edition();
    void fm_Affecter_champs_cadre(int16_t p_idx);
    void fm_Evaluer_champs_cadre(int16_t p_idx);
    // Called by the print driver for each copy printed of a sheet's run.
    virtual void fa_Doc_Remplir_cadres_exemplaire(int16_t p_PageIdx, int16_t p_ExempIdx);
    void fm_Valoriser_champs_exemplaire(int16_t p_PageIdx, int16_t p_ExempIdx, int16_t p_idx);

    // The window's caption (also the MDI child's title).
    void setCaption(const QString& caption);
    QString caption() const { return windowTitle(); }

    // Display units at the window's zoom: A(t) and B(d).
    int32_t zoomA(int32_t twips) const;
    int32_t zoomB(int32_t display) const;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    void setTemplate();
    void applyViewOrigin();
    void onHorizontal(int value);
    void onVertical(int value);
    SheetItem* nouvellePage(int idx);
    TXTextControl* nouveauCadre(int idx);
    void connecterCadre(TXTextControl* tx);
    void ecrirePanneau(const QString& key, const QString& text) const;
    void setZoomTooltip(const QString& text) const;

    QGraphicsScene* m_scene = nullptr;
    QPointer<QMenuBar> m_menuBar;
    int m_sheetLeft = 0, m_sheetTop = 0;   // display units, work area
    int m_espaceW = 0, m_espaceH = 0;      // display units (twips of the screen)
    bool m_layoutBusy = false;
};
