#include "rules/ColVariables.h"

#include "platform/AppError.h"
#include "platform/Excerpt.h"
#include "platform/DataFile.h"
#include "platform/MsgBox.h"
#include "rules/ClaCat.h"
#include "services/ModJournal.h"

#include <QSet>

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
        fa_App_Tracer(apperr::describe(e) + QStringLiteral(" Fonction : Add(") + p_Code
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
//
// One flag per entry, in collection order, worked out in one pass over the
// parent chains: what is known of an ancestor is kept and never walked again,
// so a catalogue nested thousands of levels deep costs no more than a flat one.
std::vector<bool> ColVariables::savedFlags() const
{
    // Whether the entries below e are saved, e being met as an ancestor: yes
    // at the top, below a missing parent or in a loop of parents; under "$",
    // only when e is a standard entry.
    QHash<const ClaVariable*, bool> below;
    below.reserve(qsizetype(m_items.size()));
    std::vector<const ClaVariable*> chain;
    const auto belowOf = [&](const ClaVariable* first) {
        chain.clear();
        QSet<const ClaVariable*> seen;
        const ClaVariable* e = first;
        bool result = true;
        for (;;) {
            if (const auto known = below.constFind(e); known != below.constEnd()) {
                result = *known;
                break;
            }
            if (e->NodeParent().isEmpty()) {
                result = true;
                chain.push_back(e);
                break;
            }
            if (e->NodeParent() == kRoot) {
                result = ClaCat::IsStandardKey(e->Key());
                chain.push_back(e);
                break;
            }
            const ClaVariable* p = Item(e->NodeParent());
            if (!p || seen.contains(e)) {
                result = true;
                chain.push_back(e);
                break;
            }
            seen.insert(e);
            chain.push_back(e);
            e = p;
        }
        for (const ClaVariable* c : chain)
            below.insert(c, result);
        return result;
    };
    std::vector<bool> flags;
    flags.reserve(m_items.size());
    for (const auto& owned : m_items) {
        const ClaVariable* v = owned.get();
        bool saved = true;
        if (v->Key() == kRoot || v->NodeParent() == kRoot)
            saved = false;
        else if (!v->NodeParent().isEmpty())
            if (const ClaVariable* p = Item(v->NodeParent()))
                saved = belowOf(p);
        flags.push_back(saved);
    }
    return flags;
}

int32_t ColVariables::ActivesCount() const
{
    int32_t n = 0;
    for (const bool saved : savedFlags())
        if (saved) {
            if (n == 32767)
                throw apperr::error(6);
            ++n;
        }
    return n;
}

std::vector<const ClaVariable*> ColVariables::KeptInMemory() const
{
    const std::vector<bool> flags = savedFlags();
    std::vector<const ClaVariable*> kept;
    for (size_t i = 0; i < m_items.size(); ++i) {
        const ClaVariable* v = m_items[i].get();
        if (flags[i] || v->Key() == kRoot || (v->NodeParent() == kRoot && ClaCat::IsStandardKey(v->Key())))
            continue;
        kept.push_back(v);
    }
    return kept;
}

void ColVariables::WriteFile()
{
    const std::vector<bool> flags = savedFlags();
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (!flags[i])
            continue;
        m_items[i]->WriteFile();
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
