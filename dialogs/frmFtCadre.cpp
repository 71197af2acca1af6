/*
 * Edits the current frame, g_Cadre_Courant: its catalogue multi-line group and row settings,
 * position and size, outline, inner lines, colours and conditional formatting. Form_Load fills the
 * tabs from the frame, the document and, when there is one, the active text control, whose zoomed
 * geometry overrides the frame's. lier keeps the six geometry boxes in step, and ApercuContour
 * repaints from the widgets each time fm_Maj_Apercu_Contour runs. OK runs fm_Valider_Position,
 * fm_Valider_Nombre_Lignes, then fm_Enregistrer_Cadre, which writes the frame, its row set and the
 * text control; conditions are edited on the clone x_Cadre_Travail and handed back or released by
 * the grid.
 */
#include "dialogs/frmFtCadre.h"

#include "conditions/frmCondCadre.h"
#include "conditions/frmListeVar.h"
#include "dialogs/GrilleConditions.h"
#include "dialogs/frmFtDoc.h"
#include "document/ClaCadre.h"
#include "document/ClaChamp.h"
#include "document/ClaDoc.h"
#include "document/ClaPage.h"
#include "document/ColCadres.h"
#include "document/ColChamps.h"
#include "platform/AppError.h"
#include "platform/CommonDialog.h"
#include "platform/MsgBox.h"
#include "platform/richtext/TXTextControl.h"
#include "rules/ClaCat.h"
#include "rules/ClaCond.h"
#include "rules/ClaExpr.h"
#include "rules/ClaVariable.h"
#include "rules/ColConds.h"
#include "rules/ColExprs.h"
#include "rules/ColVariables.h"
#include "rules/ModCatalogue.h"
#include "services/ModApplication.h"
#include "services/ModComOutils1.h"
#include "services/ModFormat.h"
#include "services/global.h"

#include <QButtonGroup>
#include <QEvent>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {
QColor enQColor(int32_t bgr)
{
    // Stored colours keep red in the low byte: 0x00FF8000 gives red 0x00, green 0x80, blue 0xFF.
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}
QString formater01(double v)
{
    // Six fixed decimals, then the shared decimal formatter; used for the values lier computes.
    return fc_Formater_decimal(QString::number(v, 'f', 6));
}
class FiltreFocus : public QObject
{
public:
    FiltreFocus(QObject* parent, std::function<void(QLineEdit*)> f) : QObject(parent), m_f(std::move(f)) {}
    // Calls the function on each focus loss and returns false so the line edit still gets the
    // event; it is installed only on QLineEdit objects, which the static_cast relies on.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::FocusOut)
            m_f(static_cast<QLineEdit*>(o));
        return false;
    }
private:
    std::function<void(QLineEdit*)> m_f;
};
} // namespace

// The outline preview: a 750 x 750 twips square on a light grey panel.
class ApercuContour : public QWidget
{
public:
    explicit ApercuContour(frmFtCadre* dlg) : QWidget(dlg), m_dlg(dlg) { setFixedSize(110, 110); }
protected:
    void paintEvent(QPaintEvent*) override;
private:
    frmFtCadre* m_dlg;
};

void ApercuContour::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0xE0, 0xE0, 0xE0));
    const frmFtCadre* d = m_dlg;
    const int cote = 750 / 15;
    // The 750-twip square is 750 / 15 = 50 pixels, centred in the 110-pixel widget, so it starts
    // 30 pixels in on each side.
    const QRect carre((width() - cote) / 2, (height() - cote) / 2, cote, cote);
    const bool vert = d->chk_VertLine->isChecked(), horiz = d->chk_HorizLine->isChecked();
    const QColor inter = enQColor(d->Shape_InLineColor->couleur());
    // The shadow is drawn only for the shadowed style with the full outline: a black square
    // shifted 80 / 15 = 5 pixels, which the fill on the next line mostly covers, leaving a 5-pixel
    // strip right and below.
    if (d->opt_Style[3]->isChecked() && d->opt_Contour[1]->isChecked())
        p.fillRect(carre.translated(80 / 15, 80 / 15), Qt::black);
    p.fillRect(carre, enQColor(d->Shape_BackColor->couleur()));
    // Inner lines are shown by hatching: both boxes give a cross, one box gives horizontal or
    // vertical lines.
    Qt::BrushStyle hachure = Qt::NoBrush;
    if (vert && horiz)
        hachure = Qt::CrossPattern;
    else if (horiz)
        hachure = Qt::HorPattern;
    else if (vert)
        hachure = Qt::VerPattern;
    if (hachure != Qt::NoBrush)
        p.fillRect(carre, QBrush(inter, hachure));
    if (d->chk_AltLine->isChecked()) {
        // Three 8-pixel bands (120 / 15) start 8, 24 and 40 pixels below the square's top; their
        // fill hides the hatching beneath, so vertical hatching is painted again while horizontal
        // is not.
        const int h = 120 / 15;
        for (int i = 0; i < 3; ++i) {
            const QRect bande(carre.left(), carre.top() + h + i * 2 * h, carre.width(), h);
            p.fillRect(bande, enQColor(d->Shape_AltColor->couleur()));
            if (vert)
                p.fillRect(bande, QBrush(inter, Qt::VerPattern));
        }
    }
    const QColor cont = enQColor(d->Shape_OutLineColor->couleur());
    std::array<bool, 4> cotes{};   // top, right, bottom, left
    // No outline leaves all four false; full outline sets all; custom takes Chk_Contour[1..4] in
    // the same top, right, bottom, left order as their places around the preview.
    if (d->opt_Contour[1]->isChecked())
        cotes = {true, true, true, true};
    else if (d->opt_Contour[2]->isChecked())
        for (int i = 0; i < 4; ++i)
            cotes[i] = d->Chk_Contour[i + 1]->isChecked();
    // The thick style draws 5 pixels wide, every other style 2.
    const int largeur = d->opt_Style[1]->isChecked() ? 5 : 2;
    auto tracer = [&](const QRect& r, int w) {
        p.setPen(QPen(cont, w));
        if (cotes[0]) p.drawLine(r.topLeft(), r.topRight());
        if (cotes[1]) p.drawLine(r.topRight(), r.bottomRight());
        if (cotes[2]) p.drawLine(r.bottomLeft(), r.bottomRight());
        if (cotes[3]) p.drawLine(r.topLeft(), r.bottomLeft());
    };
    tracer(carre, largeur);
    // Double lines add a 2-pixel outline 60 / 15 = 4 pixels outside the first, on the same sides.
    if (d->opt_Style[2]->isChecked())
        tracer(carre.adjusted(-60 / 15, -60 / 15, 60 / 15, 60 / 15), 2);
}

frmFtCadre::frmFtCadre()
{
    // Widgets must exist before Form_Load fills them.
    construire();
    Form_Load();
}

frmFtCadre::~frmFtCadre() = default;

void frmFtCadre::construire()
{
    auto* lay = new QVBoxLayout(this);
    Onglets = new QTabWidget(this);
    lay->addWidget(Onglets);

    // ---- 0 "&Multi-Lignes"
    auto* ml = new QWidget();
    auto* mlLay = new QVBoxLayout(ml);
    auto* g1 = new QGroupBox(QStringLiteral("Groupe de variables multi-lignes du catalogue"), ml);
    auto* g1l = new QHBoxLayout(g1);
    Lbl_RowGroup = new QLabel(g1);
    Lbl_RowGroup->setFrameShape(QFrame::Panel);
    Lbl_RowGroup->setFrameShadow(QFrame::Sunken);
    Lbl_RowGroup->setMinimumWidth(260);
    btn_Group = new QPushButton(QStringLiteral("Choisir un groupe"), g1);
    btn_Group->setMinimumSize(150, 36);
    g1l->addWidget(Lbl_RowGroup, 1);
    g1l->addWidget(btn_Group);
    auto* g2 = new QGroupBox(QStringLiteral("Présentation des lignes dans ce modèle de document"), ml);
    auto* g2l = new QHBoxLayout(g2);
    Lbl_RowBuild = new QLabel(g2);
    Btn_Build = new QPushButton(QStringLiteral("Modifier la présentation"), g2);
    g2l->addWidget(Lbl_RowBuild, 1);
    g2l->addWidget(Btn_Build);
    auto* g3 = new QGroupBox(QStringLiteral("Configuration des lignes en présentation statique"), ml);
    auto* g3l = new QHBoxLayout(g3);
    auto* lignes = new QLabel(QStringLiteral("Nombre de lignes par page"), g3);
    g3l->addWidget(lignes);
    txt_RowCount = new QLineEdit(g3);
    lignes->setBuddy(txt_RowCount);
    txt_RowCount->setFixedWidth(60);
    g3l->addWidget(txt_RowCount);
    chk_RowMove = new QCheckBox(QStringLiteral("Positionnement libre"), g3);
    g3l->addWidget(chk_RowMove);
    g3l->addStretch();
    mlLay->addWidget(g1);
    mlLay->addWidget(g2);
    mlLay->addWidget(g3);
    mlLay->addStretch();
    Onglets->addTab(ml, QStringLiteral("&Multi-Lignes"));

    // ---- 1 "&Format"
    auto* fm = new QWidget();
    auto* fmV = new QVBoxLayout(fm);
    auto* fmLay = new QHBoxLayout();
    fmV->addLayout(fmLay);
    fmV->addStretch();
    // boite adds a label, a 70-pixel box and a unit label, storing the unit label in
    // lblMeasurement at the given index so Form_Load can set the unit on all six.
    auto boite = [&](QGridLayout* gl, int row, const QString& lib, QLineEdit*& box, int unite) {
        auto* etiquette = new QLabel(lib);
        gl->addWidget(etiquette, row, 0);
        box = new QLineEdit();
        etiquette->setBuddy(box);
        box->setFixedWidth(70);
        gl->addWidget(box, row, 1);
        lblMeasurement[unite] = new QLabel(QStringLiteral("cm"));
        gl->addWidget(lblMeasurement[unite], row, 2);
    };
    auto* gp = new QGroupBox(QStringLiteral("Position"), fm);
    auto* gpl = new QGridLayout(gp);
    boite(gpl, 0, QStringLiteral("&Gauche"), txt_Left, 0);
    boite(gpl, 1, QStringLiteral("&Haut"), txt_Top, 1);
    boite(gpl, 2, QStringLiteral("&Droite"), Txt_Right, 2);
    boite(gpl, 3, QStringLiteral("Ba&s"), Txt_Bottom, 3);   // B: "&Bordures et couleurs"
    auto* gd = new QGroupBox(QStringLiteral("Dimensions"), fm);
    auto* gdl = new QGridLayout(gd);
    boite(gdl, 0, QStringLiteral("&Largeur"), txt_Width, 4);
    boite(gdl, 1, QStringLiteral("Hau&teur"), txt_Height, 5);   // H: "&Haut"
    gdl->setRowStretch(2, 1);
    fmLay->addWidget(gp);
    fmLay->addWidget(gd);
    fmLay->addStretch();
    Onglets->addTab(fm, QStringLiteral("&Format"));

    // ---- 2 "&Bordures et couleurs"
    auto* bc = new QWidget();
    auto* bcLay = new QGridLayout(bc);
    auto* gc = new QGroupBox(QStringLiteral("Contour (à l'impression)"), bc);
    auto* gcl = new QVBoxLayout(gc);
    // The button groups make the radios exclusive within each box; their ids equal the array
    // indexes, which Form_Load uses as the stored OutLine and OutLineStyle values.
    auto* grpContour = new QButtonGroup(this);
    const QStringList libContour{QStringLiteral("Sans contour"), QStringLiteral("Contour"), QStringLiteral("Personnalisé")};
    for (int i = 0; i < 3; ++i) {
        opt_Contour[i] = new QRadioButton(libContour[i], gc);
        grpContour->addButton(opt_Contour[i], i);
        gcl->addWidget(opt_Contour[i]);
    }
    Fra_Style = new QGroupBox(QStringLiteral("Style du contour"), bc);
    auto* fsl = new QVBoxLayout(Fra_Style);
    auto* grpStyle = new QButtonGroup(this);
    const QStringList libStyle{QStringLiteral("Traits Simples"), QStringLiteral("Traits épais"),
                               QStringLiteral("Doubles traits"), QStringLiteral("Contour ombré")};
    for (int i = 0; i < 4; ++i) {
        opt_Style[i] = new QRadioButton(libStyle[i], Fra_Style);
        grpStyle->addButton(opt_Style[i], i);
        fsl->addWidget(opt_Style[i]);
    }
    auto* gt = new QGroupBox(QStringLiteral("Traits intérieurs"), bc);
    auto* gtl = new QVBoxLayout(gt);
    chk_VertLine = new QCheckBox(QStringLiteral("Verticaux,                A chaque tab. gauche"), gt);
    chk_HorizLine = new QCheckBox(QStringLiteral("Horizontaux,    Entre chaque ligne"), gt);
    gtl->addWidget(chk_VertLine);
    gtl->addWidget(chk_HorizLine);
    auto* gcol = new QGroupBox(QStringLiteral("Couleurs"), bc);
    auto* gcoll = new QGridLayout(gcol);
    chk_AltLine = new QCheckBox(QStringLiteral("Coloration alternée lignes impaires/paires"), gcol);
    gcoll->addWidget(chk_AltLine, 0, 0, 1, 3);
    auto ligneCouleur = [&](int row, const QString& lib, QLabel** label, Pastille*& sw, QPushButton*& btn) {
        auto* l = new QLabel(lib, gcol);
        if (label)
            *label = l;
        sw = new Pastille(gcol);
        btn = commondialog::chooserButton(gcol, QStringLiteral("..."), 28);
        gcoll->addWidget(l, row, 0);
        gcoll->addWidget(sw, row, 1);
        gcoll->addWidget(btn, row, 2);
    };
    ligneCouleur(1, QStringLiteral("Fond impair"), &lbl_BackColor, Shape_BackColor, btn_BackColor);
    ligneCouleur(2, QStringLiteral("Fond pair"), &lbl_AltColor, Shape_AltColor, btn_AltColor);
    ligneCouleur(3, QStringLiteral("Contour"), nullptr, Shape_OutLineColor, btn_OutLineColor);
    ligneCouleur(4, QStringLiteral("Traits intérieurs"), nullptr, Shape_InLineColor, btn_InLineColor);
    auto* ga = new QWidget(bc);
    auto* gal = new QGridLayout(ga);
    Apercu = new ApercuContour(this);
    for (int i = 1; i <= 4; ++i)
        Chk_Contour[i] = new QCheckBox(ga);
    // The four side boxes surround the preview: 1 above, 4 left, 2 right, 3 below.
    gal->addWidget(Chk_Contour[1], 0, 1, Qt::AlignHCenter);
    gal->addWidget(Chk_Contour[4], 1, 0);
    gal->addWidget(Apercu, 1, 1);
    gal->addWidget(Chk_Contour[2], 1, 2);
    gal->addWidget(Chk_Contour[3], 2, 1, Qt::AlignHCenter);
    bcLay->addWidget(gc, 0, 0);
    bcLay->addWidget(Fra_Style, 0, 1);
    bcLay->addWidget(ga, 0, 2);
    bcLay->addWidget(gt, 1, 0);
    bcLay->addWidget(gcol, 1, 1, 1, 2);
    Onglets->addTab(bc, QStringLiteral("&Bordures et couleurs"));

    // ---- 3 "Mise en forme &conditionnelle" (M is the first tab's letter)
    Grille = new GrilleConditions(7470, 2625);
    Onglets->addTab(Grille, QStringLiteral("Mise en forme &conditionnelle"));

    auto* bas = new QHBoxLayout();
    bas->addStretch();
    ajouterBoutons(bas, Btn_OK, QStringLiteral("Ok"), btn_Annuler, QStringLiteral("Annuler"));
    lay->addLayout(bas);

    connect(Btn_OK, &QPushButton::clicked, this, &frmFtCadre::Btn_OK_Click);
    connect(btn_Annuler, &QPushButton::clicked, this, &frmFtCadre::btn_Annuler_Click);
    connect(btn_Group, &QPushButton::clicked, this, &frmFtCadre::btn_Group_Click);
    connect(Btn_Build, &QPushButton::clicked, this, &frmFtCadre::Btn_Build_Click);
    // Only the radio being turned on reacts, so each change of choice updates the preview once.
    for (QRadioButton* r : opt_Contour)
        connect(r, &QRadioButton::toggled, this, [this](bool on) { if (on) fm_Maj_Apercu_Contour(); });
    for (QRadioButton* r : opt_Style)
        connect(r, &QRadioButton::toggled, this, [this](bool on) { if (on) fm_Maj_Apercu_Contour(); });
    for (QCheckBox* c : {chk_VertLine, chk_HorizLine, chk_AltLine, Chk_Contour[1], Chk_Contour[2],
                         Chk_Contour[3], Chk_Contour[4]})
        connect(c, &QCheckBox::toggled, this, [this] { fm_Maj_Apercu_Contour(); });
    connect(btn_BackColor, &QPushButton::clicked, this, [this] { choisirCouleur(Shape_BackColor); });
    connect(btn_AltColor, &QPushButton::clicked, this, [this] { choisirCouleur(Shape_AltColor); });
    connect(btn_OutLineColor, &QPushButton::clicked, this, [this] { choisirCouleur(Shape_OutLineColor); });
    connect(btn_InLineColor, &QPushButton::clicked, this, [this] { choisirCouleur(Shape_InLineColor); });
    // Each geometry box recomputes its partner on every edit and is reformatted when it loses
    // focus; the filter is a child of the box, so it is deleted with it.
    for (QLineEdit* b : {txt_Left, txt_Top, Txt_Right, Txt_Bottom, txt_Width, txt_Height}) {
        connect(b, &QLineEdit::textChanged, this, [this, b] { lier(b); });
        b->installEventFilter(new FiltreFocus(b, [this](QLineEdit* e) { perdreFocus(e); }));
    }
    focusSurChangementOnglet(Onglets, Btn_OK);
}

void frmFtCadre::Form_Load()
{
    ClaCadre* cadre = g_Cadre_Courant;
    ClaDoc* doc = g_Doc;
    fa_App_Raz_retour_dialogue();
    // m_GardeApercu stays true while the widgets are filled, so their toggled signals do not run
    // the preview update; Form_Activate clears it and runs the update once.
    m_GardeApercu = true;
    m_GardeLien = false;
    x_Onglet_1ere_activation = 0;
    setWindowTitle(QStringLiteral("Propriétés de [") + (cadre ? cadre->Key() : QString()) + QStringLiteral("]"));
    // Without a frame or a document the tabs stay empty.
    if (!cadre || !doc) {
        finaliserFenetre();
        return;
    }

    chk_AltLine->setChecked(cadre->AltLine());
    Shape_BackColor->setCouleur(cadre->BackColor());
    Shape_AltColor->setCouleur(cadre->AltColor());
    Shape_OutLineColor->setCouleur(cadre->OutLineColor());
    Shape_InLineColor->setCouleur(cadre->InLineColor());
    // Out-of-range values leave no radio checked; indexContour and indexStyle then give -1, which
    // fm_Enregistrer_Cadre saves as 0.
    if (cadre->OutLine() >= 0 && cadre->OutLine() <= 2)
        opt_Contour[cadre->OutLine()]->setChecked(true);
    if (cadre->OutLineStyle() >= 0 && cadre->OutLineStyle() <= 3)
        opt_Style[cadre->OutLineStyle()]->setChecked(true);
    chk_VertLine->setChecked(cadre->VertLine() != 0);
    chk_HorizLine->setChecked(cadre->HorizLine() != 0);
    Chk_Contour[1]->setChecked(cadre->OutLineTop() != 0);
    Chk_Contour[2]->setChecked(cadre->OutLineRight() != 0);
    Chk_Contour[3]->setChecked(cadre->OutLineBottom() != 0);
    Chk_Contour[4]->setChecked(cadre->OutLineLeft() != 0);

    m_LargeurFeuille = doc->Width();
    m_HauteurFeuille = doc->Height();
    // A non-zero page orientation swaps the sheet size that fm_Valider_Position and
    // fm_Valider_Nombre_Lignes test against.
    if (g_Page_Courante && g_Page_Courante->Orientation() != 0)
        std::swap(m_LargeurFeuille, m_HauteurFeuille);

    // Unit 1 is shown as pouce; every other value as cm.
    const QString unite = doc->Units() == 1 ? QStringLiteral("pouce") : QStringLiteral("cm");
    for (QLabel* l : lblMeasurement)
        l->setText(unite);

    int32_t g[4] = {cadre->Left(), cadre->Top(), cadre->Width(), cadre->Height()};
    // When a text control is active its geometry wins, scaled back from the zoom percent: left
    // 1500 at zoom 150 gives 1500 * 100 / 150 = 1000 twips; the integer division truncates.
    if (TXTextControl* tx = g_TX_Actif) {
        const int z = tx->ZoomFactor();
        const int v[4] = {tx->Left(), tx->Top(), tx->Width(), tx->Height()};
        for (int i = 0; i < 4; ++i)
            g[i] = int32_t(std::lround(double(v[i]) * 100.0)) / z;
    }
    const int16_t u = doc->Units();
    txt_Left->setText(fa_App_Twips2String(float(g[0]), u));
    txt_Top->setText(fa_App_Twips2String(float(g[1]), u));
    txt_Width->setText(fa_App_Twips2String(float(g[2]), u));
    txt_Height->setText(fa_App_Twips2String(float(g[3]), u));
    // Right and bottom are derived as left + width and top + height.
    Txt_Right->setText(fa_App_Twips2String(float(g[0] + g[2]), u));
    Txt_Bottom->setText(fa_App_Twips2String(float(g[1] + g[3]), u));
    // The snapshot is taken after all six boxes are set, because each setText runs lier and may
    // rewrite width and height in formater01's format; comparing later against these texts tells
    // whether the user changed the geometry.
    m_TextesChargement = {txt_Left->text(), txt_Top->text(), txt_Width->text(), txt_Height->text()};

    // Group state.
    if (cadre->RowNum() != 0) {
        // A non-zero RowNum marks a frame linked to a group; the label shows the catalogue title
        // when the key is found there, else the key itself.
        x_Groupe = cadre->RowGroup();
        const ClaVariable* v = g_Cat ? g_Cat->Variables().Item(x_Groupe) : nullptr;
        Lbl_RowGroup->setText(v ? v->Title() : x_Groupe);
        txt_RowCount->setText(QString::number(cadre->RowCount()));
        chk_RowMove->setChecked(cadre->RowMove());
        fm_Afficher_Avec_Groupe();
    } else {
        fm_Afficher_Sans_Groupe();
    }
    fm_Maj_Presentation();

    // Working copy of the conditions; it carries the frame's key, which the
    // condition editor shows in its caption.
    x_Cadre_Travail = std::make_unique<ClaCadre>();
    x_Cadre_Travail->setKey(cadre->Key());
    x_Cadre_Travail->CloneConds(cadre);
    // The first lambda fills a condition given by the grid: for indexes 0 and 1 it copies the
    // outline on/off choice, the style when one is chosen, the fill colour and the outline colour
    // now set in this dialog.
    Grille->fm_Brancher(&x_Cadre_Travail->Conds, [this](ClaCond& c) {
        for (int i = 0; i <= 1; ++i) {
            c.setActOutLine(i, !opt_Contour[0]->isChecked());
            if (indexStyle() >= 0)
                c.setOutLineStyle(i, int16_t(indexStyle()));
            c.setBackColor(i, Shape_BackColor->couleur());
            c.setForeColor(i, Shape_OutLineColor->couleur());
        }
    }, [this] {
        // The second lambda opens the condition editor on the working frame, with the group key
        // and the current frame's row number (0 without a frame).
        frmCondCadre ed;
        ed.x_RowGroup = x_Groupe;
        ed.x_RowNum = g_Cadre_Courant ? g_Cadre_Courant->RowNum() : 0;
        ed.x_Cadre = x_Cadre_Travail.get();
        ed.Afficher(this);
    });
    fm_Maj_Boutons_Conditions();
    finaliserFenetre();
}

void frmFtCadre::Form_Activate()
{
    // First activation: run the preview update held back during Form_Load.
    if (m_GardeApercu) {
        m_GardeApercu = false;
        fm_Maj_Apercu_Contour();
    }
    // Selects the starting tab once; -1 stops later activations from changing it.
    if (x_Onglet_1ere_activation >= 0) {
        Onglets->setCurrentIndex(x_Onglet_1ere_activation);
        x_Onglet_1ere_activation = -1;
    }
}

// ---- linked geometry boxes

void frmFtCadre::lier(QLineEdit* b)
{
    // The setText below fires textChanged again; m_GardeLien makes that nested call return at once
    // so the boxes do not keep rewriting each other.
    if (m_GardeLien)
        return;
    m_GardeLien = true;
    const auto val = [](QLineEdit* e) { return fc_Val_decimal(e->text()); };
    // Edge boxes set the size and size boxes set the far edge, all in display units: left 2 and
    // right 5.5 give width 3.5.
    if (b == txt_Left || b == Txt_Right)
        txt_Width->setText(formater01(val(Txt_Right) - val(txt_Left)));
    else if (b == txt_Top || b == Txt_Bottom)
        txt_Height->setText(formater01(val(Txt_Bottom) - val(txt_Top)));
    else if (b == txt_Width)
        Txt_Right->setText(formater01(val(txt_Left) + val(txt_Width)));
    else if (b == txt_Height)
        Txt_Bottom->setText(formater01(val(txt_Top) + val(txt_Height)));
    m_GardeLien = false;
}

void frmFtCadre::perdreFocus(QLineEdit* box)
{
    const QString t = fc_Formater_decimal(box->text());
    // Writing only on a difference avoids a textChanged, and so a lier run, when the text is
    // already formatted.
    if (t != box->text())
        box->setText(t);
}

// ---- outline options and preview

int frmFtCadre::indexContour() const
{
    // -1 when no radio is checked, which happens when the stored value was out of range.
    for (int i = 0; i < 3; ++i)
        if (opt_Contour[i]->isChecked())
            return i;
    return -1;
}

int frmFtCadre::indexStyle() const
{
    for (int i = 0; i < 4; ++i)
        if (opt_Style[i]->isChecked())
            return i;
    return -1;
}

void frmFtCadre::fm_Maj_Apercu_Contour()
{
    // Blocked during loading and while this method itself changes the style below.
    if (m_GardeApercu)
        return;
    // A custom outline cannot keep the shadow style: it falls back to simple lines, with the guard
    // set so the toggled signal of opt_Style[0] does not call back into here.
    if (opt_Contour[2]->isChecked() && opt_Style[3]->isChecked()) {
        m_GardeApercu = true;
        opt_Style[0]->setChecked(true);
        m_GardeApercu = false;
    }
    // No outline disables the style choices; shadow is offered only with the full outline; the
    // side boxes show only for a custom outline.
    const bool sans = opt_Contour[0]->isChecked();
    Fra_Style->setEnabled(!sans);
    for (int i = 0; i < 3; ++i)
        opt_Style[i]->setEnabled(!sans);
    opt_Style[3]->setEnabled(opt_Contour[1]->isChecked());
    const bool perso = opt_Contour[2]->isChecked();
    for (int i = 1; i <= 4; ++i)
        Chk_Contour[i]->setVisible(perso);
    // The even-row colour row shows only with alternate colouring, and without it the odd-row
    // label reads just Fond.
    const bool alt = chk_AltLine->isChecked();
    lbl_AltColor->setVisible(alt);
    Shape_AltColor->setVisible(alt);
    btn_AltColor->setVisible(alt);
    lbl_BackColor->setText(alt ? QStringLiteral("Fond impair") : QStringLiteral("Fond"));
    Apercu->update();
}

void frmFtCadre::choisirCouleur(Pastille* p)
{
    const int32_t c = commondialog::chooseColor(p->couleur());
    // -1 means the colour dialog was cancelled; swatch and preview stay as they were.
    if (c == -1)
        return;
    p->setCouleur(c);
    Apercu->update();
}

// ---- checks

bool frmFtCadre::fm_Valider_Position()
{
    const std::array<QString, 4> textes{txt_Left->text(), txt_Top->text(), txt_Width->text(), txt_Height->text()};
    // Unchanged texts skip parsing, and m_Geo is then not filled; fm_Enregistrer_Cadre uses the
    // same comparison, so it reads m_Geo only when this path ran past here.
    if (textes == m_TextesChargement)
        return true;
    try {
        // Parsing errors from fa_App_String2Twips land in the catch along with the range errors.
        const int16_t u = g_Doc->Units();
        for (int i = 0; i < 4; ++i)
            m_Geo[i] = fa_App_String2Twips(textes[i], u);
        const int32_t l = m_Geo[0], t = m_Geo[1], w = m_Geo[2], h = m_Geo[3];
        QString msg;
        // Each value is checked in twips against the sheet: left in [0, width), width at least
        // 250, and left + width strictly below the sheet width, summed in 64 bits. With a
        // 12000-twip sheet, left 11000 and width 1000 reach 12000 and fail as too wide. Top and
        // height follow the same rules.
        if (l < 0 || l >= m_LargeurFeuille)
            msg = QStringLiteral("Position gauche hors limites");
        else if (w < 250)
            msg = QStringLiteral("La largeur est trop petite");
        else if (int64_t(l) + w >= m_LargeurFeuille)
            msg = QStringLiteral("La largeur est trop grande");
        else if (t < 0 || t >= m_HauteurFeuille)
            msg = QStringLiteral("Position haut hors limites");
        else if (h < 250)
            msg = QStringLiteral("La hauteur est trop petite");
        else if (int64_t(t) + h >= m_HauteurFeuille)
            msg = QStringLiteral("La hauteur est trop grande");
        if (!msg.isEmpty())
            throw AppError(apperr::InvalidInput, msg);
        return true;
    } catch (const std::exception& e) {
        fd_Saisie_non_valide(apperr::describe(e));
        return false;
    }
}

bool frmFtCadre::fm_Valider_Nombre_Lignes()
{
    // Without a group there is no row count to check.
    if (x_Groupe.isEmpty())
        return true;
    try {
        // Only the first row frame can be edited here; a higher RowNum is refused.
        if (g_Cadre_Courant->RowNum() > 1)
            throw AppError(apperr::InvalidInput, QStringLiteral("Impossible de modifier un cadre-ligne numéro ")
                                                     + QString::number(g_Cadre_Courant->RowNum()));
        // The count is rounded half to even, raised to at least 1, then written back: "2.5"
        // becomes 2, "0" becomes 1.
        double r = ModFormat::RoundHalfEven(ModFormat::Val(txt_RowCount->text()));
        if (r < 1)
            r = 1;
        const int16_t lignes = ModFormat::CInt(r);
        txt_RowCount->setText(QString::number(lignes));
        // Free positioning skips the fit check, as does the absence of an active text control.
        if (chk_RowMove->isChecked())
            return true;
        if (TXTextControl* tx = g_TX_Actif) {
            const int z = tx->ZoomFactor();
            // Compares, in zoomed units, the bottom of the last row (control top plus height times
            // the count) with the sheet height scaled by zoom / 100. At zoom 100, top 1000, height
            // 500 and 20 rows give 11000, too much for a 10000-twip sheet.
            const double bas = std::round(double(tx->Top()) + double(tx->Height()) * lignes);
            if (bas > double((int64_t(z) * m_HauteurFeuille) / 100))
                throw AppError(apperr::InvalidInput, QStringLiteral("La feuille ne peut pas contenir ce nombre de lignes"));
        }
        return true;
    } catch (const std::exception& e) {
        fd_Saisie_non_valide(apperr::describe(e));
        return false;
    }
}

// ---- "Ok" / "Annuler"

void frmFtCadre::Btn_OK_Click()
{
    // The position check fills m_Geo, which fm_Enregistrer_Cadre reads; either failure keeps the
    // dialog open.
    if (!fm_Valider_Position())
        return;
    if (!fm_Valider_Nombre_Lignes())
        return;
    fm_Enregistrer_Cadre();
    g_Doc->NeedUpdate(true);
    g_Retour_OK = -1;
    accept();
}

void frmFtCadre::fm_Enregistrer_Cadre()
{
    ClaCadre* c = g_Cadre_Courant;
    const std::array<QString, 4> textes{txt_Left->text(), txt_Top->text(), txt_Width->text(), txt_Height->text()};
    // Geometry is written only when the texts differ from the load snapshot, using m_Geo from
    // fm_Valider_Position; the values are narrowed to int16_t.
    const bool geo = textes != m_TextesChargement;
    if (geo) {
        c->setLeft(int16_t(m_Geo[0]));
        c->setTop(int16_t(m_Geo[1]));
        c->setWidth(int16_t(m_Geo[2]));
        c->setHeight(int16_t(m_Geo[3]));
    }
    // No checked radio is saved as 0.
    c->setOutLine(int16_t(std::max(indexContour(), 0)));
    c->setOutLineStyle(int16_t(std::max(indexStyle(), 0)));
    // The fill goes through SetBackColor only on a change; the same flag later decides whether the
    // text control's colours are updated.
    const bool fond = Shape_BackColor->couleur() != c->BackColor();
    if (fond)
        c->SetBackColor(Shape_BackColor->couleur());
    c->setAltLine(chk_AltLine->isChecked());
    c->setAltColor(Shape_AltColor->couleur());
    c->setInLineColor(Shape_InLineColor->couleur());
    c->setOutLineColor(Shape_OutLineColor->couleur());
    c->setVertLine(chk_VertLine->isChecked() ? 1 : 0);
    c->setHorizLine(chk_HorizLine->isChecked() ? 1 : 0);
    c->setOutLineTop(Chk_Contour[1]->isChecked() ? 1 : 0);
    c->setOutLineRight(Chk_Contour[2]->isChecked() ? 1 : 0);
    c->setOutLineBottom(Chk_Contour[3]->isChecked() ? 1 : 0);
    c->setOutLineLeft(Chk_Contour[4]->isChecked() ? 1 : 0);
    // Group.
    if (!x_Groupe.isEmpty()) {
        // A linked frame becomes row 1 with the normalized count and UpdateRows is run for it; an
        // unlinked frame has its rows dropped.
        c->setRowGroup(x_Groupe);
        c->setRowNum(1);
        c->setRowCount(ModFormat::CInt(ModFormat::Val(txt_RowCount->text())));
        c->setRowMove(chk_RowMove->isChecked());
        g_Doc->Cadres().UpdateRows(c);
    } else {
        g_Doc->Cadres().DropRows(c);
    }
    // Conditions.
    Grille->fm_Rendre(*c, c->Conds, x_Cadre_Travail);
    if (TXTextControl* tx = g_TX_Actif) {
        const int z = tx->ZoomFactor();
        // The control gets the new geometry scaled to the current zoom percent.
        if (geo) {
            tx->setWidth(fa_App_Appliquer_pourcentage(m_Geo[2], z));
            tx->setHeight(fa_App_Appliquer_pourcentage(m_Geo[3], z));
            tx->setLeft(fa_App_Appliquer_pourcentage(m_Geo[0], z));
            tx->setTop(fa_App_Appliquer_pourcentage(m_Geo[1], z));
        }
        if (fond) {
            // FormatSelection is switched off while both background colours are set, then restored
            // to its earlier value.
            const bool portee = tx->FormatSelection();
            tx->setFormatSelection(false);
            tx->setBackColor(Shape_BackColor->couleur());
            tx->setTextBkColor(Shape_BackColor->couleur());
            tx->setFormatSelection(portee);
        }
    }
}

void frmFtCadre::btn_Annuler_Click()
{
    // Goes through the virtual reject so the working copy is released.
    reject();
}

void frmFtCadre::reject()
{
    // Every cancel path, Escape included, releases the working conditions before closing.
    Grille->fm_Lacher(x_Cadre_Travail);
    QDialog::reject();
}

// ---- multi-line group

bool frmFtCadre::groupeLibre(const QString& cle) const
{
    // A group is free when no frame is its matrix, or when that frame is the current one, so
    // relinking the frame's own group is allowed; without a current frame a used group is never
    // free.
    const ClaCadre* m = g_Doc->Cadres().GetMatrixByGroup(cle);
    return !m || (g_Cadre_Courant && m->Key() == g_Cadre_Courant->Key());
}

void frmFtCadre::fm_Desactiver_Nombre_Lignes()
{
    // Also unchecks free positioning, so no row settings remain shown.
    txt_RowCount->clear();
    fd_Activer_saisie(txt_RowCount, false);
    chk_RowMove->setChecked(false);
    chk_RowMove->setEnabled(false);
}

void frmFtCadre::fm_Activer_Nombre_Lignes()
{
    fd_Activer_saisie(txt_RowCount, true);
    chk_RowMove->setEnabled(true);
}

void frmFtCadre::fm_Afficher_Sans_Groupe()
{
    // Forgets the group and counts the catalogue's free groups, remembering the last one found.
    x_Groupe.clear();
    x_Groupe_libre_cle.clear();
    x_Groupe_libre_titre.clear();
    x_Nb_groupes_libres = 0;
    // With no catalogue the count is set to 99, so the button shows with the generic text and a
    // click goes to fm_Choisir_Groupe, which first asks for a catalogue.
    if (g_Doc->Catalogue().isEmpty()) {
        x_Nb_groupes_libres = 99;
    } else if (g_Cat) {
        for (const auto& v : g_Cat->Variables())
            if (!v->IsVar() && v->IsGroup() && groupeLibre(v->Key())) {
                ++x_Nb_groupes_libres;
                x_Groupe_libre_cle = v->Key();
                x_Groupe_libre_titre = v->Title();
            }
    }
    fm_Desactiver_Nombre_Lignes();
    Lbl_RowGroup->setText(QStringLiteral("Cadre associé à aucun groupe"));
    fd_Fond(Lbl_RowGroup, -1);
    QFont f = btn_Group->font();
    // No free group hides the button; exactly one puts its title on a second line in 7-point type;
    // otherwise the generic text is shown in 8-point.
    btn_Group->setVisible(x_Nb_groupes_libres != 0);
    if (x_Nb_groupes_libres == 1) {
        f.setPointSizeF(7);
        btn_Group->setText(QStringLiteral("Associer à \n") + x_Groupe_libre_titre);
    } else {
        f.setPointSizeF(8);
        btn_Group->setText(QStringLiteral("Associer à un groupe"));
    }
    btn_Group->setFont(f);
    // Horizontal inner lines and alternate colouring are unchecked and hidden without a group.
    chk_HorizLine->setChecked(false);
    chk_AltLine->setChecked(false);
    chk_HorizLine->setVisible(false);
    chk_AltLine->setVisible(false);
    fm_Maj_Apercu_Contour();
    fm_Maj_Boutons_Conditions();
}

void frmFtCadre::fm_Afficher_Avec_Groupe()
{
    x_Groupe_libre_cle.clear();
    x_Groupe_libre_titre.clear();
    x_Nb_groupes_libres = 0;
    fd_Fond(Lbl_RowGroup, fd_Cyan_clair);
    // In dynamic presentation the row count is locked; in static it is editable.
    if (g_Doc->RowBuild() != 0)
        fm_Desactiver_Nombre_Lignes();
    else
        fm_Activer_Nombre_Lignes();
    btn_Group->setVisible(true);
    QFont f = btn_Group->font();
    f.setPointSizeF(8);
    btn_Group->setFont(f);
    btn_Group->setText(QStringLiteral("Annuler cette association"));
    chk_HorizLine->setVisible(true);
    chk_AltLine->setVisible(true);
    fm_Maj_Apercu_Contour();
    fm_Maj_Boutons_Conditions();
}

void frmFtCadre::fm_Maj_Boutons_Conditions()
{
    if (Grille)
        Grille->fm_Disponibilite(g_Doc && !g_Doc->Catalogue().isEmpty());
}

bool frmFtCadre::fa_FtCadre_Associer_groupe(const QString& p_RowGroup)
{
    // On success in static presentation the count is pre-filled by CalculateRowCount for the
    // current frame and free positioning is cleared; a group held by another frame gives an error
    // message and false.
    if (groupeLibre(p_RowGroup)) {
        x_Groupe = p_RowGroup;
        const ClaVariable* v = g_Cat ? g_Cat->Variables().Item(p_RowGroup) : nullptr;
        Lbl_RowGroup->setText(v ? v->Title() : p_RowGroup);
        if (g_Doc->RowBuild() == 0) {
            txt_RowCount->setText(QString::number(g_Doc->Cadres().CalculateRowCount(g_Cadre_Courant)));
            chk_RowMove->setChecked(false);
        }
        fm_Afficher_Avec_Groupe();
        return true;
    }
    msgbox::show(QStringLiteral("Le groupe de variables multi-lignes ") + p_RowGroup
                     + QStringLiteral(" est déjà associé à un autre cadre"),
                 msgbox::Critical | msgbox::OKOnly);
    return false;
}

void frmFtCadre::btn_Group_Click()
{
    // The button's role follows the state: cancel the link, link the single free group directly,
    // or pick from a list.
    if (!x_Groupe.isEmpty())
        fm_Annuler_Association_Groupe();
    else if (x_Nb_groupes_libres == 1)
        fa_FtCadre_Associer_groupe(x_Groupe_libre_cle);
    else
        fm_Choisir_Groupe();
}

void frmFtCadre::fm_Choisir_Groupe()
{
    // Without a catalogue one must be chosen first, and if none is chosen nothing else happens;
    // when the chooser leaves a catalogue, g_Cat points at it.
    if (g_Doc->Catalogue().isEmpty()) {
        std::unique_ptr<ClaCat>& cat = fd_Cat_Nouveau();
        fa_Cat_Choisir_catalogue(*g_Doc, cat);
        if (cat)
            g_Cat = cat.get();
        if (g_Doc->Catalogue().isEmpty())
            return;
    }
    // Cleared first so a key left by an earlier dialog is not taken for a choice; if
    // frmListeVar::charger returns null, nothing is chosen.
    g_Retour_Cle.clear();
    if (frmListeVar* lv = frmListeVar::charger()) {
        lv->x_Select = QStringLiteral("G");
        lv->x_RowGroup.clear();
        lv->Afficher(this);
    }
    if (!g_Retour_Cle.isEmpty()) {
        const ClaVariable* v = g_Cat ? g_Cat->Variables().Item(g_Retour_Cle) : nullptr;
        // The catalogue's own key is used when the variable is found there, else the returned
        // text.
        if (fa_FtCadre_Associer_groupe(v ? v->Key() : g_Retour_Cle)) {
            fa_App_Raz_retour_dialogue();
            fm_Maj_Apercu_Contour();
            fm_Maj_Boutons_Conditions();
            return;
        }
    }
    // A cancelled list or a group already taken returns the dialog to the unlinked state.
    fm_Afficher_Sans_Groupe();
    fa_App_Raz_retour_dialogue();
}

void frmFtCadre::fm_Annuler_Association_Groupe()
{
    const ClaCadre* c = g_Cadre_Courant;
    bool lignes = false;
    // Scans the fields, their conditions, the fields inside expressions and the unsaved working
    // conditions; any reference to a row blocks the unlink.
    for (const auto& ch : c->Champs) {
        lignes = lignes || ch->IsRow();
        for (const auto& cd : ch->Conds)
            lignes = lignes || cd->IsRow1() || cd->IsRow2();
    }
    for (const auto& ex : c->Exprs)
        for (const auto& p : ex->Champs())
            lignes = lignes || p->IsRow();
    if (x_Cadre_Travail)
        for (const auto& cd : x_Cadre_Travail->Conds)
            lignes = lignes || cd->IsRow1() || cd->IsRow2();
    if (lignes) {
        msgbox::show(QStringLiteral("Pour annuler l'association à ce groupe de variables multi-lignes, \r\n"
                                    "les champs et les conditions associés à des variables\r\n"
                                    "de ce groupe doivent d'abord être supprimés."),
                     msgbox::Critical | msgbox::OKOnly);
        return;
    }
    fm_Afficher_Sans_Groupe();
}

void frmFtCadre::fm_Maj_Presentation()
{
    // Dynamic presentation shows the body height, BottomBody minus TopBody, in the document's
    // units.
    if (g_Doc->RowBuild() != 0) {
        const int16_t u = g_Doc->Units();
        Lbl_RowBuild->setText(QStringLiteral("Dynamique, hauteur du corps = ")
                              + fa_App_Twips2String(float(g_Doc->BottomBody() - g_Doc->TopBody()), u)
                              + QStringLiteral(" ") + (u == 1 ? QStringLiteral("pouce") : QStringLiteral("cm")));
    } else {
        Lbl_RowBuild->setText(QStringLiteral("Statique"));
    }
}

void frmFtCadre::Btn_Build_Click()
{
    const int16_t avant = g_Doc->RowBuild();
    {
        // The document dialog is scoped so it is destroyed before the new presentation is read.
        frmFtDoc d;
        d.x_Onglet = QStringLiteral("ML");
        d.afficherModal();
    }
    // Only a switch from 0 to 1 runs SetMatrix1Row.
    if (g_Doc->RowBuild() == 1 && avant == 0)
        g_Doc->Cadres().SetMatrix1Row();
    fm_Maj_Presentation();
    // With a group linked, the row count box is locked or unlocked to match the new presentation.
    if (!x_Groupe.isEmpty()) {
        if (g_Doc->RowBuild() != 0)
            fm_Desactiver_Nombre_Lignes();
        else
            fm_Activer_Nombre_Lignes();
    }
    fa_App_Raz_retour_dialogue();
}
