/*
 * Declares the document-properties dialog, whose widget pointers are public and created by
 * construire. FormatPapier rows fill x_Formats, with index 6 as the custom size. The private state
 * links the steps: m_Catalogue carries the catalogue choice until OK, m_PortraitChargement keeps
 * the orientation as loaded, and m_Garde stops corps from recursing. nomCatalogueChoisi exposes
 * the pending catalogue name.
 */
#pragma once
// Document properties: paper format and size, orientation, registration
// margins, the body of the sheets, the row presentation and the catalogue.
// Opened on every tab (x_Onglet "") or on the multi-line tab alone ("ML").

#include "dialogs/DlgCommun.h"

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QFrame;

class frmFtDoc : public DlgBase
{
    Q_OBJECT
public:
    frmFtDoc();

    QString x_Onglet;

    // Holds cm and inch figures where known, and zero otherwise; the twips size is used whenever
    // the figure for the current unit is zero.
    struct FormatPapier {
        QString Code, Libelle;
        float LargeurCm = 0, HauteurCm = 0, LargeurPouce = 0, HauteurPouce = 0;
        int32_t LargeurTwips = 0, HauteurTwips = 0;
    };
    std::array<FormatPapier, 7> x_Formats;

    QTabWidget* Onglets = nullptr;
    QLabel *lbl_FilePath = nullptr, *Lbl_CatName = nullptr;
    QPushButton* btn_Cat = nullptr;
    QComboBox* cbo_PaperSize = nullptr;
    QLineEdit *txt_PaperWidth = nullptr, *txt_PaperHeight = nullptr;
    QRadioButton *opt_Portrait = nullptr, *opt_Paysage = nullptr;
    QFrame* shape_Orientation = nullptr;
    QLineEdit *txt_LeftMargin = nullptr, *txt_TopMargin = nullptr, *txt_RightMargin = nullptr,
              *txt_BottomMargin = nullptr;
    QRadioButton *opt_Statique = nullptr, *opt_Dynamique = nullptr;
    QLineEdit *txt_TopBody = nullptr, *txt_BottomBody = nullptr, *txt_HeightBody = nullptr;
    // Holds one unit label per length box, filled in order by construire: nine boxes, nine slots.
    std::array<QLabel*, 9> lblMeasurement{};
    QPushButton *Btn_OK = nullptr, *btn_Annuler = nullptr;

    QString nomCatalogueChoisi() const { return m_Catalogue; }
    void Btn_OK_Click();
    void btn_Cat_Click();

protected:
    void Form_Activate() override;

private:
    void construire();
    void Form_Load();
    void fm_Init_Formats_Papier();
    void fm_Afficher_Format_Papier();
    void fm_Maj_Apercu_Orientation();
    void fm_Maj_Corps();
    void fm_Afficher_Catalogue(const QString& nom);
    void fm_Afficher_Sans_Catalogue();
    void fm_Afficher_Catalogue_Edition(const QString& nom);
    bool fm_Valider_Papier();
    bool fm_Valider_Marges();
    bool fm_Valider_Catalogue();
    void corps(QLineEdit* modifie);

    QString m_Catalogue;
    bool m_PortraitChargement = true;
    bool m_Garde = false;
};
