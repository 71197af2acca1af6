#pragma once
// Image properties: the picture file of the image selected in the frame's
// rich text, its four margins and its scales. Works on the current image of
// g_TX_Actif; "Appliquer" and "OK" write into the control.

#include "dialogs/DlgCommun.h"

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

class frmFtImage : public DlgBase
{
    Q_OBJECT
public:
    frmFtImage();

    QLabel* lbl_filename = nullptr;
    QPushButton* btn_Changer = nullptr;
    QLabel* ela_Image = nullptr;
    QLineEdit *txt_TopBorder = nullptr, *txt_BottomBorder = nullptr, *txt_LeftBorder = nullptr,
              *txt_RightBorder = nullptr;
    std::array<QLabel*, 4> lbl_bordure{};
    std::array<QLabel*, 4> lbl_unite{};
    QLabel *lbl_fact_x = nullptr, *lbl_fact_y = nullptr;
    QCheckBox* chk_prop = nullptr;
    QSlider* cur_prop = nullptr;
    QPushButton* btn_100 = nullptr;
    QPushButton *btn_OK = nullptr, *btn_Appliquer = nullptr, *btn_Cancel = nullptr;

    // True when the preview could not load the picture ("non trouvée").
    bool apercuEnEchec() const { return m_Echec; }

    void btn_OK_Click();
    // False when a margin was refused (nothing applied).
    bool btn_Appliquer_Click();
    void btn_Changer_Click();

private:
    void construire();
    void Form_Load();
    void fm_Charger_Apercu();
    void chk_prop_Click();
    bool fm_Valider_Marges();
    void fm_Appliquer_Echelle();

    bool m_Marges = false;
    bool m_Echec = false;
};
