/*
 * Two print helpers. One copies the font of the character just before the current field into the
 * field's six font values. The other writes a copy's label into the "Exemplaire" conditions and
 * fields of every frame on a sheet and on the sheets that follow it.
 */
#include "edition/Appuis_impression.h"

#include "document/ClaCadre.h"
#include "document/ClaChamp.h"
#include "document/ClaDoc.h"
#include "document/ClaExemp.h"
#include "document/ClaPage.h"
#include "document/ColCadres.h"
#include "document/ColExemps.h"
#include "document/ColPages.h"
#include "editor/frmDoc.h"
#include "platform/richtext/TXTextControl.h"

#include <QCoreApplication>

void fa_Cad_Lire_police_champ(TXTextControl& tx, ClaChamp& champ)
{
    // Only the one character before FieldStart is selected; the font getters below report that
    // character's font.
    tx.setSelStart(tx.FieldStart() - 1);
    tx.setSelLength(1);
    // Each on/off font value is stored as -1 for set and 0 for not set.
    champ.setFontBold(tx.FontBold() ? -1 : 0);
    champ.setFontItalic(tx.FontItalic() ? -1 : 0);
    champ.setFontName(tx.FontName());
    champ.setFontSize(int16_t(tx.FontSize()));
    champ.setFontStrikeThru(tx.FontStrikeThru() ? -1 : 0);
    champ.setFontUnderLine(tx.FontUnderLine() ? -1 : 0);
    tx.setSelLength(0);
}

// The copy's label reaches the conditions of the run's frames under the
// variable "Exemplaire" and is written into their copy-label fields.
void frmDoc::fa_Doc_Remplir_cadres_exemplaire(int16_t p_PageIdx, int16_t p_ExempIdx)
{
    if (!x_Doc)
        return;
    // last is the final sheet of the run that starts at p_PageIdx. Only frames whose sheet lies in
    // that range are filled.
    const int16_t last = x_Doc->Pages().GetLastPageFollowing(p_PageIdx);
    const QString label = x_Doc->Pages().Item(p_PageIdx)->Exemps().Item(p_ExempIdx)->Label();
    const int n = x_Doc->Cadres().Count();
    for (int i = 1; i <= n; ++i) {
        // Checked again on each pass because the processEvents call that ends the previous pass
        // runs pending events in between.
        if (!x_Doc)
            return;
        ClaCadre* F = x_Doc->Cadres().Item(i);
        if (F->PageIdx() < p_PageIdx || F->PageIdx() > last)
            continue;
        F->Conds.Fill(QStringLiteral("Exemplaire"), label);
        TXTextControl* tx = cadre(i);
        if (!tx)
            continue;
        // The ProgramEditing flag is saved and forced on for the writes, then restored, so a
        // caller that already had it set keeps it set.
        const bool editing = tx->ProgramEditing();
        tx->setProgramEditing(true);
        for (ClaChamp* champ : F->Champs.NewEnum()) {
            if (champ->Variable() != QLatin1String("Exemplaire"))
                continue;
            // A field that cannot be made current or written is skipped, and the remaining fields
            // of the frame are still filled.
            try {
                tx->setFieldCurrent(champ->TxFieldIndex());
                // An empty label is written as a single space.
                tx->setFieldText(label.isEmpty() ? QStringLiteral(" ") : label);
            } catch (...) {
            }
        }
        tx->setProgramEditing(editing);
        tx->update();
        // Pending events, such as the repaint asked for above, run after each frame.
        QCoreApplication::processEvents();
    }
}
