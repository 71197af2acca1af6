/*
 * Edits the image object in g_TX_Actif: its file, the four distances around it, and its horizontal
 * and vertical scale. Form_Load reads these from the control into the boxes and the two percent
 * labels. The labels are what gets applied: they either keep the loaded scales or are both set
 * from the slider when proportional sizing is on. A preview read from the file gates everything;
 * if the file cannot be read, the inputs are locked and applying changes nothing.
 * btn_Appliquer_Click writes margins, file and scale, and btn_OK_Click applies and then closes.
 */
#include "dialogs/frmFtImage.h"

#include "document/ClaDoc.h"
#include "platform/AppError.h"
#include "platform/CommonDialog.h"
#include "platform/MsgBox.h"
#include "platform/RegularFile.h"
#include "platform/richtext/TXTextControl.h"
#include "platform/richtext/UserStepGuard.h"
#include "services/ModApplication.h"
#include "services/ModFormat.h"
#include "services/global.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

frmFtImage::frmFtImage()
{
    construire();
    Form_Load();
}

void frmFtImage::construire()
{
    setWindowTitle(QStringLiteral("Propriétés de l'image"));
    auto* lay = new QVBoxLayout(this);
    auto* gf = new QGroupBox(QStringLiteral("Fichier"), this);
    auto* gfl = new QHBoxLayout(gf);
    lbl_filename = new QLabel(gf);
    lbl_filename->setFrameShape(QFrame::Panel);
    lbl_filename->setFrameShadow(QFrame::Sunken);
    lbl_filename->setMinimumWidth(380);
    fd_Fond(lbl_filename, 0xFFFF00);
    btn_Changer = commondialog::chooserButton(gf, QStringLiteral("..."), 30);
    btn_Changer->setToolTip(QStringLiteral("Changer d'image"));
    gfl->addWidget(lbl_filename, 1);
    gfl->addWidget(btn_Changer);
    lay->addWidget(gf);

    auto* gfo = new QGroupBox(QStringLiteral("Format"), this);
    auto* g = new QGridLayout(gfo);
    // Index i means 0 left, 1 top, 2 right and 3 bottom. This is the order of the boites arrays in
    // Form_Load and fm_Charger_Apercu, and one less than the ObjectDistance index.
    auto marge = [&](int i, QLineEdit*& box) {
        auto* w = new QWidget(gfo);
        auto* l = new QHBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        lbl_bordure[i] = new QLabel(QStringLiteral("Marge"), w);
        box = new QLineEdit(w);
        box->setFixedWidth(45);
        lbl_unite[i] = new QLabel(QStringLiteral("cm"), w);
        l->addWidget(lbl_bordure[i]);
        l->addWidget(box);
        l->addWidget(lbl_unite[i]);
        return w;
    };
    lbl_fact_x = new QLabel(gfo);
    lbl_fact_y = new QLabel(gfo);
    for (QLabel* l : {lbl_fact_x, lbl_fact_y}) {
        l->setAlignment(Qt::AlignCenter);
        l->setMinimumWidth(45);
        fd_Fond(l, 0xFFC0C0);
    }
    ela_Image = new QLabel(gfo);
    ela_Image->setFixedSize(160, 120);
    ela_Image->setAlignment(Qt::AlignCenter);
    ela_Image->setFrameShape(QFrame::Box);
    g->addWidget(lbl_fact_x, 0, 2, Qt::AlignHCenter);
    g->addWidget(marge(1, txt_TopBorder), 1, 2, Qt::AlignHCenter);
    g->addWidget(lbl_fact_y, 2, 0);
    g->addWidget(marge(0, txt_LeftBorder), 2, 1);
    g->addWidget(ela_Image, 2, 2);
    g->addWidget(marge(2, txt_RightBorder), 2, 3);
    g->addWidget(marge(3, txt_BottomBorder), 3, 2, Qt::AlignHCenter);
    auto* bas = new QHBoxLayout();
    chk_prop = new QCheckBox(QStringLiteral("Dimensions proportionelles"), gfo);
    cur_prop = new QSlider(Qt::Horizontal, gfo);
    // Ranges from 5 to 1000 percent; chk_prop_Click snaps the starting value to a multiple of 5.
    cur_prop->setRange(5, 1000);
    cur_prop->setSingleStep(5);
    cur_prop->setPageStep(25);
    cur_prop->setMinimumWidth(160);
    btn_100 = new QPushButton(QStringLiteral("100 %"), gfo);
    btn_100->setAutoDefault(false);
    bas->addWidget(chk_prop);
    bas->addWidget(cur_prop);
    bas->addWidget(new QLabel(QStringLiteral("%"), gfo));
    bas->addWidget(btn_100);
    g->addLayout(bas, 4, 0, 1, 4);
    lay->addWidget(gfo);

    auto* bt = new QHBoxLayout();
    bt->addStretch();
    btn_OK = new QPushButton(QStringLiteral("OK"), this);
    btn_OK->setDefault(true);
    btn_Appliquer = new QPushButton(QStringLiteral("Appliquer"), this);
    btn_Appliquer->setAutoDefault(false);
    btn_Cancel = new QPushButton(QStringLiteral("Annuler"), this);
    btn_Cancel->setAutoDefault(false);
    bt->addWidget(btn_OK);
    bt->addWidget(btn_Appliquer);
    bt->addWidget(btn_Cancel);
    lay->addLayout(bt);

    connect(btn_OK, &QPushButton::clicked, this, &frmFtImage::btn_OK_Click);
    connect(btn_Appliquer, &QPushButton::clicked, this, [this] { btn_Appliquer_Click(); });
    connect(btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btn_Changer, &QPushButton::clicked, this, &frmFtImage::btn_Changer_Click);
    connect(chk_prop, &QCheckBox::toggled, this, &frmFtImage::chk_prop_Click);
    // Moving the slider rewrites both labels, which are the values fm_Appliquer_Echelle later
    // reads. With proportional sizing off, the slider is disabled and the labels keep the loaded
    // scales.
    connect(cur_prop, &QSlider::valueChanged, this, [this](int v) {
        lbl_fact_x->setText(QString::number(v) + QStringLiteral("%"));
        lbl_fact_y->setText(QString::number(v) + QStringLiteral("%"));
    });
    connect(btn_100, &QPushButton::clicked, this, [this] { cur_prop->setValue(100); });
}

void frmFtImage::Form_Load()
{
    g_Retour_OK = 0;
    TXTextControl* tx = g_TX_Actif;
    if (!tx || !g_Doc) {
        finaliserFenetre();
        return;
    }
    const int16_t u = g_Doc->Units();
    // The margin boxes are shown only when the object has margins; hidden boxes are neither filled
    // here nor checked on apply.
    m_Marges = tx->ObjectMargins() != 0;
    QLineEdit* boites[4] = {txt_LeftBorder, txt_TopBorder, txt_RightBorder, txt_BottomBorder};
    for (int i = 0; i < 4; ++i) {
        boites[i]->setVisible(m_Marges);
        lbl_bordure[i]->setVisible(m_Marges);
        lbl_unite[i]->setVisible(m_Marges);
        lbl_unite[i]->setText(u == 1 ? QStringLiteral("pouce") : QStringLiteral("cm"));
        if (m_Marges)
            boites[i]->setText(fa_App_Twips2String(float(tx->ObjectDistance(i + 1)), u));
    }
    lbl_filename->setText(tx->ObjectFileName());
    // Scales are rounded half-even to whole percents; for example, 62.5 shows as 62.
    const int sx = int(ModFormat::RoundHalfEven(tx->ObjectScaleX()));
    const int sy = int(ModFormat::RoundHalfEven(tx->ObjectScaleY()));
    lbl_fact_x->setText(QString::number(sx) + QStringLiteral("%"));
    lbl_fact_y->setText(QString::number(sy) + QStringLiteral("%"));
    // Proportional sizing is on when both scales are equal. chk_prop_Click is called directly
    // because setChecked(false) on an unchecked box emits no toggled, and the slider state must be
    // set in both cases.
    chk_prop->setChecked(sx == sy);
    chk_prop_Click();
    // Runs after chk_prop_Click so that a missing file overrides the enabling done there.
    fm_Charger_Apercu();
    finaliserFenetre();
}

void frmFtImage::fm_Charger_Apercu()
{
    QImage img;
    const QString f = lbl_filename->text();
    // An empty name is never read and counts as a failure.
    if (!f.isEmpty())
        img = regularfile::readImage(f);
    // m_Echec makes btn_Appliquer_Click change nothing.
    m_Echec = img.isNull();
    QLineEdit* boites[4] = {txt_LeftBorder, txt_TopBorder, txt_RightBorder, txt_BottomBorder};
    if (m_Echec) {
        ela_Image->setPixmap(QPixmap());
        ela_Image->setText(QStringLiteral("non trouvée"));
        chk_prop->setEnabled(false);
        cur_prop->setEnabled(false);
        btn_100->setEnabled(false);
        for (QLineEdit* b : boites)
            b->setEnabled(false);
        return;
    }
    ela_Image->setText(QString());
    // Scaled to fit the label minus 4 pixels each way, keeping the aspect ratio.
    ela_Image->setPixmap(QPixmap::fromImage(img.scaled(ela_Image->size() - QSize(4, 4), Qt::KeepAspectRatio,
                                                        Qt::SmoothTransformation)));
    chk_prop->setEnabled(true);
    for (QLineEdit* b : boites)
        b->setEnabled(true);
    // The slider and the 100 % button follow the proportional box only.
    cur_prop->setEnabled(chk_prop->isChecked());
    btn_100->setEnabled(cur_prop->isEnabled());
}

void frmFtImage::chk_prop_Click()
{
    const bool on = chk_prop->isChecked();
    cur_prop->setEnabled(on);
    btn_100->setEnabled(on);
    if (!on)
        return;
    // Starts from the average of the two labels and snaps it to a multiple of 5. For example,
    // labels read as 87 and 90 sum to 177; integer halving gives 88, whose last digit 8 adds 2,
    // giving 90. Likewise 123 becomes 125 and 121 becomes 120.
    const double somme = ModFormat::Val(lbl_fact_x->text()) + ModFormat::Val(lbl_fact_y->text());
    int m = int(ModFormat::RoundHalfEven(somme)) / 2;
    // Adding 10 before the second modulo keeps the digit between 0 and 9 even when m is negative.
    switch (((m % 10) + 10) % 10) {
    case 1: case 6: m -= 1; break;
    case 2: case 7: m -= 2; break;
    case 3: case 8: m += 2; break;
    case 4: case 9: m += 1; break;
    default: break;
    }
    cur_prop->setValue(m);
    // Equal to the value already there: the labels still show it.
    lbl_fact_x->setText(QString::number(cur_prop->value()) + QStringLiteral("%"));
    lbl_fact_y->setText(QString::number(cur_prop->value()) + QStringLiteral("%"));
}

void frmFtImage::btn_Changer_Click()
{
    // Only the label and the preview change here; the control receives the new file on Appliquer
    // or OK.
    commondialog::Request r;
    r.kind = commondialog::Kind::Open;
    r.title = QStringLiteral("Sélectionner une Image");
    r.folder = g_Doc ? g_Doc->FilePath : QString();
    r.fileName = lbl_filename->text();
    r.filter = g_TX_Actif ? g_TX_Actif->ImageFilters() : QString();
    r.filterIndex = 1;
    try {
        const commondialog::Reply rep = commondialog::ask(r);
        if (!rep.accepted)
            return;
        lbl_filename->setText(rep.path);
        fm_Charger_Apercu();
    } catch (const std::exception& e) {
        // A cancel is silent; any other error is reported with the name of the file shown before
        // this choice.
        if (apperr::numberOf(e) != apperr::DialogCancelled)
            msgbox::show(QStringLiteral("Impossible de modifier l'image ") + r.fileName + QStringLiteral("\r\nError ")
                         + apperr::describe(e));
    }
}

bool frmFtImage::fm_Valider_Marges()
{
    TXTextControl* tx = g_TX_Actif;
    try {
        const int16_t u = g_Doc->Units();
        const int32_t l = fa_App_String2Twips(txt_LeftBorder->text(), u);
        const int32_t r = fa_App_String2Twips(txt_RightBorder->text(), u);
        const int32_t t = fa_App_String2Twips(txt_TopBorder->text(), u);
        const int32_t b = fa_App_String2Twips(txt_BottomBorder->text(), u);
        // Each converted margin must be between 0 and 2835 inclusive; the first side outside that
        // range throws.
        auto hors = [](int32_t v) { return v < 0 || v > 2835; };
        if (hors(l)) throw AppError(apperr::InvalidInput, QStringLiteral("Marge gauche hors limites"));
        if (hors(r)) throw AppError(apperr::InvalidInput, QStringLiteral("Marge droite hors limites"));
        if (hors(t)) throw AppError(apperr::InvalidInput, QStringLiteral("Marge haut hors limites"));
        if (hors(b)) throw AppError(apperr::InvalidInput, QStringLiteral("Marge bas hors limites"));
        // Indices 1 to 4 mean left, top, right, bottom, as read in Form_Load; they are written
        // only after all four sides pass.
        tx->setObjectDistance(1, l);
        tx->setObjectDistance(2, t);
        tx->setObjectDistance(3, r);
        tx->setObjectDistance(4, b);
        return true;
    } catch (const std::exception& e) {
        fd_Saisie_non_valide(apperr::describe(e));
        return false;
    }
}

void frmFtImage::fm_Appliquer_Echelle()
{
    TXTextControl* tx = g_TX_Actif;
    // cote names the axis being set so the message says which one failed; if the width throws, the
    // height is not attempted.
    QString cote = QStringLiteral("Largeur");
    try {
        tx->setObjectScaleX(ModFormat::Val(lbl_fact_x->text()));
        cote = QStringLiteral("Hauteur");
        tx->setObjectScaleY(ModFormat::Val(lbl_fact_y->text()));
    } catch (const std::exception& e) {
        msgbox::show(QStringLiteral("Le redimensionnement de l'image a échoué : \r\n") + cote + QStringLiteral(" : ")
                     + apperr::describe(e));
    }
}

bool frmFtImage::btn_Appliquer_Click()
{
    TXTextControl* tx = g_TX_Actif;
    // There is nothing to apply when the image could not be read; returning true lets OK still
    // close.
    if (m_Echec || !tx)
        return true;
    // one step of Annuler for what is applied, none when nothing changed
    UserStepGuard etape(*tx);
    // Margins are checked only when they are shown. A refusal returns false before the file or the
    // scale changes.
    if (m_Marges && !fm_Valider_Marges())
        return false;
    // The file is set only when it has changed. A failure is reported, and the scale is still
    // applied.
    if (lbl_filename->text() != tx->ObjectFileName()) {
        try {
            tx->setObjectFileName(lbl_filename->text());
        } catch (const std::exception& e) {
            msgbox::show(QStringLiteral("Impossible de modifier l'image ") + lbl_filename->text()
                         + QStringLiteral("\r\nError ") + apperr::describe(e));
        }
    }
    fm_Appliquer_Echelle();
    return true;
}

void frmFtImage::btn_OK_Click()
{
    // A refused margin keeps the dialog open with the user's entries.
    if (!btn_Appliquer_Click())
        return;
    if (g_Doc)
        g_Doc->NeedUpdate(true);
    // -1 in g_Retour_OK marks OK; Form_Load had set it to 0.
    g_Retour_OK = -1;
    accept();
}
