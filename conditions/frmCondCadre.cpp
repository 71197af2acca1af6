/*
 * Edits the two action sets of a frame's condition on top of the common editor.
 * fm_Construire_actions builds and wires each set's widgets, fm_Remplir_actions loads
 * g_Cond_Courante into them and ends with fm_Activer_actions, and fm_Ecrire_actions writes them
 * back when the common editor confirms. Enabling cascades through the click handlers: printing,
 * then outline, then style, with colour and position beside them. The chosen colours live in
 * x_BackColor and x_ForeColor, apart from the swatches, so a swatch may show the window colour
 * while the value is kept. A row frame (x_RowNum non-zero) is forced to print with its outline and
 * never offers a style or an outline colour.
 */
#include "conditions/frmCondCadre.h"

#include "document/ClaCadre.h"
#include "document/ClaDoc.h"
#include "platform/CommonDialog.h"
#include "rules/ClaCond.h"
#include "services/ModApplication.h"
#include "services/ModComOutils1.h"
#include "services/global.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

frmCondCadre::frmCondCadre() : frmCondCommun(9420, 6555, true)
{
    setObjectName(QStringLiteral("frmCondCadre"));
    construireActions();
}

QString frmCondCadre::fm_Titre_fenetre() const
{
    // With no frame the title reads "Condition du cadre []".
    return QStringLiteral("Condition du cadre [") + (x_Cadre ? x_Cadre->Key() : QString()) + QStringLiteral("]");
}

ColConds* frmCondCadre::fm_Conds() const
{
    // The common editor reads these conditions for the first key to leave out of the
    // next-condition lists and for the loop check on OK; null skips both.
    return x_Cadre ? &x_Cadre->Conds : nullptr;
}

void frmCondCadre::done(int r)
{
    // The frame is forgotten on every close, confirmed or cancelled, so the title and fm_Conds
    // give the empty title and null until x_Cadre is set again.
    x_Cadre = nullptr;
    frmCondCommun::done(r);
}

void frmCondCadre::fm_Construire_actions(int i, QVBoxLayout* lay)
{
    // Widgets of set i are parented to its own tab page, built by the common constructor.
    QWidget* p = page[size_t(i)];
    const size_t k = size_t(i);
    auto* impression = new QHBoxLayout();
    choixImpression(i, impression, QStringLiteral("Ne pas imprimer ce cadre"), QStringLiteral("Imprimer ce cadre ET"),
                    Opt_NoPrint[k], Opt_Print[k]);
    impression->addStretch();
    lay->addLayout(impression);

    auto* g = new QGridLayout();
    g->setContentsMargins(20, 0, 0, 0);
    g->setVerticalSpacing(2);
    chk_ActOutLine[k] = new QCheckBox(QStringLiteral("Imprimer les contours"), p);
    g->addWidget(chk_ActOutLine[k], 0, 0);

    chk_ActStyle[k] = new QCheckBox(QStringLiteral("Changer style contour :"), p);
    Fra_Style[k] = new QGroupBox(p);
    auto* st = new QHBoxLayout(Fra_Style[k]);
    st->setContentsMargins(4, 0, 4, 0);
    auto* styles = new QButtonGroup(Fra_Style[k]);
    // The index of each button in the array and its id in the group are the style code that
    // fm_Remplir_actions selects and fm_Ecrire_actions writes.
    const char* noms[4] = {"Simple", "Epais", "Double", "Ombré"};
    for (int s = 0; s < 4; ++s) {
        opt_Style[k][size_t(s)] = new QRadioButton(QString::fromUtf8(noms[s]), Fra_Style[k]);
        styles->addButton(opt_Style[k][size_t(s)], s);
        st->addWidget(opt_Style[k][size_t(s)]);
    }
    g->addWidget(chk_ActStyle[k], 1, 0);
    g->addWidget(Fra_Style[k], 1, 1);

    chk_ActColor[k] = new QCheckBox(QStringLiteral("Changer les couleurs :"), p);
    Fra_Color[k] = new QGroupBox(p);
    auto* co = new QHBoxLayout(Fra_Color[k]);
    co->setContentsMargins(4, 0, 4, 0);
    co->addWidget(new QLabel(QStringLiteral("Fond"), Fra_Color[k]));
    // Swatches start in the window colour; fm_Remplir_actions paints the condition's colours
    // later.
    pic_BackColor[k] = pastille(Fra_Color[k]);
    btn_BackColor[k] = commondialog::chooserButton(Fra_Color[k], QStringLiteral("…"), 30);
    co->addWidget(pic_BackColor[k]);
    co->addWidget(btn_BackColor[k]);
    co->addSpacing(12);
    co->addWidget(new QLabel(QStringLiteral("Contour"), Fra_Color[k]));
    pic_OutLineColor[k] = pastille(Fra_Color[k]);
    btn_OutLineColor[k] = commondialog::chooserButton(Fra_Color[k], QStringLiteral("…"), 30);
    co->addWidget(pic_OutLineColor[k]);
    co->addWidget(btn_OutLineColor[k]);
    co->addStretch();
    g->addWidget(chk_ActColor[k], 2, 0);
    g->addWidget(Fra_Color[k], 2, 1);

    chk_ActPosition[k] = new QCheckBox(QStringLiteral("Changer la position :"), p);
    Fra_Position[k] = new QGroupBox(p);
    auto* po = new QHBoxLayout(Fra_Position[k]);
    po->setContentsMargins(4, 0, 4, 0);
    po->addWidget(new QLabel(QStringLiteral("X"), Fra_Position[k]));
    txt_PositionX[k] = new QLineEdit(Fra_Position[k]);
    txt_PositionX[k]->setFixedWidth(60);
    po->addWidget(txt_PositionX[k]);
    po->addSpacing(12);
    po->addWidget(new QLabel(QStringLiteral("Y"), Fra_Position[k]));
    txt_PositionY[k] = new QLineEdit(Fra_Position[k]);
    txt_PositionY[k]->setFixedWidth(60);
    po->addWidget(txt_PositionY[k]);
    po->addStretch();
    g->addWidget(chk_ActPosition[k], 3, 0);
    g->addWidget(Fra_Position[k], 3, 1);
    g->setColumnStretch(1, 1);
    lay->addLayout(g);

    // Each connection captures the set index, so both sets share the same handlers. Both print
    // choices rerun fm_Activer_actions, which derives every enabled state again.
    connect(Opt_NoPrint[k], &QRadioButton::clicked, this, [this, i] { fm_Activer_actions(i); });
    connect(Opt_Print[k], &QRadioButton::clicked, this, [this, i] { fm_Activer_actions(i); });
    connect(chk_ActOutLine[k], &QCheckBox::clicked, this, [this, i] { chk_ActOutLine_Click(i); });
    connect(chk_ActStyle[k], &QCheckBox::clicked, this, [this, i] { chk_ActStyle_Click(i); });
    connect(chk_ActColor[k], &QCheckBox::clicked, this, [this, i] { chk_ActColor_Click(i); });
    connect(chk_ActPosition[k], &QCheckBox::clicked, this, [this, i] { chk_ActPosition_Click(i); });
    connect(btn_BackColor[k], &QPushButton::clicked, this, [this, i] { btn_BackColor_Click(i); });
    connect(btn_OutLineColor[k], &QPushButton::clicked, this, [this, i] { btn_OutLineColor_Click(i); });
}

bool frmCondCadre::imprime(int i) const
{
    return Opt_Print[size_t(i)]->isChecked();
}

void frmCondCadre::fm_Activer_actions(int i)
{
    const size_t k = size_t(i);
    // Not printing disables all four action checkboxes and sets the next-condition list back to
    // its first entry, disabled. When printing, a row frame keeps the outline and style checkboxes
    // disabled.
    if (!imprime(i)) {
        for (QCheckBox* c : {chk_ActOutLine[k], chk_ActStyle[k], chk_ActColor[k], chk_ActPosition[k]})
            c->setEnabled(false);
        activerSuivante(i, false);
    } else {
        chk_ActOutLine[k]->setEnabled(!ligne());
        chk_ActStyle[k]->setEnabled(!ligne());
        chk_ActColor[k]->setEnabled(true);
        chk_ActPosition[k]->setEnabled(true);
        activerSuivante(i, true);
    }
    // The three handlers run in either case so the frames, buttons and swatches follow the new
    // state; chk_ActOutLine_Click also runs chk_ActStyle_Click.
    chk_ActOutLine_Click(i);
    chk_ActColor_Click(i);
    chk_ActPosition_Click(i);
}

void frmCondCadre::chk_ActOutLine_Click(int i)
{
    const size_t k = size_t(i);
    const bool contour = chk_ActOutLine[k]->isChecked();
    // The style checkbox is usable only when printing, for a non-row frame, with the outline
    // checked. Clearing the outline, or a row frame, also clears the style so no stale style
    // choice remains.
    chk_ActStyle[k]->setEnabled(imprime(i) && !ligne() && contour);
    if (!contour || ligne())
        chk_ActStyle[k]->setChecked(false);
    chk_ActStyle_Click(i);
}

void frmCondCadre::chk_ActStyle_Click(int i)
{
    const size_t k = size_t(i);
    // Checked states are read, not enabled states, because a disabled checkbox can still be
    // checked; hence printing is tested again.
    const bool on = imprime(i) && chk_ActOutLine[k]->isChecked() && chk_ActStyle[k]->isChecked();
    Fra_Style[k]->setEnabled(on);
    for (QRadioButton* o : opt_Style[k])
        o->setEnabled(on);
}

void frmCondCadre::chk_ActColor_Click(int i)
{
    const size_t k = size_t(i);
    const bool on = imprime(i) && chk_ActColor[k]->isChecked();
    Fra_Color[k]->setEnabled(on);
    btn_BackColor[k]->setEnabled(on);
    // The outline colour button is never enabled for a row frame.
    btn_OutLineColor[k]->setEnabled(on && !ligne());
    // A disabled button shows the window colour on its swatch, but x_BackColor and x_ForeColor
    // keep their values, and fm_Ecrire_actions writes them in every case.
    peindre(pic_BackColor[k], btn_BackColor[k]->isEnabled() ? x_BackColor[k] : couleurFond());
    peindre(pic_OutLineColor[k], btn_OutLineColor[k]->isEnabled() ? x_ForeColor[k] : couleurFond());
}

void frmCondCadre::chk_ActPosition_Click(int i)
{
    const size_t k = size_t(i);
    const bool on = imprime(i) && chk_ActPosition[k]->isChecked();
    Fra_Position[k]->setEnabled(on);
    txt_PositionX[k]->setEnabled(on);
    txt_PositionY[k]->setEnabled(on);
}

void frmCondCadre::btn_BackColor_Click(int i)
{
    const size_t k = size_t(i);
    // -1 from the chooser is taken as no choice: the stored colour and its swatch stay.
    const int32_t c = choisirCouleur(x_BackColor[k]);
    if (c == -1)
        return;
    x_BackColor[k] = c;
    peindre(pic_BackColor[k], c);
}

void frmCondCadre::btn_OutLineColor_Click(int i)
{
    const size_t k = size_t(i);
    const int32_t c = choisirCouleur(x_ForeColor[k]);
    if (c == -1)
        return;
    x_ForeColor[k] = c;
    peindre(pic_OutLineColor[k], c);
}

void frmCondCadre::fm_Remplir_actions(int i)
{
    const size_t k = size_t(i);
    // Dereferenced without a check: remplirControles returns before the actions are filled when
    // there is no current condition.
    const ClaCond& c = *g_Cond_Courante;
    // A row frame cannot be left unprinted: printing and outline are forced on and the style is
    // cleared.
    if (ligne()) {
        Opt_NoPrint[k]->setEnabled(false);
        Opt_Print[k]->setChecked(true);
        chk_ActOutLine[k]->setChecked(true);
        chk_ActStyle[k]->setChecked(false);
        // No style shown: none of the four is selected.
        for (QRadioButton* o : opt_Style[k]) {
            o->setAutoExclusive(false);
            o->setChecked(false);
        }
        // The buttons belong to the exclusive QButtonGroup made in fm_Construire_actions, which
        // refuses to uncheck its checked button, so exclusivity is lifted for the clearing and
        // restored afterwards.
        if (auto* g = opt_Style[k][0]->group()) {
            g->setExclusive(false);
            for (QRadioButton* o : opt_Style[k])
                o->setChecked(false);
            g->setExclusive(true);
        }
    } else {
        Opt_NoPrint[k]->setEnabled(true);
        if (c.ActHide(i))
            Opt_NoPrint[k]->setChecked(true);
        else
            Opt_Print[k]->setChecked(true);
        chk_ActOutLine[k]->setChecked(c.ActOutLine(i));
        chk_ActStyle[k]->setChecked(c.ActStyle(i));
        const int style = c.OutLineStyle(i);
        // A style code outside 0 to 3 leaves the radio selection as it was.
        if (style >= 0 && style <= 3)
            opt_Style[k][size_t(style)]->setChecked(true);
    }
    chk_ActColor[k]->setChecked(c.ActColor(i));
    x_BackColor[k] = c.BackColor(i);
    x_ForeColor[k] = c.ForeColor(i);
    peindre(pic_BackColor[k], x_BackColor[k]);
    peindre(pic_OutLineColor[k], x_ForeColor[k]);
    chk_ActPosition[k]->setChecked(c.ActPosition(i));
    // Positions are stored in twips and shown in the document's units, or in centimetres when
    // there is no document.
    const int16_t unite = g_Doc ? g_Doc->Units() : kUniteCm;
    txt_PositionX[k]->setText(fa_App_Twips2String(float(c.PositionX(i)), unite));
    txt_PositionY[k]->setText(fa_App_Twips2String(float(c.PositionY(i)), unite));
    // Selects the list entry whose data is the grid row holding NextKey; with no condition grid,
    // entry data 0, the no-next-condition entry.
    selectionnerSuivante(i, c.NextKey(i));
    // Runs last so the enabled states follow the values just loaded.
    fm_Activer_actions(i);
}

void frmCondCadre::fm_Ecrire_actions(int i, ClaCond& c)
{
    const size_t k = size_t(i);
    c.setActHide(i, Opt_NoPrint[k]->isChecked());
    // The style comes from the checked radio button; with none checked the stored style stays.
    for (int s = 0; s < 4; ++s)
        if (opt_Style[k][size_t(s)]->isChecked())
            c.setOutLineStyle(i, int16_t(s));
    c.setBackColor(i, x_BackColor[k]);
    c.setForeColor(i, x_ForeColor[k]);
    // A hidden frame carries no other action: all four flags are cleared and the position texts
    // are not read.
    if (c.ActHide(i)) {
        c.setActColor(i, false);
        c.setActOutLine(i, false);
        c.setActPosition(i, false);
        c.setActStyle(i, false);
        return;
    }
    c.setActColor(i, chk_ActColor[k]->isChecked());
    c.setActOutLine(i, chk_ActOutLine[k]->isChecked());
    c.setActPosition(i, chk_ActPosition[k]->isChecked());
    const int16_t unite = g_Doc ? g_Doc->Units() : kUniteCm;
    // A position beyond the 32-bit range of twips keeps the stored one.
    try {
        c.setPositionX(i, fa_App_String2Twips(txt_PositionX[k]->text(), unite));
    } catch (const std::exception&) {
    }
    try {
        c.setPositionY(i, fa_App_String2Twips(txt_PositionY[k]->text(), unite));
    } catch (const std::exception&) {
    }
    // The style action is kept only together with the outline action, as chk_ActOutLine_Click
    // enforces on screen.
    c.setActStyle(i, c.ActOutLine(i) && chk_ActStyle[k]->isChecked());
}
