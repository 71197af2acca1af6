#pragma once
// frmListeVar: the variable chooser and catalogue browser. One modal window
// serves every use: choosing a variable for a new field, an operand of a
// condition, a parameter of a computed field, a multi-line group for a frame,
// or browsing a catalogue. It hides itself at the end of each use and stays
// loaded, so its toggles, view, sort and search last from one use to the next.
//
// Protocol: g_Cat (catalogue shown) and g_Doc (document whose frames tell
// which groups are bound) are set, the window is loaded (frmListeVar::charger),
// x_Select / x_RowGroup / x_DataType are set, Afficher() shows it modally;
// g_Retour_Cle then holds the chosen entry's key, "" when nothing was chosen.

#include <QDialog>
#include <QHash>
#include <QIcon>
#include <QString>
#include <functional>
#include <vector>

class ClaCat;
class ClaVariable;
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

class frmListeVar : public QDialog
{
    Q_OBJECT
public:
    // The loaded window, loading it first when it is not (Load runs once per loading).
    static frmListeVar* charger();
    // The loaded window, or null.
    static frmListeVar* instance();
    // Unloads the window (shut-down, or its close box).
    static void decharger();

    // Replaces the user while the window is shown: called after the
    // activation, in place of waiting; it drives the window and hides it.
    // Without a display and without a driver the use ends at once with "".
    using Pilote = std::function<void(frmListeVar&)>;
    static Pilote setPilote(Pilote p);

    // ---- public members ----
    QString x_Select = QStringLiteral("?");
    QString x_RowGroup;
    QString x_DataType;
    bool x_Avec_Libelle = false;
    bool x_Avec_RetourChariot = false;
    bool x_Avec_Proprietes = false;
    bool x_Boucler = false;

    // Shows the window modally (activation, then the user); returns when it hides.
    void Afficher(QWidget* ouvreur = nullptr);   // over its opener, the window in front when none

    // ---- state read by tests and the caller ----
    QString x_Mode_cles = QStringLiteral("K0");
    int x_Vue_liste = 0;
    int x_Tri_cle = 1;
    int x_Tri_ordre = 0;

    // ---- controls ----
    QToolBar* Barre1 = nullptr;
    QLabel* lbl_Titre = nullptr;
    QLabel* lbl_maj_arbo = nullptr;
    QTreeWidget* tvw_Arbo = nullptr;
    QLabel* lbl_Recherche = nullptr;
    QWidget* frame_Recherche = nullptr;
    QComboBox* cbo_Recherche = nullptr;
    QPushButton* btn_Recherche = nullptr;
    QPushButton* btn_NouvelleRecherche = nullptr;
    QCheckBox* chk_AffSelect = nullptr;
    QTreeWidget* lvw_Liste = nullptr;
    QLabel* lbl_Statut = nullptr;
    QPushButton* btn_Select = nullptr;
    QPushButton* Btn_Annuler = nullptr;
    // Toolbar buttons by key ("Imprimer", "Libelle", ..., "Sep1".."Sep4").
    QAction* bouton(const QString& key) const { return m_boutons.value(key); }
    QMenu* menuCles() const { return m_menuCles; }

    // ---- operations (also reached by the toolbar, the buttons and the views) ----
    void fm_Activer();
    void fm_Choisir();                       // "Sélectionner"
    void fm_Annuler();                       // "Annuler" / "Fermer", Escape
    void fm_Choisir_cles(const QString& key); // menu of "Cles"
    void fm_Basculer_vue();
    void fm_Rechercher();
    void fm_Nouvelle_recherche();
    void fm_Trier(int column);               // column header click
    void fm_Remplir_liste_variables();
    void fm_Remplir_historique(const QString& text);
    void fm_Imprimer();                      // "Imprimer": tree or list
    // Clicks and double clicks on a node or a row, by key.
    void fm_Clic_noeud(const QString& key);
    void fm_Clic_ligne(const QString& key);
    void fm_Double_clic_noeud(const QString& key);
    void fm_Double_clic_ligne(const QString& key);

    // Tree node of a key (null when none), its Tag and its picture key.
    QTreeWidgetItem* noeud(const QString& key) const;
    static QString Tag(const QTreeWidgetItem* item);
    static QString Image(const QTreeWidgetItem* item);
    static QString Cle(const QTreeWidgetItem* item);
    // The picture of an image key.
    static QIcon icone(const QString& key);

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    frmListeVar();
    void fm_Charger();
    void construireControles();
    void fm_Construire_arbre_variables();
    void fm_Construire_arbre_groupes();
    void fm_Qualifier_dossier(QTreeWidgetItem* item, const ClaVariable& v);
    void fm_Qualifier_variable(QTreeWidgetItem* item, const ClaVariable& v);
    void fm_Qualifier_groupe(QTreeWidgetItem* item, const ClaVariable& v);
    void typeTest(QTreeWidgetItem* item, const ClaVariable& v);
    void poserImages(QTreeWidgetItem* item, const QString& ferme, const QString& ouvert);
    bool groupeLie(const QString& groupe) const;
    QString texteNoeud(const ClaVariable& v) const;
    void appliquerMode();
    void cacher();
    void fm_Imprimer_arbre();
    void fm_Imprimer_branche(QTreeWidgetItem* node, int level);
    void fm_Imprimer_liste();
    void onExpanded(QTreeWidgetItem* item, bool expanded);
    void assurerListe();

    QHash<QString, QAction*> m_boutons;
    QToolButton* m_btnCles = nullptr;
    QMenu* m_menuCles = nullptr;
    QWidget* m_conteneur = nullptr;
    // Nodes by case-folded key, and in the order the build added them.
    QHash<QString, QTreeWidgetItem*> m_noeuds;
    QList<QTreeWidgetItem*> m_ordre;
    bool m_modeGroupes = false;
    bool m_visible = false;
    bool m_listeAFaire = false;   // the tree was built since the list was last filled
};
