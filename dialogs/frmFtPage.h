#pragma once
// Sheet properties: name, orientation, continuation, annex and command
// sheet, the copies printed on the sheet with their order over the whole
// document, and the document's edition sort order. Its only exit, "Fermer",
// writes the dialog's values back.

#include "dialogs/DlgCommun.h"
#include "platform/MSHFlexGrid.h"

#include <array>

class ClaPage;
class QCheckBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

class frmFtPage : public DlgBase
{
    Q_OBJECT
public:
    frmFtPage();

    QTabWidget* Onglets = nullptr;
    QLineEdit* txt_Title = nullptr;
    QRadioButton *rad_Portrait = nullptr, *rad_Paysage = nullptr;
    QFrame* shape_Orientation = nullptr;
    QCheckBox* Chk_IsCmd = nullptr;
    QCheckBox* Chk_Following = nullptr;
    QCheckBox* chk_Enclosure = nullptr;
    QPushButton *btn_exemp_Ajouter = nullptr, *btn_exemp_Modifier = nullptr, *btn_exemp_Cond = nullptr;
    MSHFlexGrid* Grid_Exemps = nullptr;
    QToolButton *UpDown_haut = nullptr, *UpDown_bas = nullptr;   // the up-down control
    std::array<QRadioButton*, 2> Opt_Sort{};
    QPushButton* btn_Fermer = nullptr;

    void btn_Fermer_Click();
    void fm_Ajouter_Exemplaire(const QString& cle);
    void fm_Retirer_Exemplaire(const QString& cle);
    void fm_Modifier_Exemplaire(int onglet);
    void Grid_Exemps_Click();
    void UpDown_exemp(int sens);

protected:
    void Form_Activate() override;
    void reject() override;

private:
    void construire();
    void Form_Load();
    void fm_Remplir_Grille_Exemplaires();
    // The focus back in the copies grid, on that line, selected.
    void fm_Revenir_Ligne(int ligne);
    void fm_Afficher_Ligne_Exemplaire(ClaPage* reference, int ligne, const QString& cle, const QString& titre);
    void fm_Enregistrer_Ordre_Exemplaires();
    void fm_Poser_Icone_Cellule(int ligne, int colonne, const QString& image);
    void fm_Maj_Suite_Feuille();
    void fm_Maj_Apercu_Orientation();
    bool fm_Valider_Feuille();
    void Chk_Following_Click();
    void Opt_Sort_Click(int index);

    bool m_Chargement = true;
    bool m_Garde = false;
};
