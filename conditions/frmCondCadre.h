#pragma once
// frmCondCadre: the condition editor of a frame. Actions of each set: the
// frame is printed or not, its outline printed or not, another outline style,
// other fill and outline colours, another position. A row frame always
// prints with its outline and may change only its fill colour and position.

#include "conditions/frmCondCommun.h"

#include <cstdint>

class ClaCadre;

class frmCondCadre : public frmCondCommun
{
    Q_OBJECT
public:
    frmCondCadre();

    QString x_RowGroup;
    int16_t x_RowNum = 0;
    ClaCadre* x_Cadre = nullptr;

    std::array<QRadioButton*, 2> Opt_NoPrint{};
    std::array<QRadioButton*, 2> Opt_Print{};
    std::array<QCheckBox*, 2> chk_ActOutLine{};
    std::array<QCheckBox*, 2> chk_ActStyle{};
    std::array<QGroupBox*, 2> Fra_Style{};
    std::array<std::array<QRadioButton*, 4>, 2> opt_Style{};   // [set][style code]
    std::array<QCheckBox*, 2> chk_ActColor{};
    std::array<QGroupBox*, 2> Fra_Color{};
    std::array<QLabel*, 2> pic_BackColor{};
    std::array<QPushButton*, 2> btn_BackColor{};
    std::array<QLabel*, 2> pic_OutLineColor{};
    std::array<QPushButton*, 2> btn_OutLineColor{};
    std::array<QCheckBox*, 2> chk_ActPosition{};
    std::array<QGroupBox*, 2> Fra_Position{};
    std::array<QLineEdit*, 2> txt_PositionX{};
    std::array<QLineEdit*, 2> txt_PositionY{};
    std::array<int32_t, 2> x_BackColor{};
    std::array<int32_t, 2> x_ForeColor{};

    void fm_Activer_actions(int i);
    void chk_ActOutLine_Click(int i);
    void chk_ActStyle_Click(int i);
    void chk_ActColor_Click(int i);
    void chk_ActPosition_Click(int i);
    void btn_BackColor_Click(int i);
    void btn_OutLineColor_Click(int i);

protected:
    QString fm_Titre_fenetre() const override;
    QString fm_Mode_choix() const override { return QStringLiteral("VD"); }
    bool fm_Groupe_choix(QString& groupe) const override
    {
        groupe = x_RowGroup;
        return true;
    }
    ColConds* fm_Conds() const override;
    void fm_Construire_actions(int i, QVBoxLayout* lay) override;
    void fm_Remplir_actions(int i) override;
    void fm_Ecrire_actions(int i, ClaCond& c) override;
    bool fm_Chaque_activation() const override { return false; }
    void done(int r) override;

private:
    bool imprime(int i) const;
    bool ligne() const { return x_RowNum != 0; }
};
