/*
 * Owns a sheet's copies as unique pointers in insertion order and tells the owning document of
 * changes. Add and Clone create copies, taking the document's free key or highest order when none
 * is given, and mark the document for update; Insert places copies read from a file without
 * marking it. Removal goes through removeAt, which passes the removed key and order with -1 to the
 * document's DecalerOrdreExemp. Keys match without regard to case, except in GetIdxOfKey;
 * positions seen from outside count from 1.
 */
#include "document/ColExemps.h"

#include "document/ClaDoc.h"
#include "document/ClaExemp.h"
#include "platform/AppError.h"

#include <exception>

namespace {
// Sums in int so the true result can be range-checked: 32767 + 1 gives 32768 and raises error 6
// instead of wrapping to -32768.
int16_t add16(int a, int b)
{
    const int r = a + b;
    if (r < INT16_MIN || r > INT16_MAX)
        throw apperr::error(6);
    return int16_t(r);
}

[[noreturn]] void noDocument()
{
    throw apperr::error(91);
}
} // namespace

ColExemps::ColExemps() = default;
ColExemps::~ColExemps() = default;

ClaExemp* ColExemps::Add(const QString& p_Key)
{
    try {
        QString key;
        // A non-empty key must be new here, compared without regard to case: adding "exemp 1"
        // beside "Exemp 1" returns null and adds nothing.
        if (!p_Key.isEmpty()) {
            if (ExistKey(p_Key))
                return nullptr;
            key = p_Key;
        } else {
            // Only the document hands out a free key, so a parentless collection cannot add
            // without a key; error 91 is raised and caught below, giving null.
            if (!m_DocParent)
                noDocument();
            key = m_DocParent->GetExempFreeKey();
        }
        auto e = std::make_unique<ClaExemp>();
        e->setKey(key);
        e->SetPageParent(m_PageParent);
        if (m_DocParent)
            e->SetDocParent(m_DocParent);
        m_Items.push_back(std::move(e));
        ClaExemp* added = m_Items.back().get();
        if (m_DocParent)
            m_DocParent->NeedUpdate(true);
        return added;
    } catch (const std::exception&) {
        return nullptr;
    }
}

ClaExemp* ColExemps::Clone(ClaExemp* p_ExempSource)
{
    if (!p_ExempSource)
        return nullptr;
    try {
        // Added under the source's own key, so cloning into a collection that already holds that
        // key, the source's own included, returns null.
        ClaExemp* c = Add(p_ExempSource->Key());
        if (!c)
            return nullptr;
        const ClaExemp& s = *p_ExempSource;
        c->setTitle(s.Title());
        c->setLabel(s.Label());
        // The clone carries the source's count as a fixed count, whole: an
        // evaluated count above 100 is not cut back by the setter's bounds, and
        // a later evaluation of the clone gives that same count.
        c->setEvaluatedCount(s.nbCopy());
        c->setNbCopyModel(s.nbCopy());
        c->setBackColor(s.BackColor());
        c->setForeColor(s.ForeColor());
        c->setFontName(s.FontName());
        c->setFontSize(s.FontSize());
        c->setFontBold(s.FontBold());
        c->setFontItalic(s.FontItalic());
        c->setFontStrikeThru(s.FontStrikeThru());
        c->setFontUnderLine(s.FontUnderLine());
        c->setActColor(s.ActColor());
        c->setActFont(s.ActFont());
        c->setActPosition(s.ActPosition());
        // A source order of 0 counts as none: the document recomputes its highest copy order and
        // the clone gets one more, e.g. highest 4 gives 5.
        if (s.Order() != 0) {
            c->setOrder(s.Order());
        } else {
            if (!m_DocParent)
                noDocument();
            m_DocParent->SetExempMaxOrder();
            c->setOrder(add16(m_DocParent->ExempMaxOrder(), 1));
        }
        c->Clone(p_ExempSource);
        return c;
    } catch (const std::exception&) {
        return nullptr;
    }
}

void ColExemps::Fill(const QString& p_Code, const QString& p_Valeur)
{
    for (const auto& e : m_Items)
        e->Fill(p_Code, p_Valeur);
}

void ColExemps::Evaluate(int16_t p_nbCopy)
{
    for (const auto& e : m_Items)
        e->Evaluate(p_nbCopy);
}

bool ColExemps::ExistKey(const QString& p_Key) const
{
    // An empty key never counts as present, whatever keys the copies hold.
    return !p_Key.isEmpty() && indexOfKey(p_Key) >= 0;
}

void ColExemps::Remove(int vntIndexKey)
{
    // Called only for its check: an index outside 1..Count raises error 9 before anything is
    // erased; Item counts from 1, removeAt from 0.
    Item(vntIndexKey);
    removeAt(vntIndexKey - 1);
}

void ColExemps::Remove(const QString& vntIndexKey)
{
    // Raises error 5 when no copy has the key, so indexOfKey below cannot give -1.
    Item(vntIndexKey);
    removeAt(indexOfKey(vntIndexKey));
}

void ColExemps::removeAt(int pos)
{
    // Key and order are read before erase, which destroys the copy through its unique_ptr.
    const QString key = m_Items[size_t(pos)]->Key();
    const int16_t order = m_Items[size_t(pos)]->Order();
    m_Items.erase(m_Items.begin() + pos);
    if (m_DocParent) {
        // Only a collection with a document parent passes the removal on; a parentless list just
        // drops the copy.
        m_DocParent->DecalerOrdreExemp(key, order, -1);
        m_DocParent->NeedUpdate(true);
    }
}

int16_t ColExemps::GetIdxOfNum(int16_t p_Order) const
{
    for (size_t i = 0; i < m_Items.size(); ++i)
        if (m_Items[i]->Order() == p_Order)
            return int16_t(i + 1);
    return 0;
}

int16_t ColExemps::GetIdxOfKey(const QString& p_Key) const
{
    // Case-sensitive, unlike indexOfKey: "exemp 1" is not found when the copy's key is "Exemp 1".
    for (size_t i = 0; i < m_Items.size(); ++i)
        if (m_Items[i]->Key() == p_Key)
            return int16_t(i + 1);
    return 0;
}

int16_t ColExemps::GetMaxOrder() const
{
    // Starts at 0, so an empty collection, or one whose orders are all 0 or below, gives 0.
    int16_t m = 0;
    for (const auto& e : m_Items)
        if (e->Order() > m)
            m = e->Order();
    return m;
}

void ColExemps::DecalerOrdre(int16_t p_Rang, int16_t p_Sens)
{
    // Orders 1, 2, 3 with p_Rang 2 and p_Sens 1 become 1, 3, 4; an overflow raises error 6 with
    // the copies before it already moved.
    for (const auto& e : m_Items)
        if (e->Order() >= p_Rang)
            e->setOrder(add16(e->Order(), p_Sens));
}

QList<ClaExemp*> ColExemps::NewEnum() const
{
    QList<ClaExemp*> out;
    out.reserve(qsizetype(m_Items.size()));
    for (const auto& e : m_Items)
        out.append(e.get());
    return out;
}

ClaExemp* ColExemps::Item(int vntIndexKey) const
{
    // With 3 copies, positions 1 to 3 are valid; 0 or 4 raise error 9.
    if (vntIndexKey < 1 || vntIndexKey > Count())
        throw apperr::error(9);
    return m_Items[size_t(vntIndexKey - 1)].get();
}

ClaExemp* ColExemps::Item(const QString& vntIndexKey) const
{
    const int pos = indexOfKey(vntIndexKey);
    if (pos < 0)
        throw apperr::error(5);
    return m_Items[size_t(pos)].get();
}

int16_t ColExemps::SelectCount() const
{
    int n = 0;
    for (const auto& e : m_Items)
        if (e->IsSelect())
            ++n;
    return int16_t(n);
}

ClaExemp* ColExemps::Insert(std::unique_ptr<ClaExemp> exemp)
{
    // A null, empty-keyed or duplicate copy is refused; the unique_ptr then leaves scope here and
    // the copy is destroyed.
    if (!exemp || exemp->Key().isEmpty() || indexOfKey(exemp->Key()) >= 0)
        return nullptr;
    exemp->SetPageParent(m_PageParent);
    if (m_DocParent)
        exemp->SetDocParent(m_DocParent);
    m_Items.push_back(std::move(exemp));
    return m_Items.back().get();
}

int ColExemps::indexOfKey(const QString& key) const
{
    // Case-insensitive match giving a 0-based position; Add, Insert, ExistKey and the keyed Item
    // and Remove rely on it.
    for (size_t i = 0; i < m_Items.size(); ++i)
        if (m_Items[i]->Key().compare(key, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}
