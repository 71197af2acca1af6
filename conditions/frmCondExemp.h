#pragma once
// frmCondExemp: the condition editor of a copy. Actions of each set: the
// copy is printed or not and, when printed, extra copies are added.

#include "conditions/frmCondCommun.h"

class frmCondExemp : public frmCondCommun
{
    Q_OBJECT
public:
    frmCondExemp();

    ColConds* x_Conds = nullptr;

    std::array<QRadioButton*, 2> Opt_NoPrint{};
    std::array<QRadioButton*, 2> Opt_Print{};
    std::array<QCheckBox*, 2> chk_ActQty{};
    std::array<QLineEdit*, 2> txt_Quantity{};
    std::array<QLabel*, 2> lbl_Copy{};

    void fm_Activer_actions(int i);
    void chk_ActQty_Click(int i);

protected:
    QString fm_Titre_fenetre() const override;
    QString fm_Mode_choix() const override { return QStringLiteral("VE"); }
    bool fm_Groupe_choix(QString&) const override { return false; }
    ColConds* fm_Conds() const override { return x_Conds; }
    void fm_Construire_actions(int i, QVBoxLayout* lay) override;
    void fm_Remplir_actions(int i) override;
    void fm_Ecrire_actions(int i, ClaCond& c) override;
    bool fm_Chaque_activation() const override { return true; }
};
