// The printed text of the fields of an edition.

#include "edition/ModRemplissage.h"

#include "document/ClaChamp.h"
#include "document/ClaDoc.h"
#include "document/ClaExemp.h"
#include "edition/ModCodeBarre.h"
#include "edition/EditionLabelHooks.h"
#include "platform/richtext/TXTextControl.h"
#include "rules/ClaCond.h"
#include "rules/ColConds.h"
#include "services/ModJournal.h"
#include "services/global.h"

void fa_Imp_Remplir_champ(TXTextControl& p_TX, ClaChamp& p_Champ)
{
    const int16_t mode = p_Champ.DocParent() ? p_Champ.DocParent()->Edition() : 0;
    // The controls of a printed edition serve every series: a format a
    // condition gave the label for the previous series is undone first.
    if ((mode == 2 || mode == 3) && p_Champ.Conds.ActFormat())
        edition_labels::fa_Cad_Appliquer_format_champ(p_TX, p_Champ);

    QString texte = p_Champ.Variable() == QLatin1String("Libre") ? p_Champ.DefaultValue() : p_Champ.Value();
    p_Champ.setCondSelect(true);
    p_Champ.setCondExpr(QString());
    p_Champ.Conds.Evaluate();

    const bool image = p_Champ.DataType() == QLatin1String("I");
    p_Champ.Conds.Walk([&](ClaCond& c, int r) {
        if (!image) {
            if (c.ActHide(r))
                texte.clear();
            if (c.ActBefore(r))
                texte = c.TextBefore(r) + QStringLiteral(" ") + texte;
            if (c.ActAfter(r))
                texte += c.TextAfter(r);
            if (c.ActFont(r) || c.ActColor(r))
                edition_labels::fa_Cad_Appliquer_format_condition(p_TX, c);
        } else {
            if (c.ActHide(r))
                p_Champ.setCondSelect(false);
            if (c.ActAfter(r))
                p_Champ.setCondExpr(c.TextAfter(r));
        }
    });

    if (g_Journal) {
        if (p_Champ.Label() != p_Champ.Variable())
            fa_App_Tracer(QStringLiteral("    ") + p_Champ.Label() + QStringLiteral("(") + p_Champ.Variable()
                          + QStringLiteral(")=") + texte);
        else
            fa_App_Tracer(QStringLiteral("    ") + p_Champ.Label() + QStringLiteral("=") + texte);
    }
    if (texte.isEmpty())
        texte = QStringLiteral(" ");
    p_TX.setFieldText(texte);
    // A Code 128 symbol is read whole or not at all: it goes whole to the
    // next line when the rest of its line is too short, whatever signs its
    // font text holds ('-', '/', '.': places where lines break).
    p_TX.setFieldKeptWhole(fa_App_Codage_code128(p_Champ.Codage()));
    // A Data Matrix symbol is several lines of its font: they stand one under
    // the other wherever the field starts, after a text on its line too.
    p_TX.setFieldLinesAligned(p_Champ.Codage() == QLatin1String("codeDataMatrix"));
}

void fa_Imp_Remplir_champ_exemplaire(TXTextControl& p_TX, ClaChamp& p_Champ, const ClaExemp& p_Exemp)
{
    // Each step on its own: a failing one leaves the others to run.
    try {
        edition_labels::fa_Cad_Appliquer_format_champ(p_TX, p_Champ);
    } catch (const std::exception&) {
    }
    try {
        edition_labels::fa_Cad_Appliquer_format_exemplaire(p_TX, p_Exemp);
    } catch (const std::exception&) {
    }
    try {
        p_TX.setFieldText(p_Exemp.Label().isEmpty() ? QStringLiteral(" ") : p_Exemp.Label());
    } catch (const std::exception&) {
    }
}
