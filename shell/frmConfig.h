#pragma once
// The options dialog "Options": document folders, shared settings per user or
// machine-wide, the two print options, the TCP port, the size of the host
// command queue and the two log switches. It edits the settings globals and
// saves them by the store's rules. The first run uses the same dialog, loaded
// and not shown, for its chain of folder choosers
// (fa_Config_enchainement_auto).

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

class frmConfig : public QDialog
{
    Q_OBJECT
public:
    // Creating the dialog is its load: the controls take the globals.
    explicit frmConfig(QWidget* parent = nullptr);

    // The first run's folder chain: models, catalogues and editions folders
    // chosen in turn and saved, the log folder set beside the editions
    // folder and created. The dialog is closed at the end.
    void fa_Config_enchainement_auto();
    // Writes a text value at the registry-style path Cle + "\" + Section.
    void CreateKeyRegedit(const QString& Cle, const QString& Section, const QString& Valeur);

    // Events.
    void Chk_config_cu_Click();
    void chk_NumPort_Click();
    void Btn_RacineDocs_Click();
    void Btn_RacineCats_Click();
    void Btn_RacineEdis_Click();
    void Btn_RacineJnal_Click();
    void btn_OuvrirDossierJournal_Click();
    void cmdOk_Click();
    void cmdAnnuler_Click();

    QTabWidget* vs_Classeur = nullptr;
    QCheckBox* Chk_config_cu = nullptr;
    QCheckBox* chk_MainMini = nullptr;
    QCheckBox* chk_FermetureAuto = nullptr;
    QCheckBox* chk_NumPort = nullptr;
    QLineEdit* txtPortSock = nullptr;
    QLabel* lbl_NumPort_Ouvert = nullptr;
    QLineEdit* txtLimiteBuffer = nullptr;
    QLabel* Lbl_RacineDocs = nullptr;
    QToolButton* Btn_RacineDocs = nullptr;
    QLabel* Lbl_RacineCats = nullptr;
    QToolButton* Btn_RacineCats = nullptr;
    QLabel* Lbl_RacineEdis = nullptr;
    QToolButton* Btn_RacineEdis = nullptr;
    QCheckBox* chk_Journal_Fichier = nullptr;
    QLabel* Lbl_RacineJnal = nullptr;
    QToolButton* Btn_RacineJnal = nullptr;
    QToolButton* btn_OuvrirDossierJournal = nullptr;
    QCheckBox* chk_Journal_Console = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdAnnuler = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Form_Load();
    void fm_Remplir_partages();
    void fm_Appliquer_droits();
    // Runs the folder chooser for one folder label, starting at the label's
    // folder unless another start is given.
    void fm_Choisir_dossier(QLabel* label, const QString& caption, const QString& pattern, const QString& hint,
                            const QString& depart = QString());
    void fm_Choisir_modeles(const QString& depart);
    bool fm_Valider_dossiers();
    void fm_Enregistrer_premier_lancement(const QString& key, const QString& value);
    // The first run could not write the machine-wide settings: they become
    // the user's own (Personnalisation on), with the values in force.
    void fm_Passer_aux_parametres_utilisateur();
    bool m_versUtilisateur = false;
};
