#pragma once
// The folder chooser: a list of the machine's volumes, the tree of the
// current folder (its ancestors and its sub-folders), the read-only list of
// its files matching a pattern, and a button that creates a sub-folder.
// The caller sets the caption, x_rep_depart, x_type_fichiers and the hint
// label, shows it modally (modaldialog::exec) and reads x_rep_choisi
// ("" when cancelled).

#include <QDialog>
#include <QLabel>
#include <QString>
#include <cstdint>

class QComboBox;
class QListWidget;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// The line of the current folder: a path too long for it shows with an
// ellipsis in its middle, the whole path in its tool tip; its text stays
// the whole path.
class LigneChemin : public QLabel
{
public:
    using QLabel::QLabel;
    // What the line shows of its text at its present width.
    QString texteMontre() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    bool event(QEvent* e) override;
};

class frmComRepertoire : public QDialog
{
    Q_OBJECT
public:
    explicit frmComRepertoire(QWidget* parent = nullptr);

    // Inputs and output.
    QString x_rep_depart;     // start folder, or a file whose folder is the start
    QString x_type_fichiers;  // file pattern ("*.cbn"); "" every file, no hint
    QString x_rep_choisi;     // the chosen folder, "" when cancelled

    // The start folder of a path: trailing blanks removed, cut just after the
    // last "/", except that in mode 0 a last part without "." is a folder
    // name and the whole text stays.
    static QString fm_Dossier_de(const QString& p_Chemin, int16_t p_Mode);

    // The folder the folder tree is on.
    QString dossierCourant() const { return m_dossier; }
    // Sends the folder tree (and the volume list) to a folder; false, with
    // nothing changed, when it is not a readable folder.
    bool allerA(const QString& folder);

    void Btn_ok_Click();
    void Btn_annuler_Click();
    void btn_Nouveau_Click();

    QComboBox* Drive_box = nullptr;
    QToolButton* btn_Nouveau = nullptr;
    QTreeWidget* Dir_box = nullptr;
    QListWidget* File_box = nullptr;
    LigneChemin* lbl_repertoire = nullptr;
    QLabel* lbl_type = nullptr;
    QLabel* lbl_type_fichiers = nullptr;
    QPushButton* Btn_ok = nullptr;
    QPushButton* Btn_annuler = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Form_Activate();
    void Drive_box_Change(int index);
    void remplirVolumes();
    void montrerDossier();
    void montrerFichiers(const QString& folder);
    QString m_dossier;
    // The item of the folder the list shows, and the list being refilled.
    class QTreeWidgetItem* m_itemDossier = nullptr;
    bool m_remplissage = false;
    QString m_motif = QStringLiteral("*.*");
    bool m_active = false;
};
