/*
 * Implements the document's sheet navigation, its edition bookkeeping and the copies spread over
 * its sheets. Navigation moves by sheet number, not by collection index: it looks up the index of
 * the neighbouring number and passes it to raisePageChange. raisePageChange stores the index
 * before it calls the PageChange handler. The edition steps run in order. InitEdition sets the
 * body, InitBody resets each sheet's body cursor, and PutRowInBody stacks rows under that cursor.
 * FillPageNum starts each new sheet and empties the set that lets each out-of-group or no-group
 * row be counted only once per sheet.
 */
#include "document/ClaDoc.h"

#include "document/ClaCadre.h"
#include "document/ClaChamp.h"
#include "document/ClaExemp.h"
#include "document/ClaPage.h"
#include "document/ColCadres.h"
#include "document/ColExemps.h"
#include "document/ColPages.h"
#include "platform/AppError.h"
#include "platform/MsgBox.h"
#include "services/ModComOutils1.h"
#include "services/global.h"

#include <cmath>

namespace {
// Raises application error 6 when a 16-bit frame top, a body count or a copy key number would pass
// its range.
[[noreturn]] void overflow()
{
    throw apperr::error(6);
}
} // namespace

ClaDoc::ClaDoc()
{
    setOptionsText(QString());
    setUnits(0);
    // Each collection gets this document as its parent, which its sheets and frames report through
    // DocParent(); the destructor compares against it.
    m_Pages = std::make_unique<ColPages>();
    m_Pages->SetDocParent(this);
    m_Cadres = std::make_unique<ColCadres>();
    m_Cadres->SetDocParent(this);
}

ClaDoc::~ClaDoc()
{
    // A dialog handed this document, one of its sheets, frames, fields or
    // copies finds them gone rather than dangling.
    if (g_Doc == this)
        g_Doc = nullptr;
    if (g_Page_Courante && g_Page_Courante->DocParent() == this)
        g_Page_Courante = nullptr;
    if (g_Cadre_Courant && g_Cadre_Courant->DocParent() == this)
        g_Cadre_Courant = nullptr;
    if (g_Champ_Courant && g_Champ_Courant->DocParent() == this)
        g_Champ_Courant = nullptr;
    if (g_Exemp_Courant && g_Exemp_Courant->DocParent() == this)
        g_Exemp_Courant = nullptr;
    // Frames refer to the sheets by index only; release them first all the same.
    m_Cadres.reset();
    // The copy list is released between the frames and the sheets.
    m_DiffExemps.reset();
    m_Pages.reset();
}

// The new index is stored before the handler runs, so the handler already sees CurrentPageIdx
// equal to ToPage; FromPage is 0 when no sheet was shown.
void ClaDoc::raisePageChange(int16_t newIdx)
{
    const int16_t from = m_CurrentPageIdx;
    m_CurrentPageIdx = newIdx;
    if (m_PageChange)
        m_PageChange(from, newIdx);
}

void ClaDoc::FirstPage()
{
    // This move has no guard for index 0, so it also works when no sheet is shown yet.
    raisePageChange(m_Pages->GetIdxOfNum(1));
}

void ClaDoc::PreviousPage()
{
    // Index 0 means no sheet is shown, so there is no number to move from.
    if (m_CurrentPageIdx == 0)
        return;
    // Numbers count only the active sheets, with ActivesCount as the last one, while indexes run
    // over the whole collection; from number 3 the move goes to the index of number 2.
    const int16_t n = m_Pages->Item(m_CurrentPageIdx)->PageNum();
    if (n == 1)
        return;
    raisePageChange(m_Pages->GetIdxOfNum(int16_t(n - 1)));
}

void ClaDoc::NextPage()
{
    if (m_CurrentPageIdx == 0)
        return;
    const int16_t n = m_Pages->Item(m_CurrentPageIdx)->PageNum();
    if (n == m_Pages->ActivesCount())
        return;
    raisePageChange(m_Pages->GetIdxOfNum(int16_t(n + 1)));
}

void ClaDoc::LastPage()
{
    if (m_CurrentPageIdx == 0)
        return;
    const int16_t last = m_Pages->ActivesCount();
    if (m_Pages->Item(m_CurrentPageIdx)->PageNum() == last)
        return;
    raisePageChange(m_Pages->GetIdxOfNum(last));
}

void ClaDoc::GoPage(int16_t Index)
{
    // Any error raised inside is trapped under the name "GoPage" and shown as an information box;
    // every path returns 0.
    trapErrors(QStringLiteral("GoPage"), 0, [&] {
        if (m_CurrentPageIdx == 0)
            return 0;
        // Index is a collection index, so it must lie in 1..Count, point at an active sheet and
        // differ from the shown one.
        if (Index > m_Pages->Count() || Index < 1)
            return 0;
        if (!m_Pages->Item(Index)->IsActive())
            return 0;
        if (Index == m_CurrentPageIdx)
            return 0;
        raisePageChange(Index);
        return 0;
    }, msgbox::Information);
}

ClaPage* ClaDoc::NewPage(bool p_Insert)
{
    // Inserting passes the shown sheet's number to Add; appending, or inserting with no sheet
    // shown, passes 0.
    const int16_t num = (p_Insert && m_CurrentPageIdx > 0)
        ? m_Pages->Item(m_CurrentPageIdx)->PageNum() : int16_t(0);
    ClaPage* page = m_Pages->Add(num);
    // The last collection index is announced as the new sheet.
    raisePageChange(int16_t(m_Pages->Count()));
    if (!page) {
        // The add failed: the caller still gets a sheet, one that belongs to no document.
        m_StraySheets.push_back(std::make_unique<ClaPage>());
        page = m_StraySheets.back().get();
    }
    return page;
}

bool ClaDoc::DeletePage()
{
    // The last active sheet is never deleted: a document keeps one sheet to show.
    if (m_CurrentPageIdx == 0 || m_Pages->ActivesCount() < 2)
        return false;
    const int16_t n = m_Pages->Item(m_CurrentPageIdx)->PageNum();
    // The neighbour is chosen by number before the delete. Deleting the last number 3 of 3 shows
    // number 2; deleting number 2 shows number 3.
    const int16_t next = (n == m_Pages->ActivesCount())
        ? m_Pages->GetIdxOfNum(int16_t(n - 1))
        : m_Pages->GetIdxOfNum(int16_t(n + 1));
    m_Pages->Delete(m_CurrentPageIdx);
    raisePageChange(next);
    return true;
}

void ClaDoc::RefreshNumPage()
{
    // Both sides carry the same index, so listeners refresh the shown number without a move.
    if (m_PageChange)
        m_PageChange(m_CurrentPageIdx, m_CurrentPageIdx);
}

void ClaDoc::SetOrientation(int16_t vdata)
{
    // Any value other than 0 or 1 becomes 0.
    if (vdata < 0 || vdata > 1)
        vdata = 0;
    m_Options[1] = vdata;
    for (ClaPage* p : m_Pages->NewEnum())
        p->setOrientation(vdata);
}

QString ClaDoc::OptionsText()
{
    QString text;
    fc_Tableau2Chaine(text, m_Options);
    return text;
}

void ClaDoc::setOptionsText(const QString& text)
{
    fc_Chaine2Tableau(text, m_Options);
}

// ---------------------------------------------------------------- edition

void ClaDoc::FillPageNum(bool p_NewHeader, bool p_RazPageNum)
{
    // Starts a sheet of the edition. The physical page restarts only when a new header also asks
    // for a reset.
    m_Pages->FillPageNum(p_NewHeader);
    m_Cadres->FillPageNum();
    m_NewHeader = p_NewHeader;
    if (p_NewHeader && p_RazPageNum)
        m_PhysicalPage = 0;
    m_RowsOutOfGroupOnSheet.clear();
}

bool ClaDoc::countOnSheet(const QString& key, int32_t& count)
{
    // A key already told on this sheet is neither counted nor recorded again.
    if (m_RowsOutOfGroupOnSheet.contains(key))
        return false;
    m_RowsOutOfGroupOnSheet.insert(key);
    ++count;
    return true;
}

bool ClaDoc::CountRowOutOfGroup(const QString& p_RowGroup, int16_t p_RowNum)
{
    // Group "A", row 3 gives the key "A\n3".
    return countOnSheet(p_RowGroup + QLatin1Char('\n') + QString::number(p_RowNum), m_RowsOutOfGroup);
}

bool ClaDoc::CountRowOfNoGroup(const QString& p_RowGroup, int16_t p_RowNum, bool lost)
{
    // When nothing is lost, the increment lands in this local value, yet the key is still
    // recorded, so later calls for the same row on this sheet return false.
    int32_t uncounted = 0;
    // The leading tab keeps no-group keys apart from the out-of-group keys of the same group and
    // row.
    return countOnSheet(QLatin1Char('\t') + p_RowGroup + QLatin1Char('\n') + QString::number(p_RowNum),
                        lost ? m_RowsOfNoGroup : uncounted);
}

void ClaDoc::InitEdition()
{
    if (RowBuild() != 1)
        return;
    // A bottom of 0 means no body was set: it spans the margins. With Height 16000, TopMargin 500
    // and BottomMargin 700, the body is 500..15300.
    if (m_BottomBody == 0) {
        m_TopBody = m_TopMargin;
        m_BottomBody = m_Height - m_BottomMargin;
    }
    const int32_t m = m_Cadres->GetMatrixMaxHeight(0);
    // A body shorter than the tallest matrix grows: with top 500, bottom 1000 and m 800, the
    // bottom becomes 1310.
    if (m_BottomBody - m_TopBody < m)
        m_BottomBody = m_TopBody + m + 10;
}

void ClaDoc::InitBody()
{
    if (RowBuild() != 1)
        return;
    for (int i = 1; i <= m_Cadres->Count(); ++i) {
        ClaCadre* c = m_Cadres->Item(i);
        // Row frames get top 0; each sheet's cursor goes back to TopBody with no row and no group.
        if (c->RowNum() > 0)
            c->setTop(0);
    }
    for (ClaPage* p : m_Pages->NewEnum()) {
        p->setBodyPosition(m_TopBody);
        p->setBodyCount(0);
        p->setBodyGroup(QString());
    }
}

bool ClaDoc::RowBeyondBody(const QString& p_RowGroup, int16_t p_RowNum) const
{
    // A body is judged once the edition has set it up (InitEdition).
    if (RowBuild() != 1 || p_RowNum <= 1 || HeightBody() <= 0)
        return false;
    const int16_t m = m_Cadres->GetLastRowIdx(p_RowGroup, 1);
    if (m <= 0)
        return false;
    const int32_t h = m_Cadres->Item(m)->Height();
    if (h <= 0)
        return false;
    // With HeightBody 3000 and row 1 of height 700, floor(4.28) + 1 = 5, so rows 2..5 fit and row
    // 6 is beyond; row 1 is never beyond.
    return double(p_RowNum) > std::floor(double(HeightBody()) / double(h)) + 1.0;
}

bool ClaDoc::PutRowInBody(const QString& p_RowGroup, int16_t p_RowNum)
{
    // With any other RowBuild, every row is accepted and nothing moves.
    if (RowBuild() != 1)
        return true;
    if (RowBeyondBody(p_RowGroup, p_RowNum)) {
        ++m_RowsOutOfBody;
        return false;
    }
    const int16_t i = m_Cadres->GetLastRowIdx(p_RowGroup, p_RowNum);
    if (i <= 0)
        return true;
    ClaCadre* c = m_Cadres->Item(i);
    ClaPage* page = m_Pages->Item(c->PageIdx());
    // A frame's top is 16-bit: a row that would start or count beyond it is
    // refused before anything changes.
    const int32_t top = page->BodyPosition();
    if (top < INT16_MIN || top > INT16_MAX || page->BodyCount() == INT16_MAX)
        overflow();
    c->setTop(int16_t(top));
    // The cursor moves down by the frame's height. BodyBreak marks the first row of a new group on
    // this sheet; the group is empty after InitBody.
    page->setBodyPosition(top + c->Height());
    page->setBodyCount(int16_t(page->BodyCount() + 1));
    c->setBodyNum(page->BodyCount());
    c->setBodyBreak(c->RowGroup() != page->BodyGroup());
    page->setBodyGroup(c->RowGroup());
    c->setIsFilled(true);
    // The row's top decides: with BottomBody 15000, a row at 14800 of height 500 still fits. A row
    // that does not fit has still been placed and filled.
    if (top <= m_BottomBody || HeightBody() <= 0)
        return true;
    ++m_RowsOutOfBody;
    return false;
}

QString ClaDoc::GetPrintName() const
{
    // Gives "FileName first", or "FileName first-last" when the two headers differ.
    QString name = FileName + QLatin1Char(' ') + m_FirstHeader;
    if (m_LastHeader != m_FirstHeader)
        name += QLatin1Char('-') + m_LastHeader;
    return fc_Nom_fichier_valide(name);
}

void ClaDoc::Clear()
{
    m_Cadres->Clear();
}

void ClaDoc::ClearRow()
{
    m_Cadres->ClearRow();
}

void ClaDoc::SetCadresPageNum()
{
    for (int i = 1; i <= m_Cadres->Count(); ++i) {
        ClaCadre* c = m_Cadres->Item(i);
        // Only active frames get the number of the sheet at their PageIdx.
        if (c->IsActive())
            c->setPageNum(m_Pages->Item(c->PageIdx())->PageNum());
    }
}

// ---------------------------------------------------------------- copies

void ClaDoc::SetExempMaxOrder()
{
    m_ExempMaxOrder = 0;
    for (ClaPage* p : m_Pages->NewEnum()) {
        const int16_t m = p->Exemps().GetMaxOrder();
        if (m > m_ExempMaxOrder)
            m_ExempMaxOrder = m;
    }
}

bool ClaDoc::ExistExempKey(const QString& key) const
{
    for (ClaPage* p : m_Pages->NewEnum())
        if (p->Exemps().ExistKey(key))
            return true;
    return false;
}

QString ClaDoc::GetExempFreeKey() const
{
    // Returns the first unused "Exemp n", searching every sheet for each n: with Exemp 1 and 2
    // taken, it returns "Exemp 3"; past 32767 it raises the overflow error.
    for (int n = 1; n <= INT16_MAX; ++n) {
        const QString key = QStringLiteral("Exemp ") + QString::number(n);
        if (!ExistExempKey(key))
            return key;
    }
    overflow();
}

void ClaDoc::DecalerOrdreExemp(const QString& p_Key, int16_t p_Rang, int16_t p_Sens)
{
    // Ranks shift only when no sheet still has the key.
    if (ExistExempKey(p_Key))
        return;
    for (ClaPage* p : m_Pages->NewEnum())
        p->Exemps().DecalerOrdre(p_Rang, p_Sens);
}

void ClaDoc::UpdateExemps(const QString& p_Key, int16_t p_Order, const QString& p_Title)
{
    for (ClaPage* p : m_Pages->NewEnum()) {
        if (!p->Exemps().ExistKey(p_Key))
            continue;
        ClaExemp* e = p->Exemps().Item(p_Key);
        e->setOrder(p_Order);
        e->setTitle(p_Title);
    }
}

void ClaDoc::SetColDiffExemps()
{
    ColExemps work;
    // The list is replaced on each call, so a pointer taken earlier from DiffExemps() no longer
    // points into it.
    m_DiffExemps = std::make_unique<ColExemps>();
    for (ClaPage* p : m_Pages->NewEnum())
        for (ClaExemp* e : p->Exemps().NewEnum())
            work.Clone(e);
    // The clones gathered from all sheets are taken in rank order 1..Count; a rank with no index
    // is skipped.
    for (int r = 1; r <= work.Count(); ++r) {
        const int16_t idx = work.GetIdxOfNum(int16_t(r));
        if (idx > 0)
            m_DiffExemps->Clone(work.Item(idx));
    }
}
