#pragma once
// frmCondChamp: the condition editor of a field that is not an image field.
// Actions of each set: hide the value, a text before and after it, the font
// with its text colour, the fill colour.

#include "conditions/frmCondCommun.h"

#include <array>
#include <cstdint>

class frmCondChamp : public frmCondCommun
{
    Q_OBJECT
public:
    frmCondChamp();

    // The field property dialog's working conditions.
    ColConds* x_Conds = nullptr;

    std::array<QCheckBox*, 2> chk_ActHide{};
    std::array<QCheckBox*, 2> chk_ActBefore{};
    std::array<QLineEdit*, 2> txt_TextBefore{};
    std::array<QCheckBox*, 2> chk_ActAfter{};
    std::array<QLineEdit*, 2> txt_TextAfter{};
    std::array<QCheckBox*, 2> chk_ActFont{};
    std::array<QLabel*, 2> lbl_Font{};
    std::array<QLabel*, 2> pic_ForeColor{};
    std::array<QPushButton*, 2> btn_FontMod{};
    std::array<QCheckBox*, 2> chk_ActColor{};
    std::array<QLabel*, 2> pic_BackColor{};
    std::array<QPushButton*, 2> btn_ColorMod{};

    void chk_ActBefore_Click(int i);
    void chk_ActAfter_Click(int i);
    void chk_ActFont_Click(int i);
    void chk_ActColor_Click(int i);
    void btn_FontMod_Click(int i);
    void btn_ColorMod_Click(int i);
    QString fm_Libelle_police(int i) const;

    // The working font of each set.
    struct Police {
        QString nom;
        int16_t taille = 0;
        bool gras = false, italique = false, barre = false, souligne = false;
    };
    std::array<Police, 2> x_Police;

protected:
    QString fm_Titre_fenetre() const override;
    QString fm_Mode_choix() const override { return QStringLiteral("VC"); }
    bool fm_Groupe_choix(QString& groupe) const override;
    ColConds* fm_Conds() const override { return x_Conds; }
    void fm_Construire_actions(int i, QVBoxLayout* lay) override;
    void fm_Remplir_actions(int i) override;
    void fm_Ecrire_actions(int i, ClaCond& c) override;
    bool fm_Chaque_activation() const override { return true; }
};
