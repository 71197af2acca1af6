#pragma once
// Field properties: the field's name in the text, its format (or value, for
// a free field), the size of its value, its coding, the expression of a
// computed field with its parameters %1 to %9, and its conditions. Works on
// g_Champ_Courant; everything is checked on "OK" before anything is written.

#include "dialogs/DlgCommun.h"

#include <array>
#include <memory>
#include <utility>

class ClaChamp;
class ClaExpr;
class GrilleConditions;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

class frmFtChamp : public DlgBase
{
    Q_OBJECT
public:
    frmFtChamp();
    ~frmFtChamp() override;

    QTabWidget* Onglets = nullptr;
    QLabel *lbl_Titre = nullptr, *lbl_Code = nullptr, *lbl_RowGroup = nullptr, *lbl_DataType = nullptr;
    QLineEdit* Txt_Tree = nullptr;
    QGroupBox* Frame_Champ = nullptr;
    QLineEdit* txt_Label = nullptr;
    QLabel* lbl_Format = nullptr;
    QLineEdit* txt_Format = nullptr;
    QLabel* lbl_Codage = nullptr;
    QComboBox* combo_Codage = nullptr;
    QGroupBox* Frame_Caracteres = nullptr;
    std::array<QRadioButton*, 3> Opt_CtLength{};
    std::array<QLineEdit*, 3> txt_Length{};   // 1 and 2
    QGroupBox* Frame_ParamExpr = nullptr;
    QLineEdit* txt_ParamExpr = nullptr;
    QPushButton* Btn_ExprPath = nullptr;
    std::array<QCheckBox*, 10> chk_Param{};    // 1 to 9
    std::array<QLineEdit*, 10> txt_Param{};
    std::array<QPushButton*, 10> btn_CatParam{};
    GrilleConditions* Grille = nullptr;
    QPushButton *Btn_OK = nullptr, *btn_Annuler = nullptr;

    std::unique_ptr<ClaChamp> x_Champ_Travail;
    ClaExpr* x_Expr = nullptr;
    // Per parameter: the code loaded, the code chosen.
    std::array<std::pair<QString, QString>, 10> x_Parametres;
    int x_Onglet_1ere_activation = 0;

    void Btn_OK_Click();
    void btn_CatParam_Click(int n);
    void Btn_ExprPath_Click();

protected:
    void Form_Activate() override;
    void reject() override;

private:
    void construire();
    void Form_Load();
    void fm_Afficher_Taille();
    void fm_Maj_Taille();
    void chk_Param_Click(int n);
    bool fm_Verifier(int16_t& longueur, bool& constante);
    void fm_Ajouter_Parametre(int n, const QString& code);

    bool m_Taille = false, m_Format = false, m_Codage = false;
};
