/*
 * Two dialogs that act on the active rich text control g_TX_Actif. frmFtPara loads the paragraph
 * border style bits, line width and text distance into check boxes and editable combos. On OK it
 * writes only what the user touched: each clicked box adds its bit to x_Bordures_Cliquees, and the
 * style sent sets a side's bit when ticked or that bit shifted left by 8 when cleared. Width and
 * distance are written only when their text changed, in twentieths of a point. frmTableau asks for
 * rows and columns from 1 to 99 and inserts a table of that size.
 */
#include "dialogs/frmFtPara.h"

#include "document/ClaDoc.h"
#include "platform/richtext/TXTextControl.h"
#include "platform/richtext/UserStepGuard.h"
#include "services/ModFormat.h"
#include "services/global.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// The number at the start of a list's text, "." the only decimal mark,
// blanks skipped, half to even, bounded.
int points(const QString& texte, int mini, int maxi)
{
    QString t = texte;
    t.remove(QLatin1Char(' '));
    // For example " 2.5 pt" loses its blanks, reads as 2.5 and rounds to 2 (half to even); "20 pt"
    // with maxi 12 gives 12.
    double v = ModFormat::RoundHalfEven(ModFormat::Val(t));
    if (v < mini) v = mini;
    if (v > maxi) v = maxi;
    return int(v);
}
} // namespace

frmFtPara::frmFtPara()
{
    setWindowTitle(QStringLiteral("Bordures du paragraphe"));
    auto* lay = new QHBoxLayout(this);
    auto* gauche = new QVBoxLayout();
    auto* gt = new QGroupBox(QStringLiteral("Traits"), this);
    auto* g = new QGridLayout(gt);
    chk_Haut = new QCheckBox(QStringLiteral("Haut"), gt);
    chk_gauche = new QCheckBox(QStringLiteral("Gauche"), gt);
    chk_droit = new QCheckBox(QStringLiteral("Droit"), gt);
    chk_Bas = new QCheckBox(QStringLiteral("Bas"), gt);
    auto* boite = new QFrame(gt);
    boite->setFrameShape(QFrame::Box);
    boite->setFixedSize(60, 40);
    g->addWidget(chk_Haut, 0, 1, Qt::AlignHCenter);
    g->addWidget(chk_gauche, 1, 0);
    g->addWidget(boite, 1, 1, Qt::AlignCenter);
    g->addWidget(chk_droit, 1, 2);
    g->addWidget(chk_Bas, 2, 1, Qt::AlignHCenter);
    chk_Tab = new QCheckBox(QStringLiteral("Trait vertical  à chaque tabulation"), gt);
    g->addWidget(chk_Tab, 3, 0, 1, 3);
    gauche->addWidget(gt);
    auto* gs = new QGroupBox(QStringLiteral("Style"), this);
    auto* gsl = new QGridLayout(gs);
    cbo_eptrait = new QComboBox(gs);
    cbo_eptrait->setEditable(true);
    cbo_TextDistance = new QComboBox(gs);
    cbo_TextDistance->setEditable(true);
    chk_Doubletrait = new QCheckBox(QStringLiteral("Double trait"), gs);
    gsl->addWidget(new QLabel(QStringLiteral("Epaisseur des traits")), 0, 0);
    gsl->addWidget(cbo_eptrait, 0, 1);
    gsl->addWidget(new QLabel(QStringLiteral("Distance du texte")), 1, 0);
    gsl->addWidget(cbo_TextDistance, 1, 1);
    gsl->addWidget(chk_Doubletrait, 2, 0, 1, 2);
    gauche->addWidget(gs);
    lay->addLayout(gauche);
    auto* droite = new QVBoxLayout();
    ajouterBoutons(droite, cmdOK, QStringLiteral("OK"), cmdCancel, QStringLiteral("Annuler"));
    droite->addStretch();
    lay->addLayout(droite);

    // 0x20 has no box; cmdOK_Click uses it to mean that double lines are off.
    const std::pair<QCheckBox*, int> bits[] = {{chk_gauche, 0x01}, {chk_droit, 0x02}, {chk_Haut, 0x04},
                                               {chk_Bas, 0x08}, {chk_Tab, 0x10}, {chk_Doubletrait, 0x40}};
    for (const auto& [c, b] : bits) {
        const int bit = b;
        // A bit is only ever added, so a box clicked twice still counts as touched even if it is
        // back to its first state.
        connect(c, &QCheckBox::clicked, this, [this, bit] { x_Bordures_Cliquees = int16_t(x_Bordures_Cliquees | bit); });
    }
    connect(cmdOK, &QPushButton::clicked, this, &frmFtPara::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    Form_Load();
    finaliserFenetre();
}

void frmFtPara::Form_Load()
{
    TXTextControl* tx = g_TX_Actif;
    // Without a control, width and distance are -1 and their combos show empty text.
    const int largeur = tx ? tx->FrameLineWidth() : -1;
    const int distance = tx ? tx->FrameDistance() : -1;
    const int style = tx ? tx->FrameStyle() : 0;
    chk_gauche->setChecked(style & 0x01);
    chk_droit->setChecked(style & 0x02);
    chk_Haut->setChecked(style & 0x04);
    chk_Bas->setChecked(style & 0x08);
    chk_Tab->setChecked(style & 0x10);
    chk_Doubletrait->setChecked(style & 0x40);
    x_Bordures_Cliquees = 0;
    const QLocale loc;
    for (int i = 1; i <= 12; ++i)
        cbo_eptrait->addItem(QStringLiteral(" %1 pt").arg(i));
    // With no current item, the edit text can show a value that matches no item, such as "1.5 pt".
    cbo_eptrait->setCurrentIndex(-1);
    // Widths are stored in twentieths of a point: 30 shows as 1.5 in the locale's format, followed
    // by " pt".
    cbo_eptrait->setEditText(largeur == -1 ? QString() : loc.toString(largeur / 20.0) + QStringLiteral(" pt"));
    for (int i = 0; i <= 12; ++i)
        cbo_TextDistance->addItem(QStringLiteral(" %1 pt").arg(i));
    cbo_TextDistance->setCurrentIndex(-1);
    cbo_TextDistance->setEditText(distance == -1 ? QString() : loc.toString(distance / 20.0) + QStringLiteral(" pt"));
    // The texts are kept so cmdOK_Click can tell an edit apart; the locale-formatted text shown
    // here is parsed only if the user changes it.
    m_Epaisseur = cbo_eptrait->currentText();
    m_Distance = cbo_TextDistance->currentText();
}

void frmFtPara::cmdOK_Click()
{
    TXTextControl* tx = g_TX_Actif;
    int valeur = 0;
    const std::pair<QCheckBox*, int> cotes[] = {{chk_gauche, 0x01}, {chk_droit, 0x02}, {chk_Haut, 0x04},
                                                {chk_Bas, 0x08}, {chk_Tab, 0x10}};
    for (const auto& [c, b] : cotes)
        if (x_Bordures_Cliquees & b)
            valeur |= c->isChecked() ? b : (b << 8);
    if (x_Bordures_Cliquees & 0x40)
        valeur |= chk_Doubletrait->isChecked() ? 0x40 : 0x20;
    if (tx) {
        // one step of Annuler for the dialog, none when nothing changed
        UserStepGuard etape(*tx);
        tx->setFrameStyle(valeur);
        // a width or distance left as shown stays as each paragraph has it
        if (!cbo_eptrait->currentText().isEmpty() && cbo_eptrait->currentText() != m_Epaisseur)
            tx->setFrameLineWidth(points(cbo_eptrait->currentText(), 1, 12) * 20);
        if (!cbo_TextDistance->currentText().isEmpty() && cbo_TextDistance->currentText() != m_Distance)
            tx->setFrameDistance(points(cbo_TextDistance->currentText(), 0, 12) * 20);
    }
    if (g_Doc)
        g_Doc->NeedUpdate(true);
    accept();
}

frmTableau::frmTableau()
{
    setWindowTitle(QStringLiteral("Insérer un tableau"));
    auto* lay = new QGridLayout(this);
    UpD_lignes = new QSpinBox(this);
    UpD_colonnes = new QSpinBox(this);
    for (QSpinBox* s : {UpD_lignes, UpD_colonnes}) {
        // Both counts stay between 1 and 99, and the dialog opens at 2 by 2.
        s->setRange(1, 99);
        s->setFixedWidth(60);
    }
    // Each box and button has an Alt letter of its own.
    auto* lignes = new QLabel(QStringLiteral("&Lignes"));
    lignes->setBuddy(UpD_lignes);
    auto* colonnes = new QLabel(QStringLiteral("&Colonnes"));
    colonnes->setBuddy(UpD_colonnes);
    lay->addWidget(lignes, 0, 0);
    lay->addWidget(UpD_lignes, 0, 1);
    lay->addWidget(colonnes, 1, 0);
    lay->addWidget(UpD_colonnes, 1, 1);
    btnOK = new QPushButton(QStringLiteral("&Ok"), this);
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Annuler"), this);
    btnCancel->setAutoDefault(false);
    lay->addWidget(btnOK, 0, 2);
    lay->addWidget(btnCancel, 1, 2);
    UpD_lignes->setValue(2);
    UpD_colonnes->setValue(2);
    connect(btnOK, &QPushButton::clicked, this, &frmTableau::btnOK_Click);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    finaliserFenetre();
}

QLineEdit* frmTableau::Txt_lignes() const
{
    // Returns the spin box's inner line edit, found among its children.
    return UpD_lignes->findChild<QLineEdit*>();
}

QLineEdit* frmTableau::Txt_colonnes() const
{
    return UpD_colonnes->findChild<QLineEdit*>();
}

void frmTableau::btnOK_Click()
{
    // Text typed but not yet committed in the boxes becomes their value before it is read.
    UpD_lignes->interpretText();
    UpD_colonnes->interpretText();
    // Without an active control nothing is inserted, but the dialog still closes as accepted.
    if (g_TX_Actif)
        g_TX_Actif->TableInsert(UpD_lignes->value(), UpD_colonnes->value(), -1);
    accept();
}
