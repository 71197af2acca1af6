#pragma once
// Frame properties: position and size, outline and colours, the multi-line
// group with its rows per page, and the conditional formatting. Works on
// g_Cadre_Courant and its text control g_TX_Actif; only the conditions are
// edited on a working copy. Nothing is written before "Ok", except a
// catalogue chosen for a document that had none and a presentation changed
// through "Modifier la présentation".

#include "dialogs/DlgCommun.h"

#include <array>
#include <memory>

class ClaCadre;
class GrilleConditions;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class ApercuContour;

class frmFtCadre : public DlgBase
{
    Q_OBJECT
public:
    frmFtCadre();
    ~frmFtCadre() override;

    int x_Onglet_1ere_activation = 0;
    // Associates the group with the frame in the dialog when it is free.
    bool fa_FtCadre_Associer_groupe(const QString& p_RowGroup);
    void fm_Maj_Presentation();

    // Controls.
    QTabWidget* Onglets = nullptr;
    QLineEdit *txt_Left = nullptr, *txt_Top = nullptr, *Txt_Right = nullptr, *Txt_Bottom = nullptr;
    QLineEdit *txt_Width = nullptr, *txt_Height = nullptr;
    std::array<QLabel*, 6> lblMeasurement{};
    std::array<QRadioButton*, 3> opt_Contour{};
    std::array<QRadioButton*, 4> opt_Style{};
    QGroupBox* Fra_Style = nullptr;
    QCheckBox *chk_VertLine = nullptr, *chk_HorizLine = nullptr, *chk_AltLine = nullptr;
    Pastille *Shape_BackColor = nullptr, *Shape_AltColor = nullptr, *Shape_OutLineColor = nullptr,
             *Shape_InLineColor = nullptr;
    QPushButton *btn_BackColor = nullptr, *btn_AltColor = nullptr, *btn_OutLineColor = nullptr,
                *btn_InLineColor = nullptr;
    QLabel *lbl_BackColor = nullptr, *lbl_AltColor = nullptr;
    std::array<QCheckBox*, 5> Chk_Contour{};   // 1 top, 2 right, 3 bottom, 4 left
    ApercuContour* Apercu = nullptr;
    // "&Multi-Lignes"
    QLabel* Lbl_RowGroup = nullptr;
    QPushButton* btn_Group = nullptr;
    QLabel* Lbl_RowBuild = nullptr;
    QPushButton* Btn_Build = nullptr;
    QLineEdit* txt_RowCount = nullptr;
    QCheckBox* chk_RowMove = nullptr;
    // Conditions
    GrilleConditions* Grille = nullptr;
    QPushButton *Btn_OK = nullptr, *btn_Annuler = nullptr;

    // Group state.
    QString x_Groupe;
    int16_t x_Nb_groupes_libres = 0;
    QString x_Groupe_libre_cle, x_Groupe_libre_titre;
    std::unique_ptr<ClaCadre> x_Cadre_Travail;

    void Btn_OK_Click();
    void btn_Annuler_Click();
    void btn_Group_Click();
    void Btn_Build_Click();
    void fm_Maj_Apercu_Contour();

protected:
    void Form_Activate() override;
    void reject() override;

private:
    void construire();
    void Form_Load();
    void lier(QLineEdit* modifie);
    void perdreFocus(QLineEdit* box);
    bool fm_Valider_Position();
    bool fm_Valider_Nombre_Lignes();
    void fm_Enregistrer_Cadre();
    void fm_Afficher_Sans_Groupe();
    void fm_Afficher_Avec_Groupe();
    void fm_Desactiver_Nombre_Lignes();
    void fm_Activer_Nombre_Lignes();
    void fm_Choisir_Groupe();
    void fm_Annuler_Association_Groupe();
    void fm_Maj_Boutons_Conditions();
    bool groupeLibre(const QString& cle) const;
    void choisirCouleur(Pastille* p);
    int indexContour() const;
    int indexStyle() const;

    int32_t m_LargeurFeuille = 0, m_HauteurFeuille = 0;
    std::array<QString, 4> m_TextesChargement;
    std::array<int32_t, 4> m_Geo{};
    bool m_GardeApercu = false;
    bool m_GardeLien = false;
};
