/*
 * Owns a frame's or an expression's fields in a vector in insertion order, found by a linear,
 * case-insensitive key search, with no index. Add and Clone catch their own errors through
 * trapErrors, show a message and return null. Remove and DeleteByFieldIndex raise error 9 or 5,
 * and Item returns null. Each new field receives the collection's frame, expression and document
 * references, and numbered keys come from FieldKey.
 */
#include "document/ColChamps.h"

#include "document/ClaChamp.h"
#include "document/ClaDoc.h"
#include "platform/AppError.h"
#include "platform/MsgBox.h"

#include <algorithm>

namespace {

[[noreturn]] void raiseMissingKey()
{
    throw apperr::error(5);
}

[[noreturn]] void raiseBadIndex()
{
    throw apperr::error(9);
}

} // namespace

ColChamps::ColChamps() = default;
ColChamps::~ColChamps() = default;

// Example: 5 gives "TxIdx 5", 0 gives "TxIdx 0", -3 gives "TxIdx-3".
QString ColChamps::FieldKey(int16_t FieldIndex)
{
    // The number as the language's number-to-text gives it: a leading blank
    // for a number of zero or more, the minus sign otherwise.
    return FieldIndex >= 0 ? QStringLiteral("TxIdx ") + QString::number(FieldIndex)
                           : QStringLiteral("TxIdx") + QString::number(FieldIndex);
}

namespace {
// Only A–Z are lowered; every other code is returned unchanged.
char16_t asciiLower(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
}

// Same outcome as QString::compare(a, b, Qt::CaseInsensitive) == 0, which
// folds case character by character; ASCII text is compared here directly.
bool sameKey(QStringView a, QStringView b)
{
    // Case folding keeps the length of a text, and keys of one frame mostly
    // differ by their last character: both are looked at first.
    if (a.size() != b.size())
        return false;
    const qsizetype n = a.size();
    if (n > 0) {
        // The quick reject applies only when both last characters are ASCII; otherwise the full
        // loop decides.
        const char16_t x = a[n - 1].unicode(), y = b[n - 1].unicode();
        if (x < 0x80 && y < 0x80 && asciiLower(x) != asciiLower(y))
            return false;
    }
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a[i].unicode(), y = b[i].unicode();
        // The characters before i already matched, so only the rest goes to Qt's case-insensitive
        // compare. For example, "Prix é" and "PRIX É" meet é at position 5.
        if (x >= 0x80 || y >= 0x80)
            return a.mid(i).compare(b.mid(i), Qt::CaseInsensitive) == 0;
        if (asciiLower(x) != asciiLower(y))
            return false;
    }
    return true;
}
} // namespace

int ColChamps::indexOfKey(const QString& key) const
{
    // The first field whose key matches wins.
    for (size_t i = 0; i < m_items.size(); ++i)
        if (sameKey(m_items[i]->Key(), key))
            return int(i);
    return -1;
}

ClaChamp* ColChamps::Add(int16_t key, const QString& p_Variable)
{
    return Add(FieldKey(key), p_Variable);
}

ClaChamp* ColChamps::Add(const QString& key, const QString& p_Variable)
{
    // A duplicate key raises 457 inside trapErrors, which shows "Add (variable)" and returns null.
    return trapErrors<ClaChamp*>(QStringLiteral("Add (") + p_Variable + QLatin1Char(')'), nullptr, [&]() -> ClaChamp* {
        if (indexOfKey(key) >= 0)
            throw apperr::error(457);
        auto champ = std::make_unique<ClaChamp>();
        champ->setKey(key);
        champ->setVariable(p_Variable);
        champ->SetCadreParent(m_cadre);
        champ->SetExprParent(m_expr);
        champ->SetDocParent(m_doc);
        ClaChamp* added = champ.get();
        m_items.push_back(std::move(champ));
        // A collection not yet given a document has nothing to mark.
        if (m_doc)
            m_doc->NeedUpdate(true);
        return added;
    }, msgbox::Information);
}

ClaChamp* ColChamps::Clone(int16_t key, ClaChamp* p_champSource)
{
    // The stored key is "TxIdx n", but the message names the bare number: key 5 shows "Clone (5)".
    return cloneUnder(FieldKey(key), QString::number(key), p_champSource);
}

ClaChamp* ColChamps::Clone(const QString& key, ClaChamp* p_champSource)
{
    return cloneUnder(key, key, p_champSource);
}

ClaChamp* ColChamps::cloneUnder(const QString& key, const QString& shownKey, ClaChamp* p_champSource)
{
    if (!p_champSource)
        return nullptr;
    // Add reports its own failure, so a null here is returned silently.
    ClaChamp* champ = Add(key, p_champSource->Variable());
    if (!champ)
        return nullptr; // Add already reported
    return trapErrors<ClaChamp*>(QStringLiteral("Clone (") + shownKey + QLatin1Char(')'), nullptr, [&]() -> ClaChamp* {
        ClaChamp& s = *p_champSource;
        champ->setLabel(s.Label());
        champ->setDataType(s.DataType());
        champ->setLength(s.Length());
        champ->setFormatStr(s.FormatStr());
        champ->setCodage(s.Codage());
        champ->setDefaultValue(s.DefaultValue());
        champ->setTextBkColor(s.TextBkColorValue());
        champ->setForeColor(s.ForeColorValue());
        champ->setCtLength(s.CtLength());
        champ->setCanModify(s.CanModify());
        champ->setIsRow(s.IsRow());
        champ->setFontName(s.FontName());
        champ->setFontSize(s.FontSize());
        champ->setFontBold(s.FontBold());
        champ->setFontItalic(s.FontItalic());
        champ->setFontStrikeThru(s.FontStrikeThru());
        champ->setFontUnderLine(s.FontUnderLine());
        // A row field's value belongs to its row, so only other fields take the source's value.
        if (!champ->IsRow())
            champ->setValue(s.Value());
        champ->Clone(&s);
        return champ;
    }, msgbox::Information);
}

void ColChamps::removeAt(int pos, bool markModified)
{
    m_items.erase(m_items.begin() + pos);
    if (markModified && m_doc)
        m_doc->NeedUpdate(true);
}

void ColChamps::Remove(int index)
{
    // Error 9 is raised outside 1..Count.
    if (index < 1 || index > Count())
        raiseBadIndex();
    removeAt(index - 1, true);
}

void ColChamps::Remove(const QString& key)
{
    const int pos = indexOfKey(key);
    if (pos < 0)
        raiseMissingKey();
    removeAt(pos, true);
}

void ColChamps::DeleteByFieldIndex(int16_t FieldIndex)
{
    const int pos = indexOfKey(FieldKey(FieldIndex));
    if (pos < 0)
        raiseMissingKey();
    // Unlike Remove, this does not mark the document modified.
    removeAt(pos, false);
}

void ColChamps::Clear()
{
    for (auto& c : m_items)
        c->Clear();
}

void ColChamps::ClearRow()
{
    for (auto& c : m_items)
        c->ClearRow();
}

void ColChamps::Fill(const QString& p_Code, const QString& p_Valeur)
{
    for (auto& c : m_items)
        c->Fill(p_Code, p_Valeur);
}

void ColChamps::InitDrain()
{
    // After this every field counts as absent until its Exist is set again; Drain removes those
    // still absent.
    for (auto& c : m_items)
        c->setExist(false);
}

void ColChamps::Drain()
{
    // The loop runs backwards so a removal never shifts a field not yet checked.
    for (int i = Count(); i >= 1; --i)
        if (!m_items[size_t(i - 1)]->Exist())
            removeAt(i - 1, true);
}

ClaChamp* ColChamps::Item(int index) const
{
    // An index outside 1..Count gives null, not error 9.
    if (index < 1 || index > Count())
        return nullptr;
    return m_items[size_t(index - 1)].get();
}

ClaChamp* ColChamps::Item(const QString& key) const
{
    const int pos = indexOfKey(key);
    return pos < 0 ? nullptr : m_items[size_t(pos)].get();
}

ClaChamp* ColChamps::GetItemByFieldIndex(int16_t FieldIndex) const
{
    return Item(FieldKey(FieldIndex));
}

QList<ClaChamp*> ColChamps::NewEnum() const
{
    QList<ClaChamp*> all;
    all.reserve(Count());
    for (auto& c : m_items)
        all.append(c.get());
    return all;
}

void ColChamps::SetCadreParent(ClaCadre* cadre)
{
    // Only the first reference is kept for new fields, yet the fields already held all take the
    // one passed now.
    if (!m_cadre)
        m_cadre = cadre;
    for (auto& c : m_items)
        c->SetCadreParent(cadre);
}

void ColChamps::SetExprParent(ClaExpr* expr)
{
    if (!m_expr)
        m_expr = expr;
    for (auto& c : m_items)
        c->SetExprParent(expr);
}

void ColChamps::SetDocParent(ClaDoc* doc)
{
    if (!m_doc)
        m_doc = doc;
    for (auto& c : m_items)
        c->SetDocParent(doc);
}

void ColChamps::reserve(int count)
{
    // Zero or a negative count reserves nothing.
    if (count > 0)
        m_items.reserve(size_t(count));
}

ClaChamp* ColChamps::Append(std::unique_ptr<ClaChamp> champ)
{
    // A null field and a key already held both raise 457.
    if (!champ || indexOfKey(champ->Key()) >= 0)
        throw apperr::error(457);
    // The collection's references are set, not the file's, and the document is not marked
    // modified.
    champ->SetCadreParent(m_cadre);
    champ->SetExprParent(m_expr);
    champ->SetDocParent(m_doc);
    m_items.push_back(std::move(champ));
    return m_items.back().get();
}
