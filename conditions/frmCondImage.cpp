/*
 * Condition editor of an image field. For each set, construireActions() has fm_Construire_actions
 * build a "do not print" / "print" pair and a check box that replaces the image path, with a
 * read-only path box and a chooser button. fm_Remplir_actions loads these from g_Cond_Courante,
 * and fm_Ecrire_actions writes them back at OK. x_Chemin_image keeps each set's path while its
 * check box is cleared, so checking it again brings the path back. The path changes only through
 * the file chooser of Btn_Path_Click.
 */
#include "conditions/frmCondImage.h"

#include "document/ClaChamp.h"
#include "document/ClaDoc.h"
#include "platform/AppError.h"
#include "platform/CommonDialog.h"
#include "platform/MsgBox.h"
#include "platform/richtext/TXTextControl.h"
#include "rules/ClaCond.h"
#include "services/ModComOutils1.h"
#include "services/global.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// 9420 by 5910 twips, offset from the centre; the action controls are built only after the base
// has made both pages.
frmCondImage::frmCondImage() : frmCondCommun(9420, 5910, true)
{
    setObjectName(QStringLiteral("frmCondImage"));
    construireActions();
}

QString frmCondImage::fm_Titre_fenetre() const
{
    return QStringLiteral("Condition de l'image [") + (g_Champ_Courant ? g_Champ_Courant->Label() : QString())
        + QStringLiteral("]");
}

void frmCondImage::fm_Construire_actions(int i, QVBoxLayout* lay)
{
    QWidget* p = page[size_t(i)];
    const size_t k = size_t(i);
    choixImpression(i, lay, QStringLiteral("Ne pas imprimer cette image"), QStringLiteral("Imprimer cette image ET"),
                    Opt_NoPrint[k], Opt_Print[k]);
    auto* ligne = new QHBoxLayout();
    ligne->setContentsMargins(20, 0, 0, 0);
    chk_ActPath[k] = new QCheckBox(QStringLiteral("Changer le chemin de l'image :"), p);
    Txt_Path[k] = new QLineEdit(p);
    // Read-only, so the path can only come from the file chooser.
    Txt_Path[k]->setReadOnly(true);
    Txt_Path[k]->setFrame(false);
    Txt_Path[k]->setStyleSheet(QStringLiteral("QLineEdit { background: #80FFFF; }"));
    Btn_Path[k] = commondialog::chooserButton(p, QStringLiteral("…"), 34);
    Btn_Path[k]->setToolTip(QStringLiteral("Définir le chemin de l'image"));
    ligne->addWidget(chk_ActPath[k]);
    ligne->addWidget(Txt_Path[k], 1);
    ligne->addWidget(Btn_Path[k]);
    lay->addLayout(ligne);
    connect(Opt_NoPrint[k], &QRadioButton::clicked, this, [this, i] { fm_Activer_actions(i); });
    connect(Opt_Print[k], &QRadioButton::clicked, this, [this, i] { fm_Activer_actions(i); });
    connect(chk_ActPath[k], &QCheckBox::clicked, this, [this, i] { chk_ActPath_Click(i); });
    connect(Btn_Path[k], &QPushButton::clicked, this, [this, i] { Btn_Path_Click(i); });
}

// Not printing unchecks and empties the path box and greys the next-condition list; printing makes
// the list usable again. In both cases the path controls are refreshed at the end.
void frmCondImage::fm_Activer_actions(int i)
{
    const size_t k = size_t(i);
    if (Opt_NoPrint[k]->isChecked()) {
        chk_ActPath[k]->setChecked(false);
        chk_ActPath_Click(i);
        activerSuivante(i, false);
    } else {
        activerSuivante(i, true);
    }
    chk_ActPath_Click(i);
}

// The check box only shows or hides the kept path; x_Chemin_image is left untouched, so unchecking
// never loses the chosen path.
void frmCondImage::chk_ActPath_Click(int i)
{
    const size_t k = size_t(i);
    if (chk_ActPath[k]->isChecked()) {
        Txt_Path[k]->setText(x_Chemin_image[k]);
        Btn_Path[k]->setEnabled(true);
    } else {
        Txt_Path[k]->clear();
        Btn_Path[k]->setEnabled(false);
    }
}

void frmCondImage::Btn_Path_Click(int i)
{
    const size_t k = size_t(i);
    // The button does nothing while replacement is unchecked.
    if (!chk_ActPath[k]->isChecked())
        return;
    commondialog::Request r;
    r.kind = commondialog::Kind::Open;
    r.title = QStringLiteral("Définir le chemin de l'image");
    // The chooser opens in the document's folder with the active text control's image filters;
    // both are empty when there is no document or control.
    r.folder = g_Doc ? g_Doc->FilePath : QString();
    r.filter = g_TX_Actif ? g_TX_Actif->ImageFilters() : QString();
    r.filterIndex = 1;
    try {
        const commondialog::Reply reply = commondialog::ask(r);
        if (!reply.accepted)
            return;
        Txt_Path[k]->setText(reply.path);
        // An accepted path is kept in both the box and x_Chemin_image; a refused dialog changes
        // neither.
        x_Chemin_image[k] = reply.path;
    } catch (const std::exception& e) {
        // A cancel reported as an error is silent; any other error shows a message and leaves the
        // path as it was.
        if (apperr::numberOf(e) != apperr::DialogCancelled)
            msgbox::show(QStringLiteral("Impossible de définir le chemin ") + r.fileName + QStringLiteral("\r\nError ")
                             + apperr::describe(e),
                         msgbox::OKOnly);
    }
}

void frmCondImage::fm_Remplir_actions(int i)
{
    const size_t k = size_t(i);
    // Requires g_Cond_Courante to be set.
    const ClaCond& c = *g_Cond_Courante;
    selectionnerSuivante(i, c.NextKey(i));
    Opt_NoPrint[k]->setEnabled(true);
    if (c.ActHide(i))
        Opt_NoPrint[k]->setChecked(true);
    else
        Opt_Print[k]->setChecked(true);
    Txt_Path[k]->setText(c.TextAfter(i));
    x_Chemin_image[k] = c.TextAfter(i);
    // fm_Activer_actions runs before the check box is set from ActAfter, so the stored replacement
    // flag and its path are shown even when the set does not print the image.
    fm_Activer_actions(i);
    chk_ActPath[k]->setChecked(c.ActAfter(i));
    chk_ActPath_Click(i);
}

void frmCondImage::fm_Ecrire_actions(int i, ClaCond& c)
{
    const size_t k = size_t(i);
    c.setActHide(i, Opt_NoPrint[k]->isChecked());
    // The path written is the box's text, so an unchecked replacement writes an empty path.
    c.setTextAfter(i, Txt_Path[k]->text());
    c.setActAfter(i, chk_ActPath[k]->isChecked());
}
