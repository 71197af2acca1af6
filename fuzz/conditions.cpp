// libFuzzer target: conditions and calculated fields. The input is the
// frame records of a model file ("Cadre", "Champ", "Expr", "Cond" and "Act"
// records, as any bytes), then, after a line "[Valeurs]", the values a host
// gives, one "CODE=value" a line (Windows-1252). The target puts the records
// behind a header of one sheet announcing as many frames as the input has
// lines that start with "Cadre", reads the model, fills every frame with the
// values and evaluates it as an edition does without its window: the
// frame's condition chain, its calculated and concatenated fields through
// the evaluator, then each field's condition chain; the condition editor's
// check of the chains follows. Each value is also evaluated alone, as an
// expression.

#include "FuzzSupport.h"

#include "document/ClaCadre.h"
#include "document/ClaChamp.h"
#include "document/ClaDoc.h"
#include "document/ColCadres.h"
#include "document/ColChamps.h"
#include "edition/ModCodeBarre.h"
#include "platform/Cp1252.h"
#include "rules/ClaCond.h"
#include "rules/ClaExpr.h"
#include "rules/ClaScript.h"
#include "rules/ColConds.h"
#include "rules/ColExprs.h"
#include "services/ModComOutils1.h"

#include <exception>
#include <utility>

namespace {

const QByteArray kHeader = "[Document Brivalin]\r\n"
                           "\"Version\",9\r\n"
                           "\"Doc\",\"Essai\",\"\",0,\"100\",1,%CADRES%,\"0000\"\r\n"
                           "\"Format\",\"A4\",11906,16837,11906,16837,1,1,0,0,0,0,0,0,0,0\r\n"
                           "\"Page\",\"P\",\"\",0,0,0,1,0,\"000000\"\r\n";

// What a field's walk reads of each applied condition, so that the
// actions' texts are really taken.
qsizetype useActions(ClaCond& c, int r)
{
    return c.TextBefore(r).size() + c.TextAfter(r).size() + (c.ActHide(r) ? 1 : 0) + (c.ActColor(r) ? 1 : 0);
}

void evaluateFrame(ClaCadre& F, ClaScript& script)
{
    try {
        F.Evaluate();
    } catch (const std::exception&) {
    }
    for (const auto& owned : F.Exprs) {
        ClaExpr* expr = owned.get();
        try {
            ClaChamp* champ = F.Champs.Item(expr->Key());
            if (expr->DataType() == QLatin1String("C")) {
                expr->BuildFinalExpr();
                if (!champ)
                    continue;
                if (script.ExpressionEval(expr->FinalExpr()))
                    champ->FillNum(fc_Str_decimal(script.Result()));
                else
                    champ->setValue(QStringLiteral("***"));
            } else if (expr->DataType() == QLatin1String("T")) {
                expr->BuildFinalConcatExpr();
                if (!champ)
                    continue;
                QString v = fc_Formater_valeur(expr->FinalExpr(), champ->FormatStr());
                if (champ->Codage() == QLatin1String("code128auto"))
                    v = fa_App_Coder_code128auto(v);
                else if (champ->Codage() == QLatin1String("codeDataMatrix"))
                    v = fa_App_Coder_DataMatrix(v);
                else if (champ->Codage() == QLatin1String("code128B"))
                    v = fa_App_Coder_code128B(v);
                champ->setValue(v);
            }
        } catch (const std::exception&) {
        }
    }
    qsizetype used = 0;
    for (ClaChamp* champ : F.Champs.NewEnum()) {
        try {
            champ->Conds.Evaluate();
            champ->Conds.Walk([&](ClaCond& c, int r) { used += useActions(c, r); });
        } catch (const std::exception&) {
        }
        champ->Conds.RingControl();
    }
    F.Conds.RingControl();
    (void)used;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::start("conditions_fuzz");
    g_Journal = 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype cut = bytes.indexOf("[Valeurs]");
    const QByteArray records = cut < 0 ? bytes : bytes.left(cut);
    const QByteArray values = cut < 0 ? QByteArray() : bytes.mid(cut + 9);

    int cadres = 0;
    for (const QByteArray& line : records.split('\n')) {
        const QByteArray l = line.trimmed();
        if (l.startsWith("\"Cadre\"") || l.startsWith("Cadre"))
            ++cadres;
    }
    QByteArray file = kHeader;
    file.replace("%CADRES%", QByteArray::number(cadres));
    file += records;
    const QString path = fuzzsupport::writeInput(QStringLiteral("conditions.dbn"), reinterpret_cast<const uint8_t*>(file.constData()),
                                                 size_t(file.size()));
    if (path.isEmpty())
        return 0;

    ClaScript script;
    QList<std::pair<QString, QString>> filled;
    int lines = 0;
    for (const QByteArray& line : values.split('\n')) {
        if (++lines > 200)
            break;
        QByteArray l = line;
        if (l.endsWith('\r'))
            l.chop(1);
        const QString text = cp1252::decode(l);
        const qsizetype eq = text.indexOf(QLatin1Char('='));
        if (eq > 0)
            filled.append({text.left(eq), text.mid(eq + 1)});
        script.ExpressionEval(eq > 0 ? text.mid(eq + 1) : text);
        script.ResultText();
    }

    ClaDoc doc;
    doc.FilePath = path;
    doc.FileName = QStringLiteral("Essai");
    if (doc.Load() <= 0)
        return 0;
    const int n = doc.Cadres().Count();
    for (int i = 1; i <= n; ++i) {
        ClaCadre* F = doc.Cadres().Item(i);
        if (!F)
            continue;
        F->Clear();
        for (const auto& [code, value] : filled)
            F->Fill(code, value);
        evaluateFrame(*F, script);
    }
    return 0;
}
