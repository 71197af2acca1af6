/*
 * Edits the two action sets of a field's condition, working on the conditions that the field
 * property dialog puts in x_Conds. Each checkbox handler fills its text box, font label or swatch
 * from g_Cond_Courante when checked and blanks it otherwise, so checking again brings back the
 * stored values, not the edited ones. The working font of each set is kept in x_Police and the
 * chosen colours only in the swatches' "couleur" property; fm_Ecrire_actions reads both back.
 * fm_Chaque_activation is true, so the common editor returns to the first tab and the title on
 * every activation, including after the variable chooser closes.
 */
#include "conditions/frmCondChamp.h"

#include "document/ClaCadre.h"
#include "document/ClaChamp.h"
#include "platform/CommonDialog.h"
#include "rules/ClaCond.h"
#include "services/global.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

frmCondChamp::frmCondChamp() : frmCondCommun(9450, 6180, false)
{
    setObjectName(QStringLiteral("frmCondChamp"));
    construireActions();
}

QString frmCondChamp::fm_Titre_fenetre() const
{
    return QStringLiteral("Condition du champ [") + (g_Champ_Courant ? g_Champ_Courant->Label() : QString())
        + QStringLiteral("]");
}

bool frmCondChamp::fm_Groupe_choix(QString& groupe) const
{
    // The variable chooser is limited to the row group of the field's parent frame. The group is
    // always passed, empty when there is no field or no parent frame.
    groupe = g_Champ_Courant && g_Champ_Courant->CadreParent() ? g_Champ_Courant->CadreParent()->RowGroup() : QString();
    return true;
}

void frmCondChamp::fm_Construire_actions(int i, QVBoxLayout* lay)
{
    QWidget* p = page[size_t(i)];
    const size_t k = size_t(i);
    auto* g = new QGridLayout();
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(4);
    // Hiding has no handler: the other actions stay editable and are written as they are.
    chk_ActHide[k] = new QCheckBox(QStringLiteral("Ne pas imprimer la variable"), p);
    g->addWidget(chk_ActHide[k], 0, 0, 1, 3);
    chk_ActBefore[k] = new QCheckBox(QStringLiteral("Imprimer ce texte AVANT la variable :"), p);
    txt_TextBefore[k] = new QLineEdit(p);
    g->addWidget(chk_ActBefore[k], 1, 0);
    g->addWidget(txt_TextBefore[k], 1, 1, 1, 2);
    chk_ActAfter[k] = new QCheckBox(QStringLiteral("Imprimer ce texte APRES la variable :"), p);
    txt_TextAfter[k] = new QLineEdit(p);
    g->addWidget(chk_ActAfter[k], 2, 0);
    g->addWidget(txt_TextAfter[k], 2, 1, 1, 2);
    chk_ActFont[k] = new QCheckBox(QStringLiteral("Changer la police :"), p);
    lbl_Font[k] = new QLabel(p);
    lbl_Font[k]->setStyleSheet(QStringLiteral("QLabel { background: #80FFFF; padding: 1px 3px; }"));
    pic_ForeColor[k] = pastille(p);
    btn_FontMod[k] = commondialog::chooserButton(p, QStringLiteral("A…"), 34);
    btn_FontMod[k]->setToolTip(QStringLiteral("Choisir la police"));
    auto* police = new QHBoxLayout();
    police->addWidget(lbl_Font[k], 1);
    police->addWidget(pic_ForeColor[k]);
    police->addWidget(btn_FontMod[k]);
    g->addWidget(chk_ActFont[k], 3, 0);
    g->addLayout(police, 3, 1, 1, 2);
    chk_ActColor[k] = new QCheckBox(QStringLiteral("Changer la couleur de remplissage :"), p);
    pic_BackColor[k] = pastille(p);
    btn_ColorMod[k] = commondialog::chooserButton(p, QStringLiteral("…"), 34);
    btn_ColorMod[k]->setToolTip(QStringLiteral("Choisir la couleur"));
    auto* couleur = new QHBoxLayout();
    couleur->addWidget(pic_BackColor[k]);
    couleur->addWidget(btn_ColorMod[k]);
    couleur->addStretch();
    g->addWidget(chk_ActColor[k], 4, 0);
    g->addLayout(couleur, 4, 1, 1, 2);
    g->setColumnStretch(1, 1);
    lay->addLayout(g);

    connect(chk_ActBefore[k], &QCheckBox::clicked, this, [this, i] { chk_ActBefore_Click(i); });
    connect(chk_ActAfter[k], &QCheckBox::clicked, this, [this, i] { chk_ActAfter_Click(i); });
    connect(chk_ActFont[k], &QCheckBox::clicked, this, [this, i] { chk_ActFont_Click(i); });
    connect(chk_ActColor[k], &QCheckBox::clicked, this, [this, i] { chk_ActColor_Click(i); });
    connect(btn_FontMod[k], &QPushButton::clicked, this, [this, i] { btn_FontMod_Click(i); });
    connect(btn_ColorMod[k], &QPushButton::clicked, this, [this, i] { btn_ColorMod_Click(i); });
}

void frmCondChamp::chk_ActBefore_Click(int i)
{
    // Checking restores the stored text; unchecking clears the box. Because fm_Ecrire_actions
    // writes the box text in every case, an unchecked text is stored empty.
    activerTexte(chk_ActBefore[size_t(i)], txt_TextBefore[size_t(i)],
                g_Cond_Courante ? g_Cond_Courante->TextBefore(i) : QString());
}

void frmCondChamp::chk_ActAfter_Click(int i)
{
    activerTexte(chk_ActAfter[size_t(i)], txt_TextAfter[size_t(i)],
                g_Cond_Courante ? g_Cond_Courante->TextAfter(i) : QString());
}

void frmCondChamp::chk_ActFont_Click(int i)
{
    const size_t k = size_t(i);
    const bool on = chk_ActFont[k]->isChecked();
    btn_FontMod[k]->setEnabled(on);
    if (on && g_Cond_Courante) {
        const ClaCond& c = *g_Cond_Courante;
        // Each checking reloads the font from the condition, dropping any choice made earlier in
        // the dialog.
        x_Police[k].nom = c.FontName(i);
        x_Police[k].taille = int16_t(c.FontSize(i));
        x_Police[k].gras = c.FontBold(i) != 0;
        x_Police[k].italique = c.FontItalic(i) != 0;
        x_Police[k].barre = c.FontStrikeThru(i) != 0;
        x_Police[k].souligne = c.FontUnderLine(i) != 0;
        peindre(pic_ForeColor[k], c.ForeColor(i));
        lbl_Font[k]->setText(fm_Libelle_police(i));
    } else {
        // The window colour shown here is never stored: fm_Ecrire_actions reads this swatch only
        // when the font action is checked.
        peindre(pic_ForeColor[k], couleurFond());
        lbl_Font[k]->clear();
    }
}

void frmCondChamp::chk_ActColor_Click(int i)
{
    const size_t k = size_t(i);
    const bool on = chk_ActColor[k]->isChecked();
    btn_ColorMod[k]->setEnabled(on);
    // As with the font, the fill swatch shows the stored fill colour when checked and the window
    // colour, never written, when not.
    peindre(pic_BackColor[k], on && g_Cond_Courante ? g_Cond_Courante->BackColor(i) : couleurFond());
}

QString frmCondChamp::fm_Libelle_police(int i) const
{
    const Police& p = x_Police[size_t(i)];
    return commondialog::fontLabel(p.nom, p.taille, p.gras, p.italique, p.souligne, p.barre);
}

void frmCondChamp::btn_FontMod_Click(int i)
{
    const size_t k = size_t(i);
    // The button is enabled only while the box is checked; this guard holds the same rule.
    if (!chk_ActFont[k]->isChecked())
        return;
    try {
        commondialog::FontChoice d;
        d.name = x_Police[k].nom;
        d.size = x_Police[k].taille;
        d.bold = x_Police[k].gras;
        d.italic = x_Police[k].italique;
        d.underline = x_Police[k].souligne;
        d.strikeOut = x_Police[k].barre;
        // The dialog starts from the swatch colour; a false answer, cancelled, keeps the font and
        // colour unchanged.
        if (!commondialog::chooseFontWithColour(d, couleurDe(pic_ForeColor[k])))
            return;
        peindre(pic_ForeColor[k], d.color);
        x_Police[k].nom = d.name;
        // With the default rounding mode, 10.5 becomes 10 and 11.5 becomes 12.
        x_Police[k].taille = int16_t(std::nearbyint(d.size));   // a half to the even one
        x_Police[k].gras = d.bold;
        x_Police[k].italique = d.italic;
        x_Police[k].souligne = d.underline;
        x_Police[k].barre = d.strikeOut;
        lbl_Font[k]->setText(fm_Libelle_police(i));
    } catch (const std::exception&) {
        // A failing dialog changes nothing.
    }
}

void frmCondChamp::btn_ColorMod_Click(int i)
{
    const size_t k = size_t(i);
    if (!chk_ActColor[k]->isChecked())
        return;
    // Starts from the swatch colour; -1 is taken as no choice and leaves the swatch as it is.
    const int32_t c = choisirCouleur(couleurDe(pic_BackColor[k]));
    if (c != -1)
        peindre(pic_BackColor[k], c);
}

void frmCondChamp::fm_Remplir_actions(int i)
{
    const size_t k = size_t(i);
    // Dereferenced without a check: remplirControles returns before this when there is no current
    // condition.
    const ClaCond& c = *g_Cond_Courante;
    chk_ActHide[k]->setChecked(c.ActHide(i));
    chk_ActBefore[k]->setChecked(c.ActBefore(i));
    // Each checkbox is set before its handler runs, since the handlers read the checked state to
    // fill or blank their widgets.
    chk_ActBefore_Click(i);
    chk_ActAfter[k]->setChecked(c.ActAfter(i));
    chk_ActAfter_Click(i);
    chk_ActFont[k]->setChecked(c.ActFont(i));
    chk_ActFont_Click(i);
    chk_ActColor[k]->setChecked(c.ActColor(i));
    chk_ActColor_Click(i);
    selectionnerSuivante(i, c.NextKey(i));
}

void frmCondChamp::fm_Ecrire_actions(int i, ClaCond& c)
{
    const size_t k = size_t(i);
    c.setTextBefore(i, txt_TextBefore[k]->text());
    c.setTextAfter(i, txt_TextAfter[k]->text());
    c.setActHide(i, chk_ActHide[k]->isChecked());
    c.setActBefore(i, chk_ActBefore[k]->isChecked());
    c.setActAfter(i, chk_ActAfter[k]->isChecked());
    c.setActFont(i, chk_ActFont[k]->isChecked());
    c.setActColor(i, chk_ActColor[k]->isChecked());
    // Fill colour and font are written only with their action checked; otherwise the stored values
    // stay. The before and after texts are written in every case.
    if (c.ActColor(i))
        c.setBackColor(i, couleurDe(pic_BackColor[k]));
    if (c.ActFont(i)) {
        // True is stored as -1 and false as 0.
        c.setFontBold(i, x_Police[k].gras ? -1 : 0);
        c.setFontItalic(i, x_Police[k].italique ? -1 : 0);
        c.setFontName(i, x_Police[k].nom);
        c.setFontSize(i, x_Police[k].taille);
        c.setFontStrikeThru(i, x_Police[k].barre ? -1 : 0);
        c.setFontUnderLine(i, x_Police[k].souligne ? -1 : 0);
        c.setForeColor(i, couleurDe(pic_ForeColor[k]));
    }
}
