/*
 * Keeps a frame's text control and the frame's field collections in step. Field colours are
 * switched between the shared highlight colours and each field's stored ones. The fields and
 * expressions of a frame are checked against the field numbers the control still holds: fields
 * whose labels are gone are kept aside in a second frame, and brought back when their labels
 * return. Labels are inserted as protected fields, images whose files moved are relocated, and the
 * label formats are handed on to edition_labels.
 */
#include "editor/ModCadre.h"
#include "editor/ModPressePapiers.h"
#include "edition/EditionLabelHooks.h"

#include "document/ClaCadre.h"
#include "document/ClaChamp.h"
#include "document/ClaDoc.h"
#include "document/ColCadres.h"
#include "platform/AppError.h"
#include "platform/MsgBox.h"
#include "platform/richtext/ProgramEditingGuard.h"
#include "platform/richtext/UserStepGuard.h"
#include "platform/richtext/TXTextControl.h"
#include "rules/ClaExpr.h"
#include "services/ModComOutils1.h"
#include "services/global.h"

#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <cmath>

void fa_Cad_Appliquer_couleurs_champ(TXTextControl& tx, int32_t fond, int32_t texte)
{
    // FieldStart is 1-based: a field with start 5 and end 9 gives selection start 4 and length 5,
    // exactly its characters; a start of 0 means no current field.
    const int start = tx.FieldStart();
    const int end = tx.FieldEnd();
    if (start <= 0 || end < start)
        return;
    tx.setSelStart(start - 1);
    tx.setSelLength(end - start + 1);
    tx.setTextBkColor(fond);
    tx.setForeColor(texte);
    // Collapsing the selection leaves the caret at the field's start, so the next typing does not
    // replace the field.
    tx.setSelLength(0);
}

void fa_Cad_Basculer_couleur_champs_cadre(TXTextControl& tx, ClaCadre& cadre, bool p_Colorer)
{
    // Without fields, colouring only puts the caret at the start of the text:
    // a control that has not made its document yet has it there already.
    if (cadre.Champs.Count() == 0 && !tx.hasDocument()) {
        // Field 0 deselects any field.
        tx.setFieldCurrent(0);
        tx.update();
        return;
    }
    int n = 0;
    // Program editing ends on every path; after an error the caret and the
    // colours stay where the error left them.
    ProgramEditingGuard edition(tx);
    try {
        tx.setFieldCurrent(0);
        tx.setSelStart(0);
        tx.setSelLength(0);
        // The colours at the text start are read before any field is recoloured, so the caret can
        // be given them again afterwards.
        const int fondCaret = tx.TextBkColor();
        const int texteCaret = tx.ForeColor();
        for (n = 1; n <= cadre.Champs.Count(); ++n) {
            ClaChamp* champ = cadre.Champs.Item(n);
            tx.setFieldCurrent(champ->TxFieldIndex());
            // A field number the control does not hold leaves FieldCurrent on another value; that
            // field is skipped rather than recolouring the wrong span.
            if (tx.FieldCurrent() != champ->TxFieldIndex())
                continue;
            if (p_Colorer)
                fa_Cad_Appliquer_couleurs_champ(tx, g_Couleur_fond_champ, g_Couleur_texte_champ);
            else
                fa_Cad_Appliquer_couleurs_champ(tx, champ->TextBkColorValue(), champ->ForeColorValue());
        }
        tx.setFieldCurrent(0);
        tx.setSelStart(0);
        tx.setSelLength(0);
        // Only non-negative colours are written back.
        if (fondCaret >= 0)
            tx.setTextBkColor(fondCaret);
        if (texteCaret >= 0)
            tx.setForeColor(texteCaret);
        edition.fin();
        tx.update();
    } catch (const std::exception&) {
        edition.fin();
        // n is the 1-based field position reached when the error was thrown, 0 if it came before
        // the loop.
        msgbox::show(QStringLiteral("Erreur colorisation cadre ") + cadre.Key() + QStringLiteral(" champ ")
                         + QStringLiteral(" ") + QString::number(n),
                     msgbox::OKOnly, QStringLiteral("Fonction : fa_Cad_Basculer_couleur_champs_cadre"));
    }
}

void fa_Cad_Synchroniser_champs_cadre(TXTextControl& tx, ClaCadre& cadre)
{
    // Between InitDrain and Drain, only fields and expressions whose numbers the control still
    // walks get setExist(true).
    cadre.Champs.InitDrain();
    cadre.Exprs.InitDrain();
    // FieldNext(0) gives the first field number, and 0 ends the walk.
    int number = tx.FieldNext(0);
    while (number != 0) {
        if (ClaChamp* champ = cadre.Champs.GetItemByFieldIndex(int16_t(number))) {
            champ->setExist(true);
            if (champ->WithExpr()) {
                if (ClaExpr* expr = cadre.Exprs.GetItemByFieldIndex(int16_t(number)))
                    expr->setExist(true);
            }
        }
        number = tx.FieldNext(number);
    }
    // Fields left unmarked are freed through the clipboard module before both collections drain.
    for (ClaChamp* champ : cadre.Champs.NewEnum())
        if (!champ->Exist())
            fa_PP_Liberer_champ(champ);
    cadre.Champs.Drain();
    cadre.Exprs.Drain();
}

namespace {

// The field number of a field's key ("TxIdx 5"); 0 for another key.
int numeroChamp(const ClaChamp& champ)
{
    try {
        return champ.TxFieldIndex();
    } catch (const std::exception&) {
        return 0;
    }
}

// Takes a field (and its expression) out of the kept ones.
void oublierRetire(ClaCadre& retires, int n)
{
    const QString cle = ColChamps::FieldKey(int16_t(n));
    if (retires.Exprs.GetItemByFieldIndex(int16_t(n)))
        retires.Exprs.Remove(cle);
    if (retires.Champs.Item(cle))
        retires.Champs.Remove(cle);
}

} // namespace

bool fa_Cad_Accorder_champs_cadre(TXTextControl& tx, ClaCadre& cadre, ClaCadre& retires)
{
    // A frame with an unread block is left untouched and reports no change.
    if (!cadre.UnreadBlock().isEmpty())
        return false;
    const QList<int> presents = tx.fieldNumbers();
    bool change = false;
    // Labels back in the text: their fields come back.
    for (int n : presents) {
        if (cadre.Champs.GetItemByFieldIndex(int16_t(n)))
            continue;
        ClaChamp* garde = retires.Champs.GetItemByFieldIndex(int16_t(n));
        if (!garde)
            continue;
        // A field whose label reappeared is cloned back under its number, with its expression, and
        // dropped from the kept ones. Example: control holds {3, 5}, frame has 3 and 7, kept has
        // 5: 5 comes back, then 7 is kept aside.
        ClaChamp* revenu = cadre.Champs.Clone(int16_t(n), garde);
        if (revenu && garde->WithExpr()) {
            if (ClaExpr* expr = retires.Exprs.GetItemByFieldIndex(int16_t(n)))
                cadre.Exprs.Clone(revenu->Key(), expr);
        }
        oublierRetire(retires, n);
        change = true;
    }
    // Labels gone: their fields are kept aside, then leave the frame.
    bool partis = false;
    for (ClaChamp* champ : cadre.Champs.NewEnum()) {
        const int n = numeroChamp(*champ);
        // Fields brought back above are present and skip this loop.
        if (n != 0 && presents.contains(n))
            continue;
        partis = true;
        // A field without a field number counts as gone but is not kept aside.
        if (n == 0)
            continue;
        // Any older kept copy under the same number is removed first, so the kept frame holds the
        // latest state.
        oublierRetire(retires, n);
        ClaChamp* copie = retires.Champs.Clone(int16_t(n), champ);
        if (copie && champ->WithExpr()) {
            if (ClaExpr* expr = cadre.Exprs.GetItemByFieldIndex(int16_t(n)))
                retires.Exprs.Clone(copie->Key(), expr);
        }
    }
    if (partis) {
        // Synchronizing then removes the gone fields from the frame itself.
        fa_Cad_Synchroniser_champs_cadre(tx, cadre);
        change = true;
    }
    return change;
}

void fa_Cad_Relocaliser_images(TXTextControl& tx, ClaCadre*, const QString& p_path)
{
    int id = 0;
    for (;;) {
        try {
            id = tx.ObjectNext(id);
        } catch (const std::exception&) {
            // An error while walking the objects ends the relocation.
            return;
        }
        if (id == 0)
            return;
        try {
            tx.setObjectCurrent(id);
            const QString file = tx.ObjectFileName();
            // Only objects whose file is missing are touched.
            if (QFileInfo::exists(file))
                continue;
            // The candidate joins the part of p_path that fc_Extraire_chemin returns in mode 1
            // with the part of the old file path it returns in mode 2; it is applied only if that
            // file exists.
            const QString candidate = fc_Extraire_chemin(p_path, 1) + fc_Extraire_chemin(file, 2);
            if (QFileInfo::exists(candidate)) {
                tx.setObjectFileName(candidate);
                tx.update();
            }
        } catch (const std::exception&) {
        }
    }
}

void fa_Cad_Colorer_champ(TXTextControl& tx, const ClaChamp& champ, bool p_Colorer)
{
    if (p_Colorer)
        fa_Cad_Appliquer_couleurs_champ(tx, g_Couleur_fond_champ, g_Couleur_texte_champ);
    else
        fa_Cad_Appliquer_couleurs_champ(tx, champ.TextBkColorValue(), champ.ForeColorValue());
}

bool fa_Cad_Selection_chevauche_champ(int& s, int& e, int fs, int fe)
{
    // A selection start inside the field moves back to the field start; the end is then not
    // checked. Example: selection 7..12 on field 6..8 becomes 6..12.
    if (fs <= s && s <= fe) {
        s = fs;
        return true;
    }
    if (fs <= e && e <= fe) {
        e = fe;
        return true;
    }
    // Otherwise it overlaps only if it wraps the whole field: 4..10 over field 6..8 gives true
    // with no change.
    return s < fs && e > fe;
}

void fa_Cad_Inserer_champ(TXTextControl& tx, ClaDoc& doc, ClaChamp& champ, ClaExpr* expr,
                          const QString& p_Titre, bool p_Choisi, bool p_Colorer,
                          bool p_Libelle, bool p_RetourChariot)
{
    // The insertion (title, label, line break) is one step the user can
    // undo, after what the user typed before.
    UserStepGuard etape(tx, TXTextControl::UndoTyping);
    try {
        // The title and its " : " are typed before the field, so they stay even if the field is
        // refused below.
        if (p_Choisi && p_Libelle)
            tx.setSelText(p_Titre + QStringLiteral(" : "));
        else if (champ.DataType() == QLatin1String("I"))
            tx.setSelText(QStringLiteral(" "));
        const int fond = tx.TextBkColor();
        const int texte = tx.ForeColor();
        // The field keeps the colours in force before insertion, which are the ones uncolouring
        // restores.
        champ.setTextBkColor(int32_t(fond));
        champ.setForeColor(int32_t(texte));
        tx.setProgramEditing(true);
        tx.setInsertionMode(true);
        tx.setSelLength(0);
        auto remettre = [&] {
            if (fond >= 0)
                tx.setTextBkColor(fond);
            if (texte >= 0)
                tx.setForeColor(texte);
        };
        if (p_Colorer) {
            tx.setTextBkColor(g_Couleur_fond_champ);
            tx.setForeColor(g_Couleur_texte_champ);
        } else {
            remettre();
        }
        QString label = champ.Label();
        // Trailing spaces are dropped so the bracketed label has no blank before its closing
        // bracket.
        while (label.endsWith(QLatin1Char(' ')))
            label.chop(1);
        const QString etiquette = QStringLiteral("[") + label + QStringLiteral("]");
        if (const int table = tx.TableAtInputPos(); table != 0) {
            QFont f(tx.FontName());
            f.setBold(tx.FontBold());
            f.setItalic(tx.FontItalic());
            if (tx.FontSize() > 0)
                f.setPointSize(tx.FontSize());
            // Points at 1440 twips per inch: 20 twips per point.
            QFontMetricsF fm(f);
            // Pixels become twips through the font's dpi: 48 px at 96 dpi give 48 × 1440 / 96 =
            // 720 twips, half an inch.
            const double largeur = fm.horizontalAdvance(etiquette) * 20.0 * 72.0 / fm.fontDpi();
            const int r = tx.TableRowAtInputPos(), c = tx.TableColAtInputPos();
            // The room is the cell width minus its left and right inner distances, all in twips.
            const int place = tx.TableCellAttribute(table, r, c, TXTextControl::CellWidth)
                              - tx.TableCellAttribute(table, r, c, TXTextControl::CellLeftDistance)
                              - tx.TableCellAttribute(table, r, c, TXTextControl::CellRightDistance);
            if (std::lround(largeur) > place) {
                const QString crlf = QStringLiteral("\r\n");
                msgbox::show(QStringLiteral("Impossible d'insérer l'étiquette de champ : ") + etiquette
                                 + QStringLiteral(" dans la cellule spécifiée.") + crlf
                                 + QStringLiteral("Il n'y a pas assez de place.") + crlf + crlf
                                 + QStringLiteral("Pour insérer ce champ à cet endroit, il est nécessaire de renommer son étiquette avant (voir documentation Brivalin)."),
                             msgbox::OKOnly | msgbox::Exclamation);
                // A refused label leaves the colours and program editing as they were before the
                // field, and no field is inserted.
                remettre();
                tx.setProgramEditing(false);
                return;
            }
        }
        tx.FieldInsert(etiquette);
        // A FieldCurrent of 0 means the insert made no field; then nothing is added to the frame.
        const int n = tx.FieldCurrent();
        if (n > 0) {
            // The field is protected from edits inside it but can still be deleted whole.
            tx.setFieldType(17);
            tx.setFieldChangeable(false);
            tx.setFieldDeleteable(true);
            ClaCadre* cadre = doc.Cadres().Item(tx.Index());
            // The field is cloned into the frame whose index is the control's own, under the new
            // field number, and the expression follows it with the field's data type.
            ClaChamp* copie = cadre->Champs.Clone(int16_t(n), &champ);
            if (copie && champ.WithExpr() && expr) {
                expr->setDataType(champ.DataType());
                cadre->Exprs.Clone(copie->Key(), expr);
            }
        }
        remettre();
        tx.setFieldCurrent(0);
        tx.setSelLength(0);
        if (p_Choisi && p_RetourChariot)
            tx.setSelText(QStringLiteral("\r\n"));
        tx.setProgramEditing(false);
        // The document is marked as needing an update only once the insertion has gone through.
        doc.NeedUpdate(true);
    } catch (const std::exception& e) {
        tx.setProgramEditing(false);
        msgbox::showTrapped(QStringLiteral("fa_Cad_Inserer_champ"), e, msgbox::Information);
    }
}

// The label formats are written once, beside the edition's fill that uses
// them most.
void fa_Cad_Lire_police_champ(TXTextControl& tx, ClaChamp& champ)
{
    // Each of these four functions only passes its arguments to the function of the same name in
    // edition_labels.
    edition_labels::fa_Cad_Lire_police_champ(tx, champ);
}

void fa_Cad_Appliquer_format_champ(TXTextControl& tx, const ClaChamp& champ)
{
    edition_labels::fa_Cad_Appliquer_format_champ(tx, champ);
}

void fa_Cad_Appliquer_format_condition(TXTextControl& tx, const ClaCond& cond)
{
    edition_labels::fa_Cad_Appliquer_format_condition(tx, cond);
}

void fa_Cad_Appliquer_format_exemplaire(TXTextControl& tx, const ClaExemp& exemp)
{
    edition_labels::fa_Cad_Appliquer_format_exemplaire(tx, exemp);
}
