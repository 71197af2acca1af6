#pragma once
// "Bordures du paragraphe": the lines that frame the selected paragraphs of
// g_TX_Actif, their width and their distance from the text. Only the boxes
// the user clicked change the paragraphs' lines.

#include "dialogs/DlgCommun.h"

class QCheckBox;
class QComboBox;
class QPushButton;

class frmFtPara : public DlgBase
{
    Q_OBJECT
public:
    frmFtPara();

    QCheckBox *chk_Haut = nullptr, *chk_gauche = nullptr, *chk_droit = nullptr, *chk_Bas = nullptr;
    QCheckBox *chk_Tab = nullptr, *chk_Doubletrait = nullptr;
    QComboBox *cbo_eptrait = nullptr, *cbo_TextDistance = nullptr;
    QPushButton *cmdOK = nullptr, *cmdCancel = nullptr;
    int16_t x_Bordures_Cliquees = 0;

    void cmdOK_Click();

private:
    void Form_Load();
    // the width and distance as shown when the dialog opened
    QString m_Epaisseur, m_Distance;
};

// "Insérer un tableau": rows and columns, inserted at the caret of g_TX_Actif.
class QLineEdit;
class QSpinBox;
class frmTableau : public DlgBase
{
    Q_OBJECT
public:
    frmTableau();

    QSpinBox *UpD_lignes = nullptr, *UpD_colonnes = nullptr;
    QPushButton *btnOK = nullptr, *btnCancel = nullptr;
    QLineEdit* Txt_lignes() const;
    QLineEdit* Txt_colonnes() const;

    void btnOK_Click();
};
