#pragma once
// frmCondImage: the condition editor of an image field. Actions of each set:
// the image is printed or not and, when printed, another image file may
// replace the field's own.

#include "conditions/frmCondCommun.h"

class frmCondImage : public frmCondCommun
{
    Q_OBJECT
public:
    frmCondImage();

    QString x_RowGroup;
    ColConds* x_Conds = nullptr;

    std::array<QRadioButton*, 2> Opt_NoPrint{};
    std::array<QRadioButton*, 2> Opt_Print{};
    std::array<QCheckBox*, 2> chk_ActPath{};
    std::array<QLineEdit*, 2> Txt_Path{};
    std::array<QPushButton*, 2> Btn_Path{};
    std::array<QString, 2> x_Chemin_image;

    void fm_Activer_actions(int i);
    void chk_ActPath_Click(int i);
    void Btn_Path_Click(int i);

protected:
    QString fm_Titre_fenetre() const override;
    QString fm_Mode_choix() const override { return QStringLiteral("VC"); }
    bool fm_Groupe_choix(QString& groupe) const override
    {
        groupe = x_RowGroup;
        return true;
    }
    ColConds* fm_Conds() const override { return x_Conds; }
    void fm_Construire_actions(int i, QVBoxLayout* lay) override;
    void fm_Remplir_actions(int i) override;
    void fm_Ecrire_actions(int i, ClaCond& c) override;
    bool fm_Chaque_activation() const override { return false; }
};
