#pragma once
// Copy properties: the copy's name, the text printed for the copy-title
// variable with its font and fill, the number of copies (fixed, or the
// host's count less a number) and the conditions. Works on g_Exemp_Courant.

#include "dialogs/DlgCommun.h"

#include <array>
#include <memory>

class ClaExemp;
class GrilleConditions;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

class frmExemp : public DlgBase
{
    Q_OBJECT
public:
    frmExemp();
    ~frmExemp() override;

    int x_Onglet_1ere_activation = 0;

    QTabWidget* Onglets = nullptr;
    QLineEdit* txt_Title = nullptr;
    std::array<QRadioButton*, 2> Opt_SelectCopy{};
    std::array<QLineEdit*, 2> txt_nbCopy{};
    QLineEdit* txt_Label = nullptr;
    QCheckBox* chk_ActFont = nullptr;
    QLabel* lbl_Font = nullptr;
    Pastille* pic_ForeColor = nullptr;
    QPushButton* btn_FontMod = nullptr;
    QCheckBox* chk_ActColor = nullptr;
    Pastille* pic_BackColor = nullptr;
    QPushButton* btn_ColorMod = nullptr;
    GrilleConditions* Grille = nullptr;
    QPushButton *Btn_OK = nullptr, *btn_Annuler = nullptr;

    std::unique_ptr<ClaExemp> x_Exemp_Travail;
    // The font being edited.
    QString m_FontName;
    int16_t m_FontSize = 0, m_Bold = 0, m_Italic = 0, m_Strike = 0, m_Under = 0;

    void Btn_OK_Click();
    void btn_FontMod_Click();
    void btn_ColorMod_Click();
    QString fm_Libelle_Police() const;

protected:
    void Form_Activate() override;
    void reject() override;

private:
    void construire();
    void Form_Load();
    void fm_Maj_Nombre_Copies();
    void chk_ActFont_Click();
    void chk_ActColor_Click();
};
