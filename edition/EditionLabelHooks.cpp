// Formats of field labels during an edition.

#include "edition/EditionLabelHooks.h"

#include "document/ClaChamp.h"
#include "document/ClaExemp.h"
#include "platform/richtext/TXTextControl.h"
#include "rules/ClaCond.h"

namespace edition_labels {

namespace {

void selectLabel(TXTextControl& tx)
{
    const int start = tx.FieldStart();
    const int end = tx.FieldEnd();
    // The selection starts one character before FieldStart and spans end - start + 1 characters.
    // With start 10 and end 15 it covers positions 9 to 14.
    tx.setSelStart(start - 1);
    tx.setSelLength(end - start + 1);
}

// A font never read (no name, size 0) is not written back.
void applyFont(TXTextControl& tx, int16_t bold, int16_t italic, const QString& name, int size,
               int16_t strike, int16_t underline)
{
    // Any non-zero value, such as the -1 stored by the font reader, counts as set.
    tx.setFontBold(bold != 0);
    tx.setFontItalic(italic != 0);
    if (!name.isEmpty())
        tx.setFontName(name);
    if (size > 0)
        tx.setFontSize(size);
    tx.setFontStrikeThru(strike != 0);
    tx.setFontUnderLine(underline != 0);
}

} // namespace

void fa_Cad_Lire_police_champ(TXTextControl& tx, ClaChamp& champ)
{
    // Unlike selectLabel, this selects only the one character before FieldStart, so only that
    // character's font is read.
    tx.setSelStart(tx.FieldStart() - 1);
    tx.setSelLength(1);
    champ.setFontBold(tx.FontBold() ? -1 : 0);
    champ.setFontItalic(tx.FontItalic() ? -1 : 0);
    champ.setFontName(tx.FontName());
    champ.setFontSize(int16_t(tx.FontSize()));
    champ.setFontStrikeThru(tx.FontStrikeThru() ? -1 : 0);
    champ.setFontUnderLine(tx.FontUnderLine() ? -1 : 0);
    tx.setSelLength(0);
}

void fa_Cad_Appliquer_format_champ(TXTextControl& tx, const ClaChamp& champ)
{
    selectLabel(tx);
    // Both colours and then the font apply to the whole label selected above.
    tx.setForeColor(champ.ForeColorValue());
    tx.setTextBkColor(champ.TextBkColorValue());
    applyFont(tx, champ.FontBold(), champ.FontItalic(), champ.FontName(), champ.FontSize(),
              champ.FontStrikeThru(), champ.FontUnderLine());
    tx.setSelLength(0);
}

void fa_Cad_Appliquer_format_condition(TXTextControl& tx, const ClaCond& cond)
{
    // r picks the format set of the condition to use; a negative r leaves the label and the
    // selection untouched.
    const int r = cond.Result();
    if (r < 0)
        return;
    selectLabel(tx);
    // Each part applies only when its flag is set for set r. The text colour goes with the font
    // flag, not the colour flag.
    if (cond.ActColor(r))
        tx.setTextBkColor(cond.BackColor(r));
    if (cond.ActFont(r)) {
        applyFont(tx, cond.FontBold(r), cond.FontItalic(r), cond.FontName(r), cond.FontSize(r),
                  cond.FontStrikeThru(r), cond.FontUnderLine(r));
        tx.setForeColor(cond.ForeColor(r));
    }
    tx.setSelLength(0);
}

void fa_Cad_Appliquer_format_exemplaire(TXTextControl& tx, const ClaExemp& exemp)
{
    // Returns before selecting anything when neither flag is set, so the control's selection is
    // not changed.
    if (!exemp.ActColor() && !exemp.ActFont())
        return;
    selectLabel(tx);
    if (exemp.ActColor())
        tx.setTextBkColor(exemp.BackColor());
    if (exemp.ActFont()) {
        applyFont(tx, exemp.FontBold(), exemp.FontItalic(), exemp.FontName(), exemp.FontSize(),
                  exemp.FontStrikeThru(), exemp.FontUnderLine());
        tx.setForeColor(exemp.ForeColor());
    }
    tx.setSelLength(0);
}

} // namespace edition_labels
