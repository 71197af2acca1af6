/*
 * Condition editor of a copy. For each set (1 for "&Alors ...", 0 for "&Sinon ..."), the
 * constructor's construireActions() has fm_Construire_actions build a pair of options, "do not
 * print" and "print and", plus a check box that adds extra copies and its quantity box.
 * fm_Remplir_actions loads these controls from g_Cond_Courante, and fm_Ecrire_actions writes them
 * into the condition at OK. fm_Activer_actions keeps the copies controls and the next-condition
 * list consistent with the print choice after every click.
 */
#include "conditions/frmCondExemp.h"

#include "document/ClaExemp.h"
#include "rules/ClaCond.h"
#include "services/ModComOutils1.h"
#include "services/ModFormat.h"
#include "services/global.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

// 9420 by 4965 twips, offset from the centre; the action controls can only be built here, once the
// base has made both pages.
frmCondExemp::frmCondExemp() : frmCondCommun(9420, 4965, true)
{
    setObjectName(QStringLiteral("frmCondExemp"));
    construireActions();
}

QString frmCondExemp::fm_Titre_fenetre() const
{
    return QStringLiteral("Condition de l'exemplaire [") + (g_Exemp_Courant ? g_Exemp_Courant->Title() : QString())
        + QStringLiteral("]");
}

void frmCondExemp::fm_Construire_actions(int i, QVBoxLayout* lay)
{
    // Index 1 is the "&Alors ..." page and 0 the "&Sinon ..." page; i is captured by value in each
    // lambda so every set drives its own controls.
    QWidget* p = page[size_t(i)];
    const size_t k = size_t(i);
    choixImpression(i, lay, QStringLiteral("Ne pas imprimer cet exemplaire"), QStringLiteral("Imprimer ET :"),
                    Opt_NoPrint[k], Opt_Print[k]);
    auto* ligne = new QHBoxLayout();
    ligne->setContentsMargins(20, 0, 0, 0);
    chk_ActQty[k] = new QCheckBox(QStringLiteral("Ajouter"), p);
    txt_Quantity[k] = new QLineEdit(p);
    txt_Quantity[k]->setFixedWidth(50);
    lbl_Copy[k] = new QLabel(QStringLiteral("copies supplémentaires pour cet exemplaire"), p);
    ligne->addWidget(chk_ActQty[k]);
    ligne->addWidget(txt_Quantity[k]);
    ligne->addWidget(lbl_Copy[k]);
    ligne->addStretch();
    lay->addLayout(ligne);
    connect(Opt_NoPrint[k], &QRadioButton::clicked, this, [this, i] { fm_Activer_actions(i); });
    connect(Opt_Print[k], &QRadioButton::clicked, this, [this, i] { fm_Activer_actions(i); });
    connect(chk_ActQty[k], &QCheckBox::clicked, this, [this, i] { chk_ActQty_Click(i); });
}

void frmCondExemp::fm_Activer_actions(int i)
{
    const size_t k = size_t(i);
    // g_Cond_Courante may be null here, so the stored values fall back to unchecked and an empty
    // next key.
    const ClaCond* c = g_Cond_Courante;
    // Not printing removes every follow-up: the extra copies are unchecked and greyed, and the
    // next-condition list is greyed back to its first entry.
    if (Opt_NoPrint[k]->isChecked()) {
        chk_ActQty[k]->setChecked(false);
        chk_ActQty[k]->setEnabled(false);
        activerSuivante(i, false);
        lbl_Copy[k]->setEnabled(false);
    } else {
        // Choosing "print" again restores the stored extra-copies flag and next condition instead
        // of keeping what was on screen.
        chk_ActQty[k]->setChecked(c && c->ActQty(i));
        chk_ActQty[k]->setEnabled(true);
        selectionnerSuivante(i, c ? c->NextKey(i) : QString());
        activerSuivante(i, true);
        lbl_Copy[k]->setEnabled(true);
    }
    // Always last, so the quantity box follows the check box just set: the stored quantity on
    // white when checked, else cleared and greyed.
    chk_ActQty_Click(i);
}

void frmCondExemp::chk_ActQty_Click(int i)
{
    const size_t k = size_t(i);
    // The quantity shown is always the stored one formatted by ModFormat::Str (0 when there is no
    // condition), not the text last typed.
    activerTexte(chk_ActQty[k], txt_Quantity[k],
                 ModFormat::Str(g_Cond_Courante ? g_Cond_Courante->Quantity(i) : 0.0));
}

void frmCondExemp::fm_Remplir_actions(int i)
{
    const size_t k = size_t(i);
    // Requires g_Cond_Courante to be set, since it is read without a test.
    if (g_Cond_Courante->ActHide(i))
        Opt_NoPrint[k]->setChecked(true);
    else
        Opt_Print[k]->setChecked(true);
    fm_Activer_actions(i);
}

void frmCondExemp::fm_Ecrire_actions(int i, ClaCond& c)
{
    const size_t k = size_t(i);
    c.setActHide(i, Opt_NoPrint[k]->isChecked());
    c.setActQty(i, chk_ActQty[k]->isChecked());
    // Quantity is floored, then clamped to 1..100: "2.7" gives 2, "0" or unreadable text gives 1
    // (a NaN also fails q >= 1), "250" gives 100.
    double q = std::floor(fc_Val_decimal(txt_Quantity[k]->text()));
    if (!(q >= 1))
        q = 1;
    if (q > 100)
        q = 100;
    c.setQuantity(i, q);
}
