/*
 * Two editing operations on a document window, each pairing a frame control of the window with the
 * frame at the same 1-based position in the document's Cadres collection. fa_Doc_Supprimer_champ
 * removes the current field from the control, then from the frame's field and expression lists.
 * fa_Doc_Supprimer_cadres_lignes deletes the later rows of a row group and hides their controls.
 */
#include "rules/ModCatalogue_attente.h"

#include "document/ClaCadre.h"
#include "document/ClaChamp.h"
#include "document/ColCadres.h"
#include "editor/ModCadre.h"
#include "editor/frmDoc.h"
#include "platform/CommonDialog.h"
#include "platform/richtext/TXTextControl.h"
#include "services/ModComOutils1.h"
#include "services/global.h"

#include <QDir>
#include <QFileInfo>

#include <QAction>
#include <algorithm>

namespace {

// Index of the control in the window's frame controls, 0 when it is none.
int indexOf(const frmDoc& window, const TXTextControl& control)
{
    // Slot 0 is skipped, which leaves 0 free to mean that the control was not found.
    for (size_t i = 1; i < window.TX_Cadre.size(); ++i)
        if (window.TX_Cadre[i] == &control)
            return int(i);
    return 0;
}

} // namespace

void fa_Doc_Supprimer_champ(frmDoc& window, TXTextControl& control)
{
    const int idx = indexOf(window, control);
    // The control's index is also the frame's position in Cadres, so it must fall inside that
    // collection.
    if (!window.x_Doc || idx < 1 || idx > window.x_Doc->Cadres().Count())
        return;
    ClaCadre* cadre = window.x_Doc->Cadres().Item(idx);
    const int n = control.FieldCurrent();
    if (n <= 0)
        return;
    ClaChamp* champ = cadre->Champs.GetItemByFieldIndex(int16_t(n));
    // The editing flag is raised only around FieldDelete and is then put back to its earlier
    // value.
    const bool editing = control.ProgramEditing();
    control.setProgramEditing(true);
    // The label left behind as text takes the field's own colours back.
    if (champ && window.mnu_ColorChamps && window.mnu_ColorChamps->isChecked())
        fa_Cad_Appliquer_couleurs_champ(control, champ->TextBkColorValue(), champ->ForeColorValue());
    control.FieldDelete(true);
    control.setProgramEditing(editing);
    if (!champ)
        return;
    // The expression is removed by the field's key, and only when the field has one and one is
    // registered at this field index.
    if (champ->WithExpr() && cadre->Exprs.GetItemByFieldIndex(int16_t(n)))
        cadre->Exprs.Remove(champ->Key());
    cadre->Champs.DeleteByFieldIndex(int16_t(n));
}

void fa_Doc_Supprimer_cadres_lignes(frmDoc& window, const QString& p_RowGroup)
{
    if (!window.x_Doc)
        return;
    ColCadres& cadres = window.x_Doc->Cadres();
    for (int i = 1; i <= cadres.Count(); ++i) {
        ClaCadre* c = cadres.Item(i);
        // Row 1 of the group and frames of other groups stay.
        if (c->RowGroup() != p_RowGroup || c->RowNum() <= 1)
            continue;
        cadres.Delete(i);
        if (TXTextControl* tx = window.cadre(i))
            tx->setVisible(false);
    }
}
