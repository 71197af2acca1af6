/*
 * Owns a document's sheets in a vector whose order never changes, while each active sheet's
 * PageNum gives its place from 1 to the active count. Add and Delete keep that numbering by
 * shifting other sheets through DecalerPageNum and mark the document for update; Append, used by
 * the reader, skips those rules. Continuation chains are walked back by number in
 * GetFirstPageFollowing and forward by index in GetLastPageFollowing. FillPageNum, FillExemp and
 * EvaluateExemp walk indices from the document's BookMark to the end, so they need a document
 * parent.
 */
#include "document/ColPages.h"

#include "document/ClaDoc.h"
#include "document/ClaPage.h"
#include "platform/AppError.h"

#include <exception>

namespace {
[[noreturn]] void outOfRange()
{
    throw apperr::error(9);
}

int16_t add16(int a, int b)
{
    const int r = a + b;
    if (r < INT16_MIN || r > INT16_MAX)
        throw apperr::error(6);
    return int16_t(r);
}
} // namespace

ColPages::ColPages() = default;
ColPages::~ColPages() = default;

ClaPage* ColPages::Add(int16_t p_NumPage)
{
    try {
        auto page = std::make_unique<ClaPage>();
        page->SetDocParent(m_DocParent);
        if (m_DocParent)
            page->setOrientation(m_DocParent->Orientation());
        // With 3 active sheets n is 4: p_NumPage 2 shifts the sheets numbered 2 and 3 to 3 and 4
        // and the new sheet takes 2, while 0, -1 or 9 give it 4.
        const int16_t n = add16(ActivesCount(), 1);
        // The new sheet counts among the active ones before the others move,
        // so the number rules see the sheet that really ends up last.
        m_Items.push_back(std::move(page));
        ClaPage* added = m_Items.back().get();
        // A number below 1 appends, like 0: a negative number would otherwise
        // shift the deleted sheets and break the numbering 1..n.
        try {
            if (p_NumPage >= 1 && p_NumPage <= n) {
                DecalerPageNum(p_NumPage, 1);
                added->setPageNum(p_NumPage);
            } else {
                added->setPageNum(n);
            }
        } catch (...) {
            // Undoes the push before rethrowing, so a numbering failure leaves no extra sheet and
            // the outer catch returns null.
            m_Items.pop_back();
            throw;
        }
        if (m_DocParent)
            m_DocParent->NeedUpdate(true);
        return added;
    } catch (const std::exception&) {
        return nullptr;
    }
}

void ColPages::Delete(int vntIndexKey)
{
    ClaPage* s = Item(vntIndexKey);
    if (!s->IsActive())
        return; // already deleted: nothing to renumber
    // Out of the active count first, so the sheet that becomes last is known.
    const int16_t num = s->PageNum();
    s->setIsActive(false);
    // The shift also moves this sheet from num to num - 1, so 0 is set after it: deleting 2 of
    // sheets 1, 2, 3 renumbers the last one 2.
    DecalerPageNum(num, -1);
    s->setPageNum(0);
    if (m_DocParent)
        m_DocParent->NeedUpdate(true);
}

int16_t ColPages::GetIdxOfNum(int16_t p_PageNum) const
{
    for (size_t i = 0; i < m_Items.size(); ++i)
        if (m_Items[i]->PageNum() == p_PageNum)
            return int16_t(i + 1);
    return 0;
}

ClaPage* ColPages::GetFirstPageFollowing(ClaPage* p_Page) const
{
    // A deleted sheet (number 0) heads its own chain: there is no number to walk back from.
    if (!p_Page->IsFollowing() || p_Page->PageNum() <= 1)
        return p_Page;
    int16_t n = p_Page->PageNum();
    int16_t i = 0;
    // Walks down the numbers until 1 or a sheet that is not a continuation: from sheet 5, with 4
    // following and 3 not, it stops on and returns sheet 3.
    do {
        n = int16_t(n - 1);
        i = GetIdxOfNum(n);
    } while (n != 1 && Item(i)->IsFollowing());
    return Item(i);
}

int16_t ColPages::GetLastPageFollowing(int16_t p_PageIdx) const
{
    int i = p_PageIdx;
    // Walks collection indices, not numbers: from index 2 with 3 and 4 following and 5 not, it
    // gives 4; p_PageIdx itself when the next sheet is no continuation or there is none.
    while (i + 1 <= Count() && Item(i + 1)->IsFollowing())
        ++i;
    return int16_t(i);
}

void ColPages::FillPageNum(bool p_NewHeader)
{
    ClaDoc* doc = m_DocParent;
    const bool first = doc->NewHeader();
    const bool last = p_NewHeader;
    // A BookMark below 1 starts at index 1; deleted sheets in the range are visited too.
    for (int i = doc->BookMark(); i <= Count(); ++i) {
        if (i < 1)
            continue;
        ClaPage* s = Item(i);
        s->setHeaderFirstPage(first);
        s->setHeaderLastPage(last);
        ClaPage* h = GetFirstPageFollowing(s);
        const int16_t enc = h->Enclosure();
        // Decided on the chain head, so every sheet of a printed chain takes a new physical page:
        // enclosure 0 always prints, 1 only with the document's NewHeader, 2 only with
        // p_NewHeader, and only when the head's ExempSelect holds.
        const bool printed = h->ExempSelect()
            && (enc == 0 || (enc == 1 && first) || (enc == 2 && last));
        if (printed)
            doc->setPhysicalPage(add16(doc->PhysicalPage(), 1));
        // The count lives on the document and carries over between calls: starting at 5, an
        // unprinted sheet gets 5 and a printed one after it 6.
        s->setPhysicalPage(doc->PhysicalPage());
    }
}

void ColPages::FillExemp(QString& p_Code, QString& p_Valeur)
{
    // Cuts trailing spaces only, not tabs: "A  " becomes "A".
    auto rtrim = [](QString& s) {
        int n = s.size();
        while (n > 0 && s.at(n - 1) == QLatin1Char(' '))
            --n;
        s.truncate(n);
    };
    rtrim(p_Code);
    rtrim(p_Valeur);
    for (int i = m_DocParent->BookMark(); i <= Count(); ++i)
        if (i >= 1)
            Item(i)->FillExemp(p_Code, p_Valeur);
}

void ColPages::EvaluateExemp(int16_t p_nbCopy)
{
    for (int i = m_DocParent->BookMark(); i <= Count(); ++i)
        if (i >= 1)
            Item(i)->EvaluateExemp(p_nbCopy);
}

ClaPage* ColPages::Item(int vntIndexKey) const
{
    // With 4 sheets, 0 and 5 raise error 9.
    if (vntIndexKey < 1 || vntIndexKey > Count())
        outOfRange();
    return m_Items[size_t(vntIndexKey - 1)].get();
}

QList<ClaPage*> ColPages::NewEnum() const
{
    QList<ClaPage*> out;
    out.reserve(qsizetype(m_Items.size()));
    for (const auto& p : m_Items)
        out.append(p.get());
    return out;
}

int16_t ColPages::ActivesCount() const
{
    int n = 0;
    for (const auto& p : m_Items)
        if (p->IsActive())
            ++n;
    return int16_t(n);
}

void ColPages::DecalerPageNum(int16_t p_From, int16_t p_Delta)
{
    // Deleted sheets keep 0 whenever p_From is 1 or more; an int16_t overflow raises error 6.
    for (const auto& p : m_Items)
        if (p->PageNum() >= p_From)
            p->setPageNum(add16(p->PageNum(), p_Delta));
}

ClaPage* ColPages::Append(std::unique_ptr<ClaPage> page)
{
    page->SetDocParent(m_DocParent);
    m_Items.push_back(std::move(page));
    return m_Items.back().get();
}
