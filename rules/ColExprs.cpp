/*
 * Keeps the expressions of a frame or document as owned objects in insertion order, indexed from 1
 * and keyed without regard to case through a linear scan. Add answers a taken key with null, while
 * ReadFile raises on one. InitDrain and Drain form a sweep: InitDrain marks every expression
 * absent, the ones marked existing again before Drain are kept, and Drain removes the rest. The
 * parent setters keep the collection's first parent and pass the given one to each held
 * expression.
 */
#include "rules/ColExprs.h"

#include "document/ClaDoc.h"
#include "document/ColChamps.h"
#include "platform/AppError.h"

namespace {
AppError absentKey()
{
    return apperr::error(5);
}
AppError absentIndex()
{
    return apperr::error(9);
}
AppError duplicateKey()
{
    return apperr::error(457);
}
} // namespace

ColExprs::ColExprs() = default;
ColExprs::~ColExprs() = default;

int ColExprs::indexOf(const QString& key) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->Key().compare(key, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

ClaExpr* ColExprs::Add(const QString& p_Key)
{
    try {
        // The duplicate raised here is caught below, so a taken key yields null like any other
        // failure.
        if (indexOf(p_Key) >= 0)
            throw duplicateKey();
        auto e = std::make_unique<ClaExpr>();
        e->setKey(p_Key);
        e->SetCadreParent(m_CadreParent);
        e->SetDocParent(m_DocParent);
        ClaExpr* raw = e.get();
        m_items.push_back(std::move(e));
        return raw;
    } catch (...) {
        return nullptr;
    }
}

ClaExpr* ColExprs::Clone(const QString& p_Key, const ClaExpr* p_ExprSource)
{
    if (!p_ExprSource)
        return nullptr;
    ClaExpr* e = Add(p_Key);
    if (!e)
        return nullptr;
    try {
        e->setDataType(p_ExprSource->DataType());
        e->setParamExpr(p_ExprSource->ParamExpr());
        e->Clone(p_ExprSource);
        return e;
    } catch (...) {
        return nullptr;
    }
}

void ColExprs::Remove(int index)
{
    if (index < 1 || index > Count())
        throw absentIndex();
    m_items.erase(m_items.begin() + (index - 1));
    if (m_DocParent)
        m_DocParent->NeedUpdate(true);
}

void ColExprs::Remove(const QString& key)
{
    const int pos = indexOf(key);
    if (pos < 0)
        throw absentKey();
    // Delegates to the index form, so the document is flagged for update either way.
    Remove(pos + 1);
}

void ColExprs::Clear()
{
    for (const auto& e : m_items)
        e->Clear();
}

void ColExprs::ClearRow()
{
    for (const auto& e : m_items)
        e->ClearRow();
}

void ColExprs::Fill(const QString& p_Code, const QString& p_Valeur)
{
    for (const auto& e : m_items)
        e->Fill(p_Code, p_Valeur);
}

void ColExprs::InitDrain()
{
    for (const auto& e : m_items)
        e->setExist(false);
}

void ColExprs::Drain()
{
    // Runs backwards so that a removal never shifts an item still to be checked: with items 1 and
    // 3 unmarked, 3 goes first, then 1.
    for (int i = Count(); i >= 1; --i)
        if (!m_items[size_t(i - 1)]->Exist())
            Remove(i);
}

ClaExpr* ColExprs::Item(int index) const
{
    if (index < 1 || index > Count())
        throw absentIndex();
    return m_items[size_t(index - 1)].get();
}

ClaExpr* ColExprs::Item(const QString& key) const
{
    const int pos = indexOf(key);
    if (pos < 0)
        throw absentKey();
    return m_items[size_t(pos)].get();
}

ClaExpr* ColExprs::GetItemByFieldIndex(int16_t FieldIndex) const
{
    // Null, not a raise, when no expression holds the field's key.
    const int pos = indexOf(ColChamps::FieldKey(FieldIndex));
    return pos < 0 ? nullptr : m_items[size_t(pos)].get();
}

void ColExprs::WriteFile()
{
    for (const auto& e : m_items) {
        e->WriteFile();
        if (m_DocParent && m_DocParent->FileError != 0)
            return;
    }
}

void ColExprs::ReadFile()
{
    auto e = std::make_unique<ClaExpr>();
    e->SetDocParent(m_DocParent);
    e->SetCadreParent(m_CadreParent);
    e->ReadFile();
    if (m_DocParent && m_DocParent->FileError != 0)
        return;
    // Unlike Add, a duplicate here raises to the caller.
    if (indexOf(e->Key()) >= 0)
        throw duplicateKey();
    m_items.push_back(std::move(e));
}

void ColExprs::SetCadreParent(ClaCadre* p)
{
    if (!m_CadreParent)
        m_CadreParent = p;
    // Each held expression receives p even when the collection kept an earlier parent.
    for (const auto& e : m_items)
        e->SetCadreParent(p);
}

void ColExprs::SetDocParent(ClaDoc* p)
{
    if (!m_DocParent)
        m_DocParent = p;
    for (const auto& e : m_items)
        e->SetDocParent(p);
}
