#include "rules/ColVariables.h"

#include "platform/AppError.h"
#include "platform/Excerpt.h"
#include "platform/DataFile.h"
#include "platform/MsgBox.h"
#include "rules/ClaCat.h"
#include "services/ModJournal.h"

namespace {
const QString kRoot = QStringLiteral("$");

AppError invalidArgument()
{
    return apperr::error(5);
}

AppError duplicateKey()
{
    return apperr::error(457);
}
} // namespace

ColVariables::ColVariables() = default;
ColVariables::~ColVariables() = default;

void ColVariables::SetCatParent(ClaCat* cat)
{
    if (!m_CatParent)
        m_CatParent = cat;
}

void ColVariables::insert(std::unique_ptr<ClaVariable> v)
{
    const QString k = fold(v->Key());
    if (m_index.contains(k))
        throw duplicateKey();
    m_index.insert(k, v.get());
    m_items.push_back(std::move(v));
}

void ColVariables::reindex()
{
    m_index.clear();
    for (const auto& v : m_items)
        m_index.insert(fold(v->Key()), v.get());
}

void ColVariables::InheritRowGroup(ClaVariable* v) const
{
    if (!v->IsVar() && v->IsGroup()) {
        v->SetRowGroup(v->Key());
        return;
    }
    if (v->NodeParent().isEmpty())
        return;
    ClaVariable* parent = Item(v->NodeParent());
    if (!parent)
        throw invalidArgument();
    v->SetRowGroup(parent->RowGroup());
}

ClaVariable* ColVariables::Add(const QString& p_NodeParent, const QString& p_Code, bool p_IsVar, bool p_IsGroup)
{
    try {
        if (!p_NodeParent.isEmpty()) {
            ClaVariable* parent = Item(p_NodeParent);
            if (!parent)
                throw invalidArgument();
            if (parent->IsVar())
                throw AppError(10000, QStringLiteral("Une variable ne peut pas contenir d'autres entrées"));
        }
        auto v = std::make_unique<ClaVariable>();
        v->setKey(p_Code);
        v->setNodeParent(p_NodeParent);
        v->setIsVar(p_IsVar);
        v->SetCatParent(m_CatParent);
        if (!p_IsVar)
            v->setIsGroup(p_IsGroup);
        InheritRowGroup(v.get());
        ClaVariable* raw = v.get();
        insert(std::move(v));
        return raw;
    } catch (const std::exception& e) {
        fa_App_Tracer(apperr::describe(e) + QStringLiteral("Fonction : Add(") + p_Code
                      + QStringLiteral(") ColVariables"));
        return nullptr;
    }
}

void ColVariables::Remove(int index)
{
    if (index < 1 || index > Count())
        throw invalidArgument();
    m_items.erase(m_items.begin() + (index - 1));
    reindex();
}

void ColVariables::Remove(const QString& key)
{
    ClaVariable* v = Item(key);
    if (!v)
        throw invalidArgument();
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == v) {
            Remove(int(i) + 1);
            return;
        }
}

bool ColVariables::ExistKey(const QString& p_Key) const
{
    return Item(p_Key) != nullptr;
}

QString ColVariables::GetTree(const QString& p_Var) const
{
    return trapErrors(QStringLiteral("GetTree"), QString(), [&]() -> QString {
        const ClaVariable* v = Item(p_Var);
        if (!v)
            throw invalidArgument();
        QString result;
        int guard = Count();
        while (!v->NodeParent().isEmpty()) {
            v = Item(v->NodeParent());
            if (!v || --guard < 0)
                throw invalidArgument();
            result = v->Title() + QLatin1Char('/') + result;
        }
        return result;
    }, msgbox::Information);
}

ClaVariable* ColVariables::Item(int index) const
{
    if (index < 1 || index > Count())
        return nullptr;
    return m_items[size_t(index - 1)].get();
}

ClaVariable* ColVariables::Item(const QString& key) const
{
    return m_index.value(fold(key), nullptr);
}

// An entry is saved unless it is "$" or a child of "$" (every catalogue makes
// those itself), or lies below an entry that a host placed under "$": that one
// stays in memory, and so do its descendants, whose parent would be missing
// from the file. Entries below a standard variable are saved: every catalogue
// holds their parent.
static bool isSaved(const ColVariables& col, const ClaVariable* v)
{
    if (v->Key() == kRoot)
        return false;
    const ClaVariable* e = v;
    int guard = col.Count();
    while (!e->NodeParent().isEmpty() && guard-- > 0) {
        if (e->NodeParent() == kRoot)
            return e != v && ClaCat::IsStandardKey(e->Key());
        const ClaVariable* p = col.Item(e->NodeParent());
        if (!p)
            return true;
        e = p;
    }
    return true;
}

int32_t ColVariables::ActivesCount() const
{
    int32_t n = 0;
    for (const auto& v : m_items)
        if (isSaved(*this, v.get())) {
            if (n == 32767)
                throw apperr::error(6);
            ++n;
        }
    return n;
}

void ColVariables::WriteFile()
{
    for (const auto& v : m_items) {
        if (!isSaved(*this, v.get()))
            continue;
        v->WriteFile();
        if (m_CatParent && m_CatParent->FileError != 0)
            return;
    }
}

void ColVariables::ReadFile()
{
    auto v = std::make_unique<ClaVariable>();
    v->SetCatParent(m_CatParent);
    v->ReadFile();
    if (m_CatParent && m_CatParent->FileError != 0)
        return;
    // The root's entries are never saved: one read under it could not be kept.
    if (v->NodeParent() == kRoot)
        throw AppError(apperr::BadRecord, QStringLiteral("Entrée '") + apperr::excerpt(v->Key())
                                              + QStringLiteral("' placée sous la racine des données standard '$'"));
    // An entry takes its line group from its parent, read before it; a
    // group heads its own.
    const bool groupHead = !v->IsVar() && v->IsGroup();
    if (!groupHead && !v->NodeParent().isEmpty() && !Item(v->NodeParent())) {
        if (fold(v->NodeParent()) == fold(v->Key()))
            throw AppError(apperr::BadRecord,
                           QStringLiteral("Entrée '") + apperr::excerpt(v->Key()) + QStringLiteral("' placée sous elle-même"));
        throw AppError(apperr::BadRecord, QStringLiteral("Entrée '") + apperr::excerpt(v->Key()) + QStringLiteral("' placée sous '")
                                              + apperr::excerpt(v->NodeParent())
                                              + QStringLiteral("', qui n'est pas avant elle dans le catalogue"));
    }
    InheritRowGroup(v.get());
    insert(std::move(v));
}
