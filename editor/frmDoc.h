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
//  - editor/frmDoc.cpp: construction, life cycle, layout, zoom and page
//    navigation, status bar, display options, toolbar commands;
//  - editor/frmDoc_cadres.cpp: sheets and frames, moving and resizing them;
//  - editor/frmDoc_commandes.cpp: Edit menu, pop-up menus, program clipboard;
//  - editor/frmDoc_insertion.cpp: inserting fields, Insert and Format commands;
//  - document/frmDoc_fichier.cpp: loading a document into the window, saving;
//  - edition/frmDoc_edition.cpp: the loaders, series and fill of host editions;
//  - edition/frmDoc_impression.cpp: page printing, preview, command sheets.
// Its sheet pictures are SheetItem (editor/SheetItem.h), its page ruler
// PageRuler (editor/PageRuler.h).
//
// Arrays index from 1 like the collections they mirror; element 0 is a
// hidden template.

#include "document/ClaDoc.h"
#include "edition/ImagesEdition.h"
#include "editor/PageRuler.h"
#include "editor/SheetItem.h"
#include "rules/ClaCat.h"

#include <QByteArray>
#include <QGraphicsObject>
#include <QMenuBar>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class TXTextControl;
class ClaCadre;
class QAction;
class QGraphicsScene;
class QGraphicsView;
class QMenu;
class QMenuBar;
class QScrollBar;
class QToolButton;
class frmDoc;
class QImage;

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
    // The pictures of the image fields, read once for the window's editions.
    ImagesEdition x_Images;
    bool x_PremiereActivation = true;

    // ---- controls ----
    QGraphicsScene* scene() const { return m_scene; }
    QGraphicsView* pic_Espace = nullptr;      // the grey work area
    PageRuler* TX_Reglepage = nullptr;
    class ReglePara* TX_Regle = nullptr;      // the paragraph ruler, at the top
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
    // The keyboard at the window's activation: the frame that last had it,
    // at its caret, else the current sheet.
    void fm_Clavier_a_l_activation();
    // The one way a document window goes, whatever takes it away (its close
    // box, File > Close, the main window's close, a host's order, the end of
    // the program): hidden with its sub-window, out of the window list and
    // of the main window's area, its print job given back, and ended through
    // yield::end (platform/Yield.h), so deleted once no routine of it (or of
    // its sub-window) runs any more, never while a method of it waits for
    // events to run, and never later than that. A window taken away is
    // never closed again: its close and its closing question do nothing more.
    //
    // The routines below that yield and read the window again hold it
    // (yield::Hold) and return at once when it was taken away meanwhile:
    // the load (fa_Doc_Charger and its readers), fm_Rafraichir_affichage,
    // fm_Demander_sauvegarde, the series and fills of an edition
    // (fa_Doc_Changer_entete_auto, fa_Doc_Changer_page_auto,
    // fa_Doc_Lancer_impression_auto, fa_Doc_Remplir_cadres_edition,
    // fa_Doc_Remplir_cadres_exemplaire).
    void fa_Doc_Retirer();
    bool fa_Doc_Retiree() const { return m_retiree; }
Q_SIGNALS:
    // The window has just been taken away (fa_Doc_Retirer), by whatever
    // door: what drives it (a host's edition) stops at once. Its print job
    // is returned to idle right after (fa_Imp_Liberer_fenetre), unless a
    // receiver returned it first.
    void retiree();

public:

    // ---- layout, zoom and navigation (editor) ----
    // Applies the zoom (fm_Appliquer_zoom), then refreshes the display, which
    // lets events run.
    void fa_Doc_Zoomer_document(const QString& p_Nouveau_ZoomCode);
    // The zoom's code, factor and status panel, the frames' zoom factors;
    // lets no events run. False when the code was the current one already.
    bool fm_Appliquer_zoom(const QString& p_Nouveau_ZoomCode);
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
    // An edition's field records agree with its frames' texts: a field whose
    // label is not in its frame's text (a row frame left without rows) is
    // dropped, when the edition is opened and when it is saved. Frames whose
    // block could not be read are left alone.
    void fm_Accorder_champs_edition();
    // Sheet pictures, frame controls, then the frames' blocks. The blocks
    // never change the result; p_Illisibles, when given, receives the number
    // of blocks that could not be read (the host's editions refuse them).
    bool fm_Charger_pages_et_cadres(int32_t& offset, int* p_Illisibles = nullptr);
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
    // Returns the number of blocks that could not be read (shown once).
    int fm_Charger_Cadres(int32_t& offset);

    // ---- saving (document/frmDoc_fichier.cpp) ----
    void fm_Sauvegarder(const QString& p_path);
    void fm_Ecrire_document();
    // The file this window shows and saves to, "" when it has none: a
    // document never saved, a loading that failed, or a host's printed
    // edition, which reads its model and never writes it. Whatever made the
    // window (the menus, a host, a save under a new name), no other window
    // may open or save that file.
    QString fa_Doc_Fichier_present() const;
    // The whole document written into its FilePath through the save path
    // (docfile::saveDocument), at zoom 100 and with the fields coloured as
    // the file keeps them; with p_Afficher the display follows each zoom
    // (fa_Doc_Zoomer_document, which lets events run), else nothing lets
    // events run. The zoom and the colouring come back on success.
    bool fm_Ecrire_fichier(bool p_Afficher);
    // Writes the whole document, as a save would, into another file
    // (p_Chemin, a new file), without a question and without letting events
    // run: the document keeps its own file name, edition state, modified
    // flag and the stamp of its own file as last read or written (so a
    // change made to that file elsewhere is still asked about at its next
    // save), and the window its zoom and colouring, whatever came of it. A
    // failure is shown (or logged) by the save path; false then.
    bool fa_Doc_Ecrire_copie(const QString& p_Chemin);

    // ---- host editions (edition/frmDoc_edition.cpp) ----
    // A host's printed edition (modes 2, 3 and more) as its print left it:
    // its document still locked, so nobody has saved or edited it. Only
    // such a window do the hosts' orders and the end of a conversation take
    // away; a window opened from the menus and an on-screen edition, saved
    // or not, are the user's.
    bool fa_Doc_Impression_hote() const;
    bool fa_Doc_Lire_document_previsu();
    bool fa_Doc_Lire_document_apercu();
    // Series of an edition: headers, pages, rows and the end of the edition.
    void fa_Doc_Charger_1ere_entete_auto(const QString& p_Header, int16_t p_nbCopy);
    void fa_Doc_Changer_entete_auto(const QString& p_Header, int16_t p_nbCopy, bool p_razNumPage);
    void fa_Doc_Changer_page_auto();
    void fa_Doc_Changer_ligne_auto(const QString& p_RowGroup, int16_t p_RowNum);
    void fa_Doc_Lancer_impression_auto();
    // The name and file of an on-screen edition at its end: p_Nom, or the
    // first free "p_Nom (n)" when another window shows p_Nom's file.
    void fm_Nommer_edition(const QString& p_Nom);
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
    // After a frame is filled: each Code 128 field's text kept on one line;
    // one wider than that line is counted on the document and logged.
    void fm_Verifier_codes_barres(ClaCadre& F, TXTextControl& tx);
    // Called by the print driver for each copy printed of a sheet's run.
    virtual void fa_Doc_Remplir_cadres_exemplaire(int16_t p_PageIdx, int16_t p_ExempIdx);
    void fm_Valoriser_champs_exemplaire(int16_t p_PageIdx, int16_t p_ExempIdx, int16_t p_idx);

    // ---- page printing (edition/frmDoc_impression.cpp) ----
    // Called by the print driver on the window that armed the print job.
    virtual void fa_Doc_Editer_page(int16_t p_PageIdx);
    // File > Preview (true, false) and File > Print (false, true).
    void fm_Imprimer_document(bool p_Apercu, bool p_AfficherListe);
    void fm_Imprimer_Page(int16_t p_PageIdx);
    void fm_Imprimer_Page_Statique(int16_t p_PageIdx);
    void fm_Imprimer_Page_Dynamique(int16_t p_PageIdx);
    void fm_Imprimer_cadre(int16_t p_idx);
    void fm_Imprimer_colonnes_cadre(int16_t p_idx);
    void fm_Inserer_images_champs(int16_t p_idx);
    void fm_Retirer_images_champs(int16_t p_idx);
    // Size of a picture in scale mode iScale (1 twips ... 7 centimetres).
    void GetStdScaleSize(const QImage& ObjStd, int32_t& lWidth, int32_t& lHeight, int16_t iScale) const;
    static bool fm_Fichier_image_existe(const QString& p_path);
    // A host's printed edition (modes 2, 3 and more) that nobody watches: a
    // print-server station, or boxes nobody answers (no display).
    bool fm_Edition_sans_temoin() const;
    static int16_t fm_Calculer_echelle_image(int32_t frameHeight, int32_t frameWidth, int32_t pictureHeight,
                                             int32_t pictureWidth);
    void fm_Executer_commandes_page(int16_t p_PageIdx);
    // Column rules: the row group and sheet last met and that group's first row.
    QString x_Colonnes_groupe;
    int16_t x_Colonnes_feuille = 0;
    int16_t x_Colonnes_premiere = 0;

    // The window's caption (also the MDI child's title).
    void setCaption(const QString& caption);
    QString caption() const { return windowTitle(); }

    // Display units at the window's zoom: A(t) and B(d).
    int32_t zoomA(int32_t twips) const;
    int32_t zoomB(int32_t display) const;

    // ---- sheets and frames (editor/frmDoc_cadres.cpp) ----
    void fm_Supprimer_feuille();
    void fm_Supprimer_cadres_feuille();
    void fm_Supprimer_cadre(TXTextControl* tx, bool p_SansQuestion);
    void fa_Doc_Supprimer_cadres_lignes(const QString& p_RowGroup);
    void fm_Detruire_controle_cadre(TXTextControl* tx);
    bool fm_Associer_groupe(TXTextControl* tx, const QString& p_RowGroup);
    void fm_Appliquer_proprietes_cadres();
    // Moved and resized by the user (frame index).
    void TX_Cadre_Moved(int Index);
    void TX_Cadre_Resized(int Index);
    // The sheet surface: button 1 left, 2 right; shift 1 Shift, 2 Ctrl, 4 Alt;
    // x, y in display units of the sheet picture; Alt or Shift + left drag draws a frame.
    void pic_Page_MouseDown(int Index, int Button, int Shift, double X, double Y);
    void pic_Page_MouseMove(int Index, int Button, int Shift, double X, double Y);
    void pic_Page_MouseUp(int Index, int Button, int Shift, double X, double Y);
    void fm_Creer_cadre(int16_t p_PageIdx);
    void pop_InsCadre_Click();
    // The frame control that is the window's active control, or null (the
    // sheet or nothing is active).
    TXTextControl* fm_Controle_actif() const;
    // The frame control whose characters and paragraphs the Format menu and
    // the format bar act on: the active frame control, unless the document
    // is locked or printed (editions 2 and 3) or the control is read-only;
    // null otherwise.
    TXTextControl* fa_Doc_Controle_format() const;
    // The format bar follows this window's active frame control, when this
    // window is the active one.
    void fm_Suivre_barre_format() const;
    // The sheet became the active control.
    void fm_Feuille_active();
    // Puts the paragraph ruler over the focused frame's left edge.
    void fm_Placer_regle();
    // Shows the selection handles on that frame control (none: hides them).
    void fm_Marquer_cadre_actif(TXTextControl* tx);
    // The document's frame of a control, or null.
    ClaCadre* fm_Cadre_de(const TXTextControl* tx) const;

    // ---- program clipboard, Edit menu, pop-ups (editor/frmDoc_commandes.cpp) ----
    void mnu_CoupTexte_Click();
    void mnu_CoupChamp_Click();
    void mnu_CoupCadre_Click();
    void mnu_CopTexte_Click();
    void mnu_CopChamp_Click();
    void mnu_CopCadre_Click();
    void mnu_ColTexte_Click();
    void mnu_ColChamp_Click();
    void mnu_ColCondsChamp_Click();
    void mnu_ColCadre_Click();
    void pop_ColCadre_Click();
    void fm_Coller_cadre();
    void mnu_SupTexte_Click();
    void mnu_SupChamp_Click();
    void mnu_SupImage_Click();
    void mnu_SupLigTableau_Click();
    void mnu_SupColTableau_Click();
    void mnu_SupCadre_Click();
    void mnu_SupPage_Click();
    void mnu_InitCoulCadre_Click();
    void mnu_Selectout_Click();
    void mnu_Annuler_Click();
    void mnu_Repeter_Click();
    void mnu_Chercher_Click();
    void mnu_Remplacer_Click();
    void mnu_MiseEnPage_Click();
    void mnu_ListePages_Click();
    // The field at the caret leaves the frame (its label stays as text).
    // p_Annulable: the removal is one step of Annuler after the frame's
    // history, which brings the field back (Edition > Supprimer > Champ);
    // otherwise the field is gone for good (a catalogue's reconciliation).
    void fa_Doc_Supprimer_champ(TXTextControl* tx, bool p_Annulable = false);
    // After the selection was recoloured: 1 background, 2 text, 3 both.
    void fm_Maj_couleurs_champs(TXTextControl* tx, int p_Quoi);
    // The insertion loop of Insert > Field on that frame control.
    void fm_Inserer_champ(TXTextControl* tx);
    // Commands of the Insert and Format menus that the pop-ups also reach.
    void mnu_InsChamp_Click();
    void mnu_InsTableau_Click();
    void mnu_FtCaractere_Click();
    void mnu_FtParagraphe_Click();
    void mnu_FtBordPara_Click();
    void mnu_FtCadre_Click();
    void mnu_FtChamp_Click();
    void mnu_FtPage_Click();
    // Insert, Format, Tools menus (editor/frmDoc_insertion.cpp).
    void mnu_Insertion_Click();
    void mnu_Format_Click();
    void mnu_Outils_Click();
    void mnu_InsLigTableau_Click();
    void mnu_InsColTableau_Click();
    void mnu_InsCadre_Click();
    void mnu_InsImageFixe_Click();
    void mnu_InsImageCar_Click();
    void mnu_InsTexte_Click();
    void mnu_FtPuces_Click();
    void mnu_CoulFondTexte_Click();
    void mnu_FtImage_Click();
    void mnu_FtCelTableau_Click();
    void mnu_ListeRejets_Click();
    void mnu_ListeCat_Click();
    void mnu_Options_Click();
    void mnu_MosaiqueH_Click();
    void mnu_MosaiqueV_Click();
    void mnu_Cascade_Click();
    void mnu_ReorgIcones_Click();
    void mnu_Apropos_Click();
    void fm_Inserer_tableau(TXTextControl* tx);
    void fm_Poser_nouvelle_image(TXTextControl* tx, bool p_Flottante, int& x, int& y);
    void fm_Inserer_fichier_texte(TXTextControl* tx);
    QMenu* mnu_Insertion = nullptr;
    QMenu* mnu_Format = nullptr;
    QMenu* mnu_Outils = nullptr;
    QMenu* mnu_InsPage = nullptr;
    QAction* mnu_InsChamp = nullptr;
    QAction* mnu_InsTableau = nullptr;
    QAction* mnu_InsLigTableau = nullptr;
    QAction* mnu_InsColTableau = nullptr;
    QAction* mnu_InsCadre = nullptr;
    QAction* mnu_InsPageFin = nullptr;
    QAction* mnu_InsPageAvant = nullptr;
    QAction* mnu_InsImageFixe = nullptr;
    QAction* mnu_InsImageCar = nullptr;
    QAction* mnu_InsTexte = nullptr;
    QAction* mnu_FtCaractere = nullptr;
    QAction* mnu_FtPuces = nullptr;
    QAction* mnu_CoulFondTexte = nullptr;
    QAction* mnu_FtParagraphe = nullptr;
    QAction* mnu_FtBordPara = nullptr;
    QAction* mnu_FtChamp = nullptr;
    QAction* mnu_FtImage = nullptr;
    QAction* mnu_FtCelTableau = nullptr;
    QAction* mnu_FtCadre = nullptr;
    QAction* mnu_FtPage = nullptr;
    QAction* mnu_ListeRejets = nullptr;
    QAction* mnu_ListeCat = nullptr;
    QAction* mnu_Options = nullptr;
    // Windows and "?" menus.
    QAction* mnu_MosaiqueH = nullptr;
    QAction* mnu_MosaiqueV = nullptr;
    QAction* mnu_Cascade = nullptr;
    QAction* mnu_ReorgIcones = nullptr;
    QAction* mnu_Apropos = nullptr;
    // Enabled states, computed when the Edit menu opens.
    void mnu_Edition_Click();
    // Annuler and Répéter (their states and captions) as the active frame
    // control stands: they follow the control without the menu being opened,
    // so that Ctrl+Z and Ctrl+Y always reach it.
    void fm_Maj_Annuler_Repeter();
    // The keyboard back to the active frame at its caret (the sheet when no
    // frame is active), after a menu of the bar.
    void fm_Rendre_clavier();
    // The right-button press in a frame control: the frame or field pop-up.
    void fm_Popup_cadre(int Index);
    QAction* mnu_MiseEnPage = nullptr;
    QAction* mnu_ListePages = nullptr;
    QMenu* mnu_Edition = nullptr;
    QMenu* mnu_Couper = nullptr;
    QMenu* mnu_Copier = nullptr;
    QMenu* mnu_Coller = nullptr;
    QMenu* mnu_Supprimer = nullptr;
    QAction* mnu_Annuler = nullptr;
    QAction* mnu_Repeter = nullptr;
    QAction* mnu_CoupTexte = nullptr;
    QAction* mnu_CoupChamp = nullptr;
    QAction* mnu_CoupCadre = nullptr;
    QAction* mnu_CopTexte = nullptr;
    QAction* mnu_CopChamp = nullptr;
    QAction* mnu_CopCadre = nullptr;
    QAction* mnu_ColTexte = nullptr;
    QAction* mnu_ColChamp = nullptr;
    QAction* mnu_ColCondsChamp = nullptr;
    QAction* mnu_ColCadre = nullptr;
    QAction* mnu_SupTexte = nullptr;
    QAction* mnu_SupChamp = nullptr;
    QAction* mnu_SupImage = nullptr;
    QAction* mnu_SupLigTableau = nullptr;
    QAction* mnu_SupColTableau = nullptr;
    QAction* mnu_SupCadre = nullptr;
    QAction* mnu_SupPage = nullptr;
    QAction* mnu_InitCoulCadre = nullptr;
    QAction* mnu_Chercher = nullptr;
    QAction* mnu_Remplacer = nullptr;
    QAction* mnu_Selectout = nullptr;
    // Pop-up menus and their items.
    QMenu* pop_Page = nullptr;
    QMenu* pop_Cadre = nullptr;
    QMenu* pop_Champ = nullptr;
    QAction* pop_InsCadre = nullptr;
    QAction* pop_ColCadre = nullptr;
    QAction* pop_InsPageFin = nullptr;
    QAction* pop_InsPageAvant = nullptr;
    QAction* Pop_FtPage = nullptr;
    QAction* pop_SupPage = nullptr;
    QAction* pop_InsChamp = nullptr;
    QAction* pop_InsTableau = nullptr;
    QAction* pop_SepColChamp = nullptr;
    QAction* pop_ColChamp = nullptr;
    QAction* pop_FtCaractere = nullptr;
    QAction* pop_FtParagraphe = nullptr;
    QAction* pop_FtBordPara = nullptr;
    QAction* pop_FtCadre = nullptr;
    QAction* pop_CopCadre = nullptr;
    QAction* pop_SupCadre = nullptr;
    QAction* pop_FtChamp = nullptr;
    QAction* pop_CoupChamp = nullptr;
    QAction* pop_CopChamp = nullptr;
    QAction* pop_SupChamp = nullptr;
    QAction* pop_SepCondsChamp = nullptr;
    QAction* pop_ColCondsChamp = nullptr;
    // The pop-up last opened (tests and headless stations read it).
    QMenu* fm_Dernier_popup() const { return m_dernierPopup; }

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
    bool m_retiree = false;   // taken away (fa_Doc_Retirer), waiting for its deletion
    // Editing side.
    void buildEditMenus();
    void buildPopups();
    void buildAutresMenus();
    void connecterEdition(TXTextControl* tx);
    void ouvrirPopup(QMenu* menu, const QPoint& ecran);
    // Annuler and Répéter brought up to date once the events under way are
    // handled (one update for a burst of changes).
    void fm_Suivre_annulation();
    bool m_suiviAnnulation = false;
    // The screen point of a point of an item given in display units.
    QPoint pointEcran(const QGraphicsItem* item, double x, double y) const;
    void dessinerBoite();
    QPointer<TXTextControl> m_actif;            // the active frame control
    QGraphicsObject* m_boite = nullptr;        // the rubber band of a new frame
    QGraphicsObject* m_poignees = nullptr;     // selection handles of the active frame
    QPointer<QMenu> m_dernierPopup;
    bool m_collerAuPoint = false;              // frame paste at the right-click point
    QPoint m_pointPopup;                       // where a frame's pop-up opens
    // Fields whose label the user removed, kept per frame key so that an
    // undo brings them back with their label.
    std::map<QString, std::unique_ptr<ClaCadre>> m_champsRetires;
    void fm_Accorder_champs(TXTextControl* tx);
};
