#pragma once
// The catalogue chooser "Liste des catalogues": the tree of the catalogue
// folder with its sub-folders and catalogue files. The caller sets x_Sans_cat
// (offer "Sans catalogue") and x_Mode_Visu (browsing: the cancel button reads
// "Fermer"), shows it modally (modaldialog::exec) and reads g_Retour_Cle: the
// chosen catalogue's path relative to the catalogue folder, without
// extension, folders joined by "\" ("Ventes\Clients"); "" when nothing was
// chosen.

#include <QDialog>
#include <QIcon>
#include <QMap>
#include <QString>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class frmListeCat : public QDialog
{
    Q_OBJECT
public:
    explicit frmListeCat(QWidget* parent = nullptr);

    bool x_Sans_cat = false;
    bool x_Mode_Visu = false;

    // One use of the chooser: loaded over the active window with these
    // inputs, shown modally (modaldialog::exec), unloaded; the choice is in
    // g_Retour_Cle.
    static void Afficher(bool p_Sans_cat, bool p_Mode_Visu);

    void btn_Select_Click();
    void Btn_Annuler_Click();

    // The node of a key (folders: lower case with their final "\"), or null.
    QTreeWidgetItem* noeud(const QString& key) const;
    // Node data: key and tag ("+" folder, "C" catalogue or "Sans catalogue").
    static QString cleDe(const QTreeWidgetItem* it);
    static QString etiquetteDe(const QTreeWidgetItem* it);

    QTreeWidget* TreeView1 = nullptr;
    QPushButton* btn_Select = nullptr;
    QPushButton* Btn_Annuler = nullptr;
    // The pictures "DF", "DO", "C" and "SC".
    QMap<QString, QIcon> ImageList2;

protected:
    void showEvent(QShowEvent* e) override;
    // The tree's arrow keys with nothing selected select its first entry.
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void Form_Activate();
    bool m_active = false;
};
