/*
 * Edits the active document's properties on three tabs: the file and its catalogue, the paper
 * format with its orientation and registration margins, and how rows are laid out in the sheet
 * body. Form_Load copies g_Doc into the boxes, turning stored lengths into text in the document's
 * units. The widgets then keep each other in step: the paper row fills the size boxes, the body
 * top, bottom and height follow one another, and the orientation buttons redraw the preview.
 * Nothing reaches the document until Btn_OK_Click, which checks paper, then margins, then
 * catalogue. Each part is written as soon as it passes, and the first refusal stops the sequence.
 * The outcome is left in g_Retour_OK.
 */
#include "dialogs/frmFtDoc.h"

#include "document/ClaDoc.h"
#include "platform/AppError.h"
#include "rules/ClaCat.h"
#include "rules/ModCatalogue.h"
#include "shell/frmListeCat.h"
#include "services/ModApplication.h"
#include "services/ModComOutils1.h"
#include "services/global.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
QString formater01(double v)
{
    return fc_Formater_decimal(QString::number(v, 'f', 6));
}
// Passes a box's text through fc_Formater_decimal when the box loses focus. It is installed on the
// three body boxes, and each box is the filter's parent, so the filter is destroyed with its box.
class FiltreSortie : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::FocusOut) {
            // The static_cast depends on the filter being installed on QLineEdit objects only.
            auto* b = static_cast<QLineEdit*>(o);
            const QString t = fc_Formater_decimal(b->text());
            // Writes only when the text differs, so an unchanged box emits no textChanged and
            // corps does not run again.
            if (t != b->text())
                b->setText(t);
        }
        // Returning false lets the focus event continue on to the box.
        return false;
    }
};
} // namespace

frmFtDoc::frmFtDoc()
{
    construire();
    Form_Load();
}

void frmFtDoc::construire()
{
    auto* lay = new QVBoxLayout(this);
    Onglets = new QTabWidget(this);
    lay->addWidget(Onglets);
    int unite = 0;
    // Builds a label, a 60-pixel box and a unit label in three columns. The label's buddy is the
    // box, so the label's & letter moves focus into the box. Each call takes the next
    // lblMeasurement slot: 2 paper boxes, 4 margins and 3 body boxes fill exactly the 9 slots, so
    // adding a box needs a larger array.
    auto boite = [&](QGridLayout* gl, int row, int col, const QString& lib, QLineEdit*& box) {
        auto* etiquette = new QLabel(lib);
        gl->addWidget(etiquette, row, col);
        box = new QLineEdit();
        etiquette->setBuddy(box);
        box->setFixedWidth(60);
        gl->addWidget(box, row, col + 1);
        lblMeasurement[unite] = new QLabel(QStringLiteral("cm"));
        gl->addWidget(lblMeasurement[unite++], row, col + 2);
    };

    // 0 "Gé&néral"
    auto* ge = new QWidget();
    auto* gel = new QVBoxLayout(ge);
    auto* gf = new QGroupBox(QStringLiteral("Fichier"), ge);
    auto* gfl = new QVBoxLayout(gf);
    lbl_FilePath = new QLabel(gf);
    lbl_FilePath->setMinimumWidth(380);
    lbl_FilePath->setFrameShape(QFrame::Panel);
    lbl_FilePath->setFrameShadow(QFrame::Sunken);
    fd_Fond(lbl_FilePath, fd_Cyan_clair);
    gfl->addWidget(lbl_FilePath);
    auto* gc = new QGroupBox(QStringLiteral("Catalogue "), ge);
    auto* gcl = new QVBoxLayout(gc);
    Lbl_CatName = new QLabel(gc);
    Lbl_CatName->setFrameShape(QFrame::Panel);
    Lbl_CatName->setFrameShadow(QFrame::Sunken);
    btn_Cat = new QPushButton(QStringLiteral("Associer à un catalogue"), gc);
    btn_Cat->setAutoDefault(false);
    gcl->addWidget(Lbl_CatName);
    gcl->addWidget(btn_Cat, 0, Qt::AlignRight);
    gel->addWidget(gf);
    gel->addWidget(gc);
    gel->addStretch();
    // N: G is the margin box "Gauche"'s (letters of the tabs, of the page
    // shown and of the buttons are never shared).
    Onglets->addTab(ge, QStringLiteral("Gé&néral"));

    // 1 "&Format papier"
    auto* fp = new QWidget();
    auto* fpl = new QGridLayout(fp);
    auto* gp = new QGroupBox(QStringLiteral("&Papier"), fp);
    auto* gpl = new QGridLayout(gp);
    cbo_PaperSize = new QComboBox(gp);
    gpl->addWidget(cbo_PaperSize, 0, 0, 1, 3);
    boite(gpl, 1, 0, QStringLiteral("&Largeur:"), txt_PaperWidth);
    // U: H is the margin box "Haut"'s
    boite(gpl, 2, 0, QStringLiteral("Ha&uteur:"), txt_PaperHeight);
    auto* go = new QGroupBox(QStringLiteral("Orientation"), fp);
    auto* gol = new QHBoxLayout(go);
    auto* golv = new QVBoxLayout();
    opt_Portrait = new QRadioButton(QStringLiteral("Portrait"), go);
    opt_Paysage = new QRadioButton(QStringLiteral("Paysage"), go);
    golv->addWidget(opt_Portrait);
    golv->addWidget(opt_Paysage);
    gol->addLayout(golv);
    // This fixed 56 by 56 frame holds the rectangle that fm_Maj_Apercu_Orientation sizes and
    // centres; the 56 used there must match this size.
    auto* cadreApercu = new QWidget(go);
    cadreApercu->setFixedSize(56, 56);
    shape_Orientation = new QFrame(cadreApercu);
    shape_Orientation->setFrameShape(QFrame::Box);
    fd_Fond(shape_Orientation, 0xFFFFFF);
    gol->addWidget(cadreApercu);
    auto* gm = new QGroupBox(QStringLiteral("Marges de repérage"), fp);
    auto* gml = new QGridLayout(gm);
    boite(gml, 0, 0, QStringLiteral("&Gauche"), txt_LeftMargin);
    boite(gml, 0, 3, QStringLiteral("&Haut"), txt_TopMargin);
    boite(gml, 1, 0, QStringLiteral("&Droite"), txt_RightMargin);
    boite(gml, 1, 3, QStringLiteral("&Bas"), txt_BottomMargin);
    fpl->addWidget(gp, 0, 0);
    fpl->addWidget(go, 0, 1);
    fpl->addWidget(gm, 1, 0, 1, 2);
    Onglets->addTab(fp, QStringLiteral("&Format papier"));

    // 2 "&Multi-Lignes"
    auto* ml = new QWidget();
    auto* mll = new QVBoxLayout(ml);
    auto* gpr = new QGroupBox(QStringLiteral("Présentation des lignes"), ml);
    auto* gprl = new QVBoxLayout(gpr);
    opt_Statique = new QRadioButton(QStringLiteral("Statique (Nombre fixe de lignes par page)"), gpr);
    opt_Dynamique = new QRadioButton(QStringLiteral("Dynamique (Les lignes sont créées au fur et à mesure dans le corps) "), gpr);
    gprl->addWidget(opt_Statique);
    gprl->addWidget(opt_Dynamique);
    auto* gco = new QGroupBox(QStringLiteral("Corps de la feuille (espace réservé aux lignes)"), ml);
    // Top and bottom on one line, placed as the margins of the paper tab;
    // the height on a line of its own, so its long label widens no column.
    auto* gcol = new QVBoxLayout(gco);
    gcol->addWidget(new QLabel(QStringLiteral("Positions à partir du haut du document :")));
    auto* positions = new QGridLayout();
    boite(positions, 0, 0, QStringLiteral("&Haut"), txt_TopBody);
    boite(positions, 0, 3, QStringLiteral("&Bas"), txt_BottomBody);
    gcol->addLayout(positions);
    auto* hauteur = new QGridLayout();
    boite(hauteur, 0, 0, QStringLiteral("Hauteur du corps ....................................... :"), txt_HeightBody);
    hauteur->setColumnStretch(3, 1);
    gcol->addLayout(hauteur);
    mll->addWidget(gpr);
    mll->addWidget(gco);
    mll->addStretch();
    Onglets->addTab(ml, QStringLiteral("&Multi-Lignes"));

    auto* bas = new QHBoxLayout();
    bas->addStretch();
    ajouterBoutons(bas, Btn_OK, QStringLiteral("Ok"), btn_Annuler, QStringLiteral("Annuler"));
    lay->addLayout(bas);
    // No close box: only "Ok" and "Annuler" close the dialog.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    connect(Btn_OK, &QPushButton::clicked, this, &frmFtDoc::Btn_OK_Click);
    connect(btn_Annuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(btn_Cat, &QPushButton::clicked, this, &frmFtDoc::btn_Cat_Click);
    // activated fires only when the user picks a row, not on setCurrentIndex, which is why
    // Form_Load calls fm_Afficher_Format_Papier itself.
    connect(cbo_PaperSize, qOverload<int>(&QComboBox::activated), this, [this] { fm_Afficher_Format_Papier(); });
    // One connection covers both buttons: checking Paysage unchecks Portrait in the same group,
    // and that unchecking emits toggled.
    connect(opt_Portrait, &QRadioButton::toggled, this, [this] { fm_Maj_Apercu_Orientation(); });
    // The same holds for Dynamique: checking it unchecks opt_Statique, which emits toggled.
    connect(opt_Statique, &QRadioButton::toggled, this, [this] { fm_Maj_Corps(); });
    for (QLineEdit* b : {txt_TopBody, txt_BottomBody, txt_HeightBody}) {
        // Every edit of a body box runs corps, which recomputes the dependent box.
        connect(b, &QLineEdit::textChanged, this, [this, b] { corps(b); });
        b->installEventFilter(new FiltreSortie(b));
    }
    focusSurChangementOnglet(Onglets, Btn_OK);
}

void frmFtDoc::fm_Init_Formats_Papier()
{
    // Holds seven rows; the last one, "Perso", is the custom size, and its index 6 is tested in
    // Form_Load, fm_Afficher_Format_Papier and fm_Valider_Papier. When a row has a nonzero width
    // in the document's unit, those figures are shown. Otherwise the display falls back to
    // converting the twips columns. Perso is all zeros, so its size comes only from the boxes.
    x_Formats = {{
        {QStringLiteral("A3"), QStringLiteral("A3"), 29.7f, 42.0f, 0, 0, 16837, 23812},
        {QStringLiteral("A4"), QStringLiteral("A4"), 21.0f, 29.7f, 0, 0, 11906, 16837},
        {QStringLiteral("A5"), QStringLiteral("A5"), 0, 0, 0, 0, 8418, 11906},
        {QStringLiteral("B5"), QStringLiteral("B5"), 0, 0, 0, 0, 9978, 14174},
        {QStringLiteral("Letter"), QStringLiteral("US Letter"), 0, 0, 0, 0, 12240, 15840},
        {QStringLiteral("Legal"), QStringLiteral("US Legal"), 0, 0, 0, 0, 12240, 20160},
        {QStringLiteral("Perso"), QStringLiteral("Personnalisé"), 0, 0, 0, 0, 0, 0},
    }};
    // Clearing first keeps exactly one combo entry per row if this function runs again.
    cbo_PaperSize->clear();
    for (const FormatPapier& f : x_Formats)
        cbo_PaperSize->addItem(f.Libelle);
}

void frmFtDoc::Form_Load()
{
    // When g_Doc is null, the title shows the template wording with an empty name, and the boxes
    // stay empty.
    ClaDoc* doc = g_Doc;
    setWindowTitle((doc && doc->Edition() != 0 ? QStringLiteral("Propriétés du document [")
                                               : QStringLiteral("Propriétés du modèle de document ["))
                   + (doc ? doc->FileName : QString()) + QStringLiteral("]"));
    m_Garde = false;
    g_Retour_OK = 0;
    if (!doc) {
        finaliserFenetre();
        return;
    }
    // A FilePath of "+" is shown as an unsaved file.
    lbl_FilePath->setText(doc->FilePath == QLatin1String("+") ? QStringLiteral("Fichier non sauvegardé") : doc->FilePath);
    // An edition shows its catalogue read-only; a template can change its catalogue or drop it.
    if (doc->Edition() != 0)
        fm_Afficher_Catalogue_Edition(doc->Catalogue());
    else if (!doc->Catalogue().isEmpty())
        fm_Afficher_Catalogue(doc->Catalogue());
    else
        fm_Afficher_Sans_Catalogue();
    const int16_t u = doc->Units();
    // A Units value of 1 labels every unit "pouce"; any other value labels it "cm".
    for (QLabel* l : lblMeasurement)
        l->setText(u == 1 ? QStringLiteral("pouce") : QStringLiteral("cm"));
    txt_LeftMargin->setText(fa_App_Twips2String(float(doc->LeftMargin()), u));
    txt_TopMargin->setText(fa_App_Twips2String(float(doc->TopMargin()), u));
    txt_RightMargin->setText(fa_App_Twips2String(float(doc->RightMargin()), u));
    txt_BottomMargin->setText(fa_App_Twips2String(float(doc->BottomMargin()), u));
    txt_TopBody->setText(fa_App_Twips2String(float(doc->TopBody()), u));
    txt_BottomBody->setText(fa_App_Twips2String(float(doc->BottomBody()), u));
    fm_Init_Formats_Papier();
    txt_PaperWidth->setText(QStringLiteral("0"));
    txt_PaperHeight->setText(QStringLiteral("0"));
    // Defaults to the custom row when PageFormat matches none of the seven codes.
    int ligne = 6;
    for (int i = 0; i < 7; ++i)
        if (x_Formats[i].Code == doc->PageFormat()) {
            ligne = i;
            break;
        }
    cbo_PaperSize->setCurrentIndex(ligne);
    // For a table row, this writes the row's size into the now read-only boxes. For the custom
    // row, it only unlocks the boxes, and the document's own width and height are filled next.
    fm_Afficher_Format_Papier();
    if (ligne == 6) {
        txt_PaperWidth->setText(fa_App_Twips2String(float(doc->Width()), u));
        txt_PaperHeight->setText(fa_App_Twips2String(float(doc->Height()), u));
    }
    fm_Afficher_Format_Papier();
    if (doc->Orientation() == 0)
        opt_Portrait->setChecked(true);
    else
        opt_Paysage->setChecked(true);
    // Saved so that fm_Valider_Papier calls SetOrientation only when the user has changed the
    // choice.
    m_PortraitChargement = opt_Portrait->isChecked();
    // On a fresh dialog, checking Paysage leaves opt_Portrait unchecked and emits nothing from it,
    // so the preview is drawn here explicitly.
    fm_Maj_Apercu_Orientation();
    if (doc->RowBuild() == 0)
        opt_Statique->setChecked(true);
    else
        opt_Dynamique->setChecked(true);
    // For the same reason, called directly: checking Dynamique emits no toggled from opt_Statique.
    fm_Maj_Corps();
    finaliserFenetre();
}

void frmFtDoc::Form_Activate()
{
    // Any x_Onglet other than "ML" opens on the General tab. The paper and multi-line tabs are
    // shown only for a template (Edition() == 0), and both stay hidden when there is no g_Doc.
    if (x_Onglet != QLatin1String("ML")) {
        Onglets->setCurrentIndex(0);
        const bool modele = g_Doc && g_Doc->Edition() == 0;
        Onglets->setTabVisible(1, modele);
        Onglets->setTabVisible(2, modele);
    } else {
        // The multi-line tab is shown and made current before tabs 0 and 1 are hidden, so the tab
        // being hidden is never the current one.
        Onglets->setTabVisible(2, true);
        Onglets->setCurrentIndex(2);
        Onglets->setTabVisible(0, false);
        Onglets->setTabVisible(1, false);
    }
}

void frmFtDoc::fm_Afficher_Format_Papier()
{
    const int i = cbo_PaperSize->currentIndex();
    // For the custom row, the boxes are unlocked and their text is left as typed.
    if (i == 6) {
        fd_Activer_saisie(txt_PaperWidth, true);
        fd_Activer_saisie(txt_PaperHeight, true);
        return;
    }
    fd_Activer_saisie(txt_PaperWidth, false);
    fd_Activer_saisie(txt_PaperHeight, false);
    // The index is -1 only when the combo has no current row.
    if (i < 0)
        return;
    const FormatPapier& f = x_Formats[i];
    const int16_t u = g_Doc->Units();
    // A Units value of 0 reads the cm columns; any other value reads the inch columns. A zero
    // there falls back to converting the twips columns; that covers every inch column and every cm
    // column except A3 and A4.
    const float lw = u == 0 ? f.LargeurCm : f.LargeurPouce;
    const float lh = u == 0 ? f.HauteurCm : f.HauteurPouce;
    if (lw != 0) {
        txt_PaperWidth->setText(formater01(lw));
        txt_PaperHeight->setText(formater01(lh));
    } else {
        txt_PaperWidth->setText(fa_App_Twips2String(float(f.LargeurTwips), u));
        txt_PaperHeight->setText(fa_App_Twips2String(float(f.HauteurTwips), u));
    }
}

void frmFtDoc::fm_Maj_Apercu_Orientation()
{
    const bool p = opt_Portrait->isChecked();
    // Portrait gives 500/15 = 33 wide by 750/15 = 50 high, and landscape swaps the two. Centred in
    // the 56-pixel square, the portrait rectangle sits at (11, 3).
    const int w = (p ? 500 : 750) / 15, h = (p ? 750 : 500) / 15;
    shape_Orientation->setGeometry((56 - w) / 2, (56 - h) / 2, w, h);
}

void frmFtDoc::fm_Maj_Corps()
{
    const bool dyn = opt_Dynamique->isChecked();
    // A static layout zeroes top and bottom. Each setText passes through corps, so the height ends
    // at 0 - 0 = 0 as well; afterwards all three boxes are locked.
    if (!dyn) {
        txt_TopBody->setText(QStringLiteral("0"));
        txt_BottomBody->setText(QStringLiteral("0"));
    }
    for (QLineEdit* b : {txt_TopBody, txt_BottomBody, txt_HeightBody})
        fd_Activer_saisie(b, dyn);
}

void frmFtDoc::corps(QLineEdit* b)
{
    // The setText below emits textChanged, which calls corps again; m_Garde stops that second
    // pass.
    if (m_Garde)
        return;
    m_Garde = true;
    // When the height is edited, bottom = top + height; for example, top 2 and height 20 give
    // bottom 22. When top or bottom is edited, height = bottom - top.
    if (b == txt_HeightBody)
        txt_BottomBody->setText(formater01(fc_Val_decimal(txt_TopBody->text()) + fc_Val_decimal(txt_HeightBody->text())));
    else
        txt_HeightBody->setText(formater01(fc_Val_decimal(txt_BottomBody->text()) - fc_Val_decimal(txt_TopBody->text())));
    m_Garde = false;
}

void frmFtDoc::fm_Afficher_Catalogue(const QString& nom)
{
    // m_Catalogue holds the choice until fm_Valider_Catalogue compares it with the document's
    // catalogue.
    m_Catalogue = nom;
    Lbl_CatName->setText(nom);
    fd_Fond(Lbl_CatName, fd_Cyan_clair);
    btn_Cat->setText(QStringLiteral("Changer de catalogue"));
}

void frmFtDoc::fm_Afficher_Sans_Catalogue()
{
    m_Catalogue.clear();
    Lbl_CatName->setText(QStringLiteral("Modèle de document associé à aucun catalogue"));
    fd_Fond(Lbl_CatName, -1);
    btn_Cat->setText(QStringLiteral("Associer à un catalogue"));
}

void frmFtDoc::fm_Afficher_Catalogue_Edition(const QString& nom)
{
    m_Catalogue = nom;
    Lbl_CatName->setText(nom);
    fd_Fond(Lbl_CatName, fd_Cyan_clair);
    // An edition cannot change its catalogue in this dialog, so the button is hidden.
    btn_Cat->hide();
}

void frmFtDoc::btn_Cat_Click()
{
    // The list returns its key in g_Retour_Cle, and an empty key is read as no catalogue. Only
    // m_Catalogue changes here; the document is updated on OK.
    frmListeCat::Afficher(true, false);
    if (!g_Retour_Cle.isEmpty())
        fm_Afficher_Catalogue(g_Retour_Cle);
    else
        fm_Afficher_Sans_Catalogue();
}

bool frmFtDoc::fm_Valider_Papier()
{
    // Any exception raised in the try block is shown through fd_Saisie_non_valide and makes the
    // method return false, which keeps the dialog open.
    try {
        ClaDoc* doc = g_Doc;
        const int i = cbo_PaperSize->currentIndex();
        // A row outside 0 to 6, such as no selection, is refused with apperr::error(9).
        if (i < 0 || i > 6)
            throw apperr::error(9);
        int32_t w, h;
        if (i == 6) {
            w = fa_App_String2Twips(txt_PaperWidth->text(), doc->Units());
            h = fa_App_String2Twips(txt_PaperHeight->text(), doc->Units());
            // A custom size must convert to between 2000 and 32767 on each side, bounds included.
            if (w < 2000 || w > 32767)
                throw AppError(apperr::InvalidInput, QStringLiteral("Largeur papier hors limites"));
            if (h < 2000 || h > 32767)
                throw AppError(apperr::InvalidInput, QStringLiteral("Hauteur papier hors limites"));
        } else {
            w = x_Formats[i].LargeurTwips;
            h = x_Formats[i].HauteurTwips;
        }
        // Written immediately: fm_Valider_Marges, which runs next, reads Width and Height back
        // from the document.
        doc->setPageFormat(x_Formats[i].Code);
        doc->setWidth(w);
        doc->setHeight(h);
        // The virtual size is reset to the paper size just stored.
        doc->setVirtHeight(doc->Height());
        doc->setVirtWidth(doc->Width());
        if (opt_Portrait->isChecked() != m_PortraitChargement)
            doc->SetOrientation(opt_Portrait->isChecked() ? 0 : 1);
        return true;
    } catch (const std::exception& e) {
        fd_Saisie_non_valide(apperr::describe(e));
        return false;
    }
}

bool frmFtDoc::fm_Valider_Marges()
{
    try {
        ClaDoc* doc = g_Doc;
        const int16_t u = doc->Units();
        // Computed in 64 bits so that sums such as L + R and 2 * W cannot overflow.
        const int64_t W = doc->Width(), H = doc->Height();
        const int64_t L = fa_App_String2Twips(txt_LeftMargin->text(), u);
        const int64_t T = fa_App_String2Twips(txt_TopMargin->text(), u);
        const int64_t R = fa_App_String2Twips(txt_RightMargin->text(), u);
        const int64_t B = fa_App_String2Twips(txt_BottomMargin->text(), u);
        const int64_t TB = fa_App_String2Twips(txt_TopBody->text(), u);
        const int64_t BB = fa_App_String2Twips(txt_BottomBody->text(), u);
        int64_t bas, haut;
        // Sets the band the body must lie within. In portrait it runs from the top margin to H
        // minus the bottom margin; in landscape it is measured across the width, from the left
        // margin to W minus the right margin.
        if (opt_Portrait->isChecked()) {
            bas = T;
            haut = H - B;
        } else {
            bas = L;
            haut = W - R;
        }
        // Tests run in order, and only the first failure is reported. Each pair of margins must
        // lie inside the page, must not overlap, and must together stay under two thirds of that
        // side. For example, with W = 12000, L + R must be below 8000, so L = R = 4000 is refused.
        QString msg;
        if (L < 0 || L >= W)
            msg = QStringLiteral("Marge gauche hors limites");
        else if (R < 0 || R >= W)
            msg = QStringLiteral("Marge droite hors limites");
        else if (L >= W - R)
            msg = QStringLiteral("les marges droite et gauche se chevauchent");
        else if (L + R >= (2 * W) / 3)
            msg = QStringLiteral("les marges gauche et droite sont trop proches");
        else if (T < 0 || T >= H)
            msg = QStringLiteral("Marge haut hors limites");
        else if (B < 0 || B >= H)
            msg = QStringLiteral("Marge bas hors limites");
        else if (T >= H - B)
            msg = QStringLiteral("les marges haut et bas se chevauchent");
        else if (T + B >= (2 * H) / 3)
            msg = QStringLiteral("les marges haut et bas sont trop proches");
        else if (TB > 0 || BB > 0) {
            // Reached only when the body top or bottom is positive, so the zeros a static layout
            // writes skip these tests. The band's bounds are inclusive, and the bottom must be
            // strictly greater than the top.
            if (TB < bas || TB > haut)
                msg = QStringLiteral("Haut du corps hors marges");
            else if (BB < bas || BB > haut)
                msg = QStringLiteral("Bas du corps hors marges");
            else if (BB == TB)
                msg = QStringLiteral("Les positions du corps du modèle de document sont identiques");
            else if (BB < TB)
                msg = QStringLiteral("Les positions du corps du modèle de document sont inversées");
        }
        if (!msg.isEmpty())
            throw AppError(apperr::InvalidInput, msg);
        // Written only after every test has passed.
        doc->setLeftMargin(int32_t(L));
        doc->setTopMargin(int32_t(T));
        doc->setRightMargin(int32_t(R));
        doc->setBottomMargin(int32_t(B));
        doc->setTopBody(int32_t(TB));
        doc->setBottomBody(int32_t(BB));
        return true;
    } catch (const std::exception& e) {
        fd_Saisie_non_valide(apperr::describe(e));
        return false;
    }
}

bool frmFtDoc::fm_Valider_Catalogue()
{
    ClaDoc* doc = g_Doc;
    // When the choice is unchanged, nothing is written.
    if (m_Catalogue == doc->Catalogue())
        return true;
    // fd_Cat_Nouveau returns the owning pointer by reference, so assigning to cat replaces the
    // object it owns, and g_Cat is then pointed at the new object.
    std::unique_ptr<ClaCat>& cat = fd_Cat_Nouveau();
    if (!m_Catalogue.isEmpty()) {
        fa_Cat_Associer_catalogue(*doc, cat, m_Catalogue);
        g_Cat = cat.get();
        return true;
    }
    std::unique_ptr<ClaCat> vide;
    // Dropping the association: on failure, cat is left as it was and OK stops; on success, cat
    // takes whatever fa_Cat_Annuler_association left in vide.
    if (!fa_Cat_Annuler_association(*doc, vide))
        return false;
    cat = std::move(vide);
    g_Cat = cat.get();
    return true;
}

void frmFtDoc::Btn_OK_Click()
{
    // Paper is checked first, because margins are checked against the page size it writes; the
    // catalogue comes last. Each step shows its own message before returning false, and anything
    // earlier steps wrote stays in the document.
    if (!fm_Valider_Papier())
        return;
    if (!fm_Valider_Marges())
        return;
    if (!fm_Valider_Catalogue())
        return;
    // The row layout has no check: Statique stores 0 and Dynamique stores 1.
    g_Doc->setRowBuild(opt_Statique->isChecked() ? 0 : 1);
    g_Doc->NeedUpdate(true);
    // -1 in g_Retour_OK marks OK; Form_Load had cleared it to 0.
    g_Retour_OK = -1;
    accept();
}
