/*
 * Edits one copy (exemplaire) of a sheet: its name, how its copy count is given, the text, font
 * and fill used for the copy-title variable, and its print conditions. The constructor builds the
 * three tabs, then Form_Load fills them from g_Exemp_Courant and clones its conditions into
 * x_Exemp_Travail, which the conditions grid edits. Font changes live in the m_ fields until
 * Btn_OK_Click writes the fields back to g_Exemp_Courant and hands the edited conditions back
 * through the grid; reject releases the working copy instead. Radio and check box signals keep the
 * copy-count boxes and the swatches in step with the choices.
 */
#include "dialogs/frmExemp.h"

#include "conditions/frmCondExemp.h"
#include "dialogs/GrilleConditions.h"
#include "document/ClaDoc.h"
#include "document/ClaExemp.h"
#include "document/ClaPage.h"
#include "platform/AppError.h"
#include "platform/CommonDialog.h"
#include "rules/ColConds.h"
#include "services/ModApplication.h"
#include "services/ModFormat.h"
#include "services/global.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

frmExemp::frmExemp()
{
    // Widgets must exist before Form_Load, which fills them and connects the conditions grid.
    construire();
    Form_Load();
}

frmExemp::~frmExemp() = default;

void frmExemp::construire()
{
    auto* lay = new QVBoxLayout(this);
    Onglets = new QTabWidget(this);
    lay->addWidget(Onglets);

    auto* ge = new QWidget();
    auto* gel = new QVBoxLayout(ge);
    auto* nom = new QLabel(QStringLiteral("Nom de l'exemplaire dans ce document"), ge);
    gel->addWidget(nom);
    txt_Title = new QLineEdit(ge);
    nom->setBuddy(txt_Title);
    gel->addWidget(txt_Title);
    auto* gn = new QGroupBox(QStringLiteral("Nombre de copies de cette feuille"), ge);
    auto* gnl = new QGridLayout(gn);
    Opt_SelectCopy[0] = new QRadioButton(QStringLiteral("Nombre fixe de copies :"), gn);
    txt_nbCopy[0] = new QLineEdit(gn);
    Opt_SelectCopy[1] = new QRadioButton(QStringLiteral("Nombre de copies transmis par l'application appelante de Brivalin"), gn);
    txt_nbCopy[1] = new QLineEdit(gn);
    for (QLineEdit* b : txt_nbCopy)
        b->setFixedWidth(50);
    gnl->addWidget(Opt_SelectCopy[0], 0, 0);
    gnl->addWidget(txt_nbCopy[0], 0, 1);
    gnl->setColumnStretch(3, 1);
    gnl->addWidget(Opt_SelectCopy[1], 1, 0, 1, 4);
    auto* sous = new QHBoxLayout();
    sous->addSpacing(20);
    auto* soustraire = new QLabel(QStringLiteral("Soustraire "), gn);
    soustraire->setBuddy(txt_nbCopy[1]);
    sous->addWidget(soustraire);
    sous->addWidget(txt_nbCopy[1]);
    auto* expl = new QLabel(QStringLiteral("copies de cette valeur (A utiliser si l'application communique un nombre de copies tous exemplaires confondus)."), gn);
    expl->setWordWrap(true);
    sous->addWidget(expl, 1);
    gnl->addLayout(sous, 2, 0, 1, 4);
    gel->addWidget(gn);
    gel->addStretch();
    Onglets->addTab(ge, QStringLiteral("&Général"));

    auto* va = new QWidget();
    auto* val = new QVBoxLayout(va);
    auto* gm = new QGroupBox(QStringLiteral("Mise en forme de la variable \"Titre de l'exemplaire\""), va);
    auto* gml = new QGridLayout(gm);
    auto* texte = new QLabel(QStringLiteral("Texte à imprimer"), gm);
    gml->addWidget(texte, 0, 0);
    txt_Label = new QLineEdit(gm);
    texte->setBuddy(txt_Label);
    gml->addWidget(txt_Label, 0, 1, 1, 3);
    chk_ActFont = new QCheckBox(QStringLiteral("Changer la police :"), gm);
    lbl_Font = new QLabel(gm);
    lbl_Font->setFrameShape(QFrame::Panel);
    lbl_Font->setFrameShadow(QFrame::Sunken);
    lbl_Font->setMinimumWidth(260);
    fd_Fond(lbl_Font, fd_Cyan_clair);
    pic_ForeColor = new Pastille(gm);
    btn_FontMod = commondialog::chooserButton(gm, QStringLiteral("..."), 28);
    gml->addWidget(chk_ActFont, 1, 0);
    gml->addWidget(lbl_Font, 1, 1);
    gml->addWidget(pic_ForeColor, 1, 2);
    gml->addWidget(btn_FontMod, 1, 3);
    chk_ActColor = new QCheckBox(QStringLiteral("Changer la couleur de remplissage :"), gm);
    pic_BackColor = new Pastille(gm);
    btn_ColorMod = commondialog::chooserButton(gm, QStringLiteral("..."), 28);
    gml->addWidget(chk_ActColor, 2, 0, 1, 2);
    gml->addWidget(pic_BackColor, 2, 2);
    gml->addWidget(btn_ColorMod, 2, 3);
    val->addWidget(gm);
    val->addStretch();
    Onglets->addTab(va, QStringLiteral("&Variable [Exemplaire]"));

    Grille = new GrilleConditions(8730, 2625);
    Onglets->addTab(Grille, QStringLiteral("Edition &conditionnelle"));

    auto* bas = new QHBoxLayout();
    bas->addStretch();
    ajouterBoutons(bas, Btn_OK, QStringLiteral("OK"), btn_Annuler, QStringLiteral("Annuler"));
    lay->addLayout(bas);

    connect(Btn_OK, &QPushButton::clicked, this, &frmExemp::Btn_OK_Click);
    connect(btn_Annuler, &QPushButton::clicked, this, &QDialog::reject);
    // Only the button being turned on reacts, so one change of choice resets the boxes once; the
    // other button's toggled(false) is ignored.
    for (QRadioButton* r : Opt_SelectCopy)
        connect(r, &QRadioButton::toggled, this, [this](bool on) { if (on) fm_Maj_Nombre_Copies(); });
    connect(chk_ActFont, &QCheckBox::toggled, this, &frmExemp::chk_ActFont_Click);
    connect(chk_ActColor, &QCheckBox::toggled, this, &frmExemp::chk_ActColor_Click);
    connect(btn_FontMod, &QPushButton::clicked, this, &frmExemp::btn_FontMod_Click);
    connect(btn_ColorMod, &QPushButton::clicked, this, &frmExemp::btn_ColorMod_Click);
    focusSurChangementOnglet(Onglets, Btn_OK);
}

void frmExemp::Form_Load()
{
    ClaExemp* ex = g_Exemp_Courant;
    ClaPage* page = g_Page_Courante;
    // Uses the page title when there is one, else its number; with no current page the number
    // shown is 0.
    setWindowTitle(page && !page->Title().isEmpty()
                       ? QStringLiteral("Exemplaire de la feuille [") + page->Title() + QStringLiteral("]")
                       : QStringLiteral("Exemplaire de la feuille ") + QString::number(page ? page->PageNum() : 0));
    x_Onglet_1ere_activation = 0;
    fa_App_Raz_retour_dialogue();
    // x_Exemp_Travail exists from here on, whether or not a current copy is found.
    x_Exemp_Travail = std::make_unique<ClaExemp>();
    // With no current copy the fields stay empty and the grid is never connected.
    if (!ex) {
        finaliserFenetre();
        return;
    }
    txt_Title->setText(ex->Title());
    txt_Label->setText(ex->Label());
    // Checking the radio emits toggled, which already runs fm_Maj_Nombre_Copies; the explicit call
    // covers a button that was already checked, where no signal fires. That call writes the
    // default 1 or 0, so the stored count must be written after it, as the next line does.
    Opt_SelectCopy[ex->SelectCopy() ? 1 : 0]->setChecked(true);
    fm_Maj_Nombre_Copies();
    txt_nbCopy[ex->SelectCopy() ? 1 : 0]->setText(QString::number(ex->nbCopy()));
    // setChecked emits toggled only on a change, so the handlers are called directly to make the
    // label, swatch and chooser buttons match the stored state.
    chk_ActFont->setChecked(ex->ActFont());
    chk_ActFont_Click();
    chk_ActColor->setChecked(ex->ActColor());
    chk_ActColor_Click();
    // Conditions are edited on the clone; the copy keeps its own until Btn_OK_Click hands them
    // back through fm_Rendre.
    x_Exemp_Travail->CloneConds(ex);
    // The middle slot gets an empty function here, where frmFtCadre passes a lambda that sets
    // outline and colours on a ClaCond; the last lambda opens the condition editor on the working
    // conditions.
    Grille->fm_Brancher(&x_Exemp_Travail->Conds(), {}, [this] {
        frmCondExemp ed;
        ed.x_Conds = &x_Exemp_Travail->Conds();
        ed.Afficher(this);
    });
    // The conditions tab is usable only when the document names a catalogue.
    Grille->fm_Disponibilite(g_Doc && !g_Doc->Catalogue().isEmpty());
    finaliserFenetre();
    // Opens over the sheet dialog, offset.
    move(pos() + QPoint(300 / 15, 300 / 15));
}

void frmExemp::Form_Activate()
{
    // Only the first activation selects the tab named by x_Onglet_1ere_activation (0 after
    // Form_Load); -1 stops later activations from moving the user back.
    if (x_Onglet_1ere_activation >= 0) {
        Onglets->setCurrentIndex(x_Onglet_1ere_activation);
        x_Onglet_1ere_activation = -1;
    }
}

void frmExemp::fm_Maj_Nombre_Copies()
{
    // The checked mode gets its default (1 fixed copy, or 0 copies subtracted) and becomes
    // editable; the other box is emptied and locked, so a number typed before switching is lost.
    for (int i = 0; i < 2; ++i) {
        if (Opt_SelectCopy[i]->isChecked()) {
            txt_nbCopy[i]->setText(i == 0 ? QStringLiteral("1") : QStringLiteral("0"));
            fd_Activer_saisie(txt_nbCopy[i], true);
        } else {
            txt_nbCopy[i]->clear();
            fd_Activer_saisie(txt_nbCopy[i], false);
        }
    }
}

QString frmExemp::fm_Libelle_Police() const
{
    // Only a stored value of exactly 1 counts as set; btn_FontMod_Click stores only 0 or 1.
    return commondialog::fontLabel(m_FontName, m_FontSize, m_Bold == 1, m_Italic == 1, m_Under == 1, m_Strike == 1);
}

void frmExemp::chk_ActFont_Click()
{
    const bool on = chk_ActFont->isChecked();
    btn_FontMod->setEnabled(on);
    const ClaExemp* ex = g_Exemp_Courant;
    // Turning the option off shows the dialog colour and an empty label but leaves the m_ font
    // fields as they are.
    if (!on || !ex) {
        pic_ForeColor->setCouleur(fd_Couleur_dialogue());
        lbl_Font->clear();
        return;
    }
    // Turning it on reloads the font from the stored copy, so choices made with the font dialog
    // before the box was cleared are not kept.
    m_FontName = ex->FontName();
    m_FontSize = ex->FontSize();
    m_Bold = ex->FontBold();
    m_Italic = ex->FontItalic();
    m_Strike = ex->FontStrikeThru();
    m_Under = ex->FontUnderLine();
    pic_ForeColor->setCouleur(ex->ForeColor());
    lbl_Font->setText(fm_Libelle_Police());
}

void frmExemp::chk_ActColor_Click()
{
    const bool on = chk_ActColor->isChecked();
    btn_ColorMod->setEnabled(on);
    // As with the font, turning the option on shows the stored fill colour again, not one chosen
    // earlier in this session.
    pic_BackColor->setCouleur(on && g_Exemp_Courant ? g_Exemp_Courant->BackColor() : fd_Couleur_dialogue());
}

void frmExemp::btn_FontMod_Click()
{
    commondialog::FontChoice p;
    p.name = m_FontName;
    p.size = m_FontSize;
    // The font dialog starts from the font being edited and the current text colour swatch.
    p.bold = m_Bold != 0;
    p.italic = m_Italic != 0;
    p.strikeOut = m_Strike != 0;
    p.underline = m_Under != 0;
    // On cancel nothing changes.
    if (!commondialog::chooseFontWithColour(p, pic_ForeColor->couleur()))
        return;
    pic_ForeColor->setCouleur(p.color);
    m_FontName = p.name;
    // Sizes are rounded half to even to whole numbers: 10.5 gives 10, 11.5 gives 12.
    m_FontSize = int16_t(ModFormat::RoundHalfEven(p.size));
    m_Bold = p.bold ? 1 : 0;
    m_Italic = p.italic ? 1 : 0;
    m_Strike = p.strikeOut ? 1 : 0;
    m_Under = p.underline ? 1 : 0;
    lbl_Font->setText(fm_Libelle_Police());
}

void frmExemp::btn_ColorMod_Click()
{
    if (!chk_ActColor->isChecked())
        return;
    const int32_t choisi = commondialog::chooseColor(pic_BackColor->couleur());
    // -1 marks a cancelled colour dialog.
    if (choisi != -1)
        pic_BackColor->setCouleur(choisi);
}

void frmExemp::Btn_OK_Click()
{
    ClaExemp* ex = g_Exemp_Courant;
    try {
        // An empty name is replaced by a default, and an empty printed text falls back to that
        // name.
        if (txt_Title->text().isEmpty())
            txt_Title->setText(QStringLiteral("Exemplaire..."));
        ex->setTitle(txt_Title->text());
        ex->setLabel(txt_Label->text().isEmpty() ? ex->Title() : txt_Label->text());
        ex->setSelectCopy(Opt_SelectCopy[1]->isChecked());
        // Only the box of the chosen mode is read; the other was emptied by fm_Maj_Nombre_Copies.
        const QString texte = txt_nbCopy[ex->SelectCopy() ? 1 : 0]->text().trimmed();
        // Read as the user writes numbers, as the other whole-number boxes
        // do: under French settings "1.000" and "2.5" are no numbers.
        double v = 0;
        // Text that does not parse throws; name, label and mode set above are already written to
        // the copy, and the catch keeps the dialog open.
        if (!ModFormat::IsNumeric(texte, QLocale(), &v))
            throw apperr::error(13);
        int16_t n = ModFormat::CInt(v);
        ex->setNbCopy(n);
        // A fixed count below 1 becomes 1, so fixed "0" is stored as 1; in subtract mode 0 or a
        // negative value is kept.
        if (!ex->SelectCopy() && ex->nbCopy() < 1)
            ex->setNbCopy(1);
        // The model count is set equal to the count just stored.
        ex->setNbCopyModel(ex->nbCopy());
        ex->setActFont(chk_ActFont->isChecked());
        ex->setActColor(chk_ActColor->isChecked());
        // Fill and font are written only when their option is on; otherwise the copy keeps the
        // values it had.
        if (ex->ActColor())
            ex->setBackColor(pic_BackColor->couleur());
        if (ex->ActFont()) {
            ex->setFontBold(m_Bold);
            ex->setFontItalic(m_Italic);
            ex->setFontName(m_FontName);
            ex->setFontSize(m_FontSize);
            ex->setFontStrikeThru(m_Strike);
            ex->setFontUnderLine(m_Under);
            ex->setForeColor(pic_ForeColor->couleur());
        }
        Grille->fm_Rendre(*ex, ex->Conds(), x_Exemp_Travail);
        if (g_Doc)
            g_Doc->NeedUpdate(true);
        // Records acceptance in g_Retour_OK before closing.
        g_Retour_OK = -1;
        accept();
    } catch (const std::exception& e) {
        fd_Saisie_non_valide(apperr::describe(e));
    }
}

void frmExemp::reject()
{
    // Annuler is connected to the virtual QDialog::reject, so it, Escape and closing all come
    // here; the grid releases the working copy before the dialog closes.
    Grille->fm_Lacher(x_Exemp_Travail);
    QDialog::reject();
}
