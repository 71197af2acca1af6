/*
 * Works out whether a copy is printed and its count from the sheet's count and the copy's chain of
 * conditions. Evaluate sets a base count, has the conditions compute their results, then follows
 * the chain from FirstKey through NextKey, and each step may hide the copy or add to its count.
 */
#include "document/ClaExemp.h"

#include "platform/AppError.h"
#include "rules/ClaCond.h"
#include "rules/ColConds.h"
#include "services/ModComOutils1.h"

#include <cfenv>
#include <cmath>

namespace {
// Rounds to nearest with ties to even, so 2.5 gives 2 and 3.5 gives 4; a value that would round
// outside int16, or NaN, throws error 6.
int16_t to16(double v)
{
    if (!(v >= INT16_MIN - 0.5 && v < INT16_MAX + 0.5))
        throw apperr::error(6);
    return int16_t(std::lrint(v)); // halves to even (default rounding mode)
}
} // namespace

ClaExemp::ClaExemp()
    : m_Conds(std::make_unique<ColConds>())
{
    setOptionsText(QString());
    m_Conds->SetExempParent(this);
}

ClaExemp::~ClaExemp() = default;

void ClaExemp::Clone(ClaExemp* p_ExempSource)
{
    CloneConds(p_ExempSource);
}

void ClaExemp::CloneConds(ClaExemp* p_ExempSource)
{
    const ColConds& src = p_ExempSource->Conds();
    for (const auto& c : src)
        m_Conds->Clone(c.get(), c->Key());
    m_Conds->TakeFirstKey(src.FirstKey());
    m_Conds->setActFormat(src.ActFormat());
}

void ClaExemp::Fill(const QString& p_Code, const QString& vdata)
{
    m_Conds->Fill(p_Code, vdata);
}

void ClaExemp::Evaluate(int16_t p_nbCopy)
{
    m_IsSelect = true;
    // With SelectCopy the base is the sheet's count minus the model count (5 − 2 = 3), otherwise
    // the model count; either is then raised to at least 1.
    const int n = SelectCopy() ? int(p_nbCopy) - int(m_nbCopyModel) : int(m_nbCopyModel);
    if (n < INT16_MIN || n > INT16_MAX)
        throw apperr::error(6);
    m_nbCopy = int16_t(n > 1 ? n : 1);

    m_Conds->Evaluate();
    QString key = m_Conds->FirstKey();
    int steps = 0;
    // kMaxSteps ends the walk even when the keys of a chain loop back on themselves.
    while (!key.isEmpty() && steps < ColConds::kMaxSteps) {
        ++steps;
        const ClaCond* c = m_Conds->Find(key);
        if (!c || c->Result() < 0)
            break;
        const int s = c->Result();
        if (c->ActHide(s))
            m_IsSelect = false;
        if (c->ActQty(s))
            setNbCopy(to16(double(m_nbCopy) + c->Quantity(s)));
        key = c->NextKey(s);
    }
    m_Conds->Clear();
}

void ClaExemp::SetDocParent(ClaDoc* doc)
{
    if (!m_DocParent)
        m_DocParent = doc;
    m_Conds->SetDocParent(doc);
}

QString ClaExemp::OptionsText()
{
    QString text;
    fc_Tableau2Chaine(text, m_Options);
    return text;
}

void ClaExemp::setOptionsText(const QString& text)
{
    fc_Chaine2Tableau(text, m_Options);
}
