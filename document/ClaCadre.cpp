/*
 * Holds a frame's behaviour. Clear and Fill act on the frame's fields, expressions and conditions
 * in turn, Clone and CarbonCopy copy from another frame, SetBodyCount derives the row count, and
 * Evaluate walks the condition chain into the Res values used for printing. Geometry is stored on
 * 32 bits and narrowed when read through narrow16. The eleven option digits sit at indexes 1 to 11
 * of m_opt.
 */
#include "document/ClaCadre.h"

#include "document/ClaChamp.h"
#include "document/ClaDoc.h"
#include "platform/AppError.h"
#include "rules/ClaCond.h"
#include "rules/ClaExpr.h"
#include "services/ModComOutils1.h"

#include <cmath>
#include <limits>

namespace {

// Values outside -32768..32767 raise error 6 instead of wrapping; for example, a stored width of
// 40000 makes Width() throw.
int16_t narrow16(int32_t v)
{
    if (v < std::numeric_limits<int16_t>::min() || v > std::numeric_limits<int16_t>::max())
        throw apperr::error(6);
    return int16_t(v);
}

// This bound ends a condition chain whose NextKey values loop, for example A to B to A, after 100
// steps.
constexpr int kMaxChainSteps = 100;

} // namespace

ClaCadre::ClaCadre()
{
    // Each collection is given this frame as its parent when the frame is built.
    Champs.SetCadreParent(this);
    Exprs.SetCadreParent(this);
    Conds.SetCadreParent(this);
}

ClaCadre::~ClaCadre() = default;

void ClaCadre::Delete()
{
    // Inactive frames are skipped by ColCadres::WriteFile, so a deleted frame is not saved.
    m_isActive = false;
    m_pageIdx = 0;
    m_pageNum = 0;
    InitRowGroup();
}

void ClaCadre::InitRowGroup()
{
    m_rowGroup.clear();
    m_rowNum = 0;
    m_rowCount = 0;
    setRowMove(false);
}

void ClaCadre::Clear()
{
    // Clear empties the whole collections, while ClearRow calls their row-level clear; both reset
    // the fill state, body break and body number.
    m_isFilled = false;
    setBodyBreak(false);
    m_bodyNum = 0;
    Champs.Clear();
    Exprs.Clear();
    Conds.Clear();
}

void ClaCadre::ClearRow()
{
    m_isFilled = false;
    setBodyBreak(false);
    m_bodyNum = 0;
    Champs.ClearRow();
    Exprs.ClearRow();
    Conds.ClearRow();
}

void ClaCadre::Fill(const QString& p_Code, const QString& p_Valeur)
{
    Champs.Fill(p_Code, p_Valeur);
    Exprs.Fill(p_Code, p_Valeur);
    Conds.Fill(p_Code, p_Valeur);
}

void ClaCadre::Clone(ClaCadre* p_CadreSource)
{
    // A null source, or the frame itself, leaves it unchanged.
    if (!p_CadreSource || p_CadreSource == this)
        return;
    for (ClaChamp* champ : p_CadreSource->Champs.NewEnum())
        Champs.Clone(champ->Key(), champ);
    for (int i = 1; i <= p_CadreSource->Exprs.Count(); ++i) {
        ClaExpr* expr = p_CadreSource->Exprs.Item(i);
        Exprs.Clone(expr->Key(), expr);
    }
    CloneConds(p_CadreSource);
}

void ClaCadre::CloneConds(ClaCadre* p_CadreSource)
{
    if (!p_CadreSource || p_CadreSource == this)
        return;
    Conds.CloneAll(p_CadreSource->Conds);
}

void ClaCadre::CarbonCopy(ClaCadre* p_CadreSource)
{
    if (!p_CadreSource)
        return;
    // Only a frame with RowNum 0 takes the source's fill state; row copies keep their own.
    if (m_rowNum == 0)
        m_isFilled = p_CadreSource->IsFilled();
    for (auto& champ : Champs) {
        try {
            // A source with fewer conditions would fail half-way: the field
            // is left as it is.
            ClaChamp* src = p_CadreSource->Champs.Item(champ->Key());
            if (src && src->Conds.Count() >= champ->Conds.Count())
                champ->CarbonCopy(src);
        } catch (const std::exception&) {
            // this field keeps its values
        }
    }
    // Each expression and condition has its own try, so one failure does not stop the rest.
    for (int i = 1; i <= Exprs.Count(); ++i) {
        try {
            ClaExpr* expr = Exprs.Item(i);
            // Item raises for a key the source lacks: the expression is skipped.
            expr->CarbonCopy(p_CadreSource->Exprs.Item(expr->Key()));
        } catch (const std::exception&) {
        }
    }
    for (int i = 1; i <= Conds.Count(); ++i) {
        try {
            ClaCond* cond = Conds.Item(i);
            // Find returns null for a missing key, so a condition without counterpart is skipped
            // without raising.
            ClaCond* src = p_CadreSource->Conds.Find(cond->Key());
            if (src)
                cond->CarbonCopy(src);
        } catch (const std::exception&) {
        }
    }
}

void ClaCadre::SetBodyCount()
{
    // Without a document this raises error 91; a zero height raises error 11 before the division.
    if (!m_doc)
        throw apperr::error(91);
    const int32_t h = m_height;
    if (h == 0)
        throw apperr::error(11);
    // Example: body height 3000 and frame height 400 give floor(7.5) + 1 = 8 rows. A result
    // outside the 16-bit range raises error 6.
    const double rows = std::floor(double(m_doc->HeightBody()) / double(h)) + 1.0;
    if (rows > 32767.0 || rows < -32768.0)
        throw apperr::error(6);
    m_rowCount = int16_t(rows);
}

void ClaCadre::SetBackColor(int32_t NewColor)
{
    // If the colour is unchanged, the fields are not recoloured.
    if (NewColor == m_backColor)
        return;
    for (auto& champ : Champs)
        champ->setTextBkColor(NewColor);
    m_backColor = NewColor;
}

void ClaCadre::SetPosition(int16_t NewPosX, int16_t NewPosY)
{
    m_positionX = NewPosX;
    m_positionY = NewPosY;
}

void ClaCadre::Evaluate()
{
    // The Res values start from the stored ones, and each condition met in the chain may override
    // them.
    m_isSelect = true;
    m_resOutLine = OutLine() > 0;
    m_resOutLineStyle = OutLineStyle();
    m_resBackColor = m_backColor;
    m_resAltColor = m_altColor;
    m_resInLineColor = m_inLineColor;
    m_resOutLineColor = m_outLineColor;
    m_resPositionX = m_positionX;
    m_resPositionY = m_positionY;

    Conds.Evaluate();

    // The chain starts at FirstKey and follows NextKey(r) of each result. It stops on an empty
    // key, a missing condition, a negative result, or after 100 steps.
    QString key = Conds.FirstKey();
    int steps = 0;
    while (!key.isEmpty() && steps < kMaxChainSteps) {
        ++steps;
        ClaCond* cond = Conds.Find(key);
        if (!cond)
            break;
        const int r = cond->Result();
        if (r < 0)
            break;
        // A row copy (RowNum not 0) takes only the background colour; the frame itself takes
        // hiding, outline, style and both colours.
        if (m_rowNum != 0) {
            if (cond->ActColor(r))
                m_resBackColor = cond->BackColor(r);
        } else {
            if (cond->ActHide(r))
                m_isSelect = false;
            // The outline flag is set by every condition reached, whatever its action flags.
            m_resOutLine = cond->ActOutLine(r);
            if (cond->ActStyle(r))
                m_resOutLineStyle = cond->OutLineStyle(r);
            if (cond->ActColor(r)) {
                m_resBackColor = cond->BackColor(r);
                m_resOutLineColor = cond->ForeColor(r);
            }
        }
        // Position offsets apply to row copies and frames alike.
        if (cond->ActPosition(r)) {
            m_resPositionX = cond->PositionX(r);
            m_resPositionY = cond->PositionY(r);
        }
        key = cond->NextKey(r);
    }
    // If a condition changed the background, the alternate colour takes the same value, so the
    // alternating rows share it.
    if (m_resBackColor != m_backColor)
        m_resAltColor = m_resBackColor;
}

int16_t ClaCadre::Left() const { return narrow16(m_left); }
int16_t ClaCadre::Top() const { return narrow16(m_top); }
int16_t ClaCadre::Width() const { return narrow16(m_width); }
int16_t ClaCadre::Height() const { return narrow16(m_height); }

int16_t ClaCadre::SizeMode() const
{
    // The row-copy modes apply when Edition() is 0 or less and RowNum is 2 or more; otherwise the
    // control gets size mode 3.
    if (m_doc && m_doc->Edition() <= 0 && m_rowNum >= 2)
        return RowMove() ? 1 : 0;
    return 3;
}

int16_t ClaCadre::EditMode() const
{
    if (m_doc && m_doc->Edition() <= 0 && m_rowNum >= 2)
        return 2;
    return 0;
}

void ClaCadre::SetDocParent(ClaDoc* doc)
{
    // The document is set only once, but the collections get the given document on every call.
    if (!m_doc)
        m_doc = doc;
    Champs.SetDocParent(doc);
    Exprs.SetDocParent(doc);
    Conds.SetDocParent(doc);
}

QString ClaCadre::Options()
{
    QString digits;
    // Index 0 of m_opt is skipped; the span covers digits 1 to 11.
    fc_Tableau2Chaine(digits, std::span<int16_t>(m_opt.data() + 1, OptCount));
    return digits;
}

void ClaCadre::setOptions(const QString& digits)
{
    fc_Chaine2Tableau(digits, std::span<int16_t>(m_opt.data() + 1, OptCount));
}
