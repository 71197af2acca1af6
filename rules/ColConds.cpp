/*
 * Keeps the conditions of a field, frame or copy as owned objects in insertion order, with a
 * case-folded key index that points each key at the first condition holding it. Every change of
 * membership or of a key passes through append, reindex or keyChanged, so Find, Item and Add all
 * see the same index. The conditions form a chain from FirstKey through each one's two next keys:
 * RingControl checks that chain, Walk follows it by each condition's Result, and the removal and
 * head setters refuse changes that would break it. WriteFile puts the head first so that ReadFile,
 * which makes its first record the head, restores it.
 */
#include "rules/ColConds.h"

#include "document/ClaChamp.h"
#include "document/ClaDoc.h"
#include "platform/AppError.h"
#include "platform/MsgBox.h"

#include <QHash>

namespace {
const QString CRLF = QStringLiteral("\r\n");

AppError absentKey()
{
    return apperr::error(5);
}

AppError absentIndex()
{
    return apperr::error(9);
}
} // namespace

ColConds::ColConds() = default;

ColConds::~ColConds() = default;

// Finds the condition through the index, then its position by comparing pointers; -1 when the
// folded key is unknown.
int ColConds::indexOf(const QString& key) const
{
    const ClaCond* c = m_index.value(key.toCaseFolded());
    if (!c)
        return -1;
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].get() == c)
            return int(i);
    return -1;
}

// With A "Cond 1" and B "COND 1" both folding to "cond 1", removing A re-points the entry to B
// instead of dropping it.
void ColConds::reindex(const QString& folded)
{
    for (const auto& c : m_items)
        if (c->Key().toCaseFolded() == folded) {
            m_index.insert(folded, c.get());
            return;
        }
    m_index.remove(folded);
}

// Both keys are resolved again: the old one may still be held by another condition, and the new
// one keeps an earlier holder when one exists.
void ColConds::keyChanged(const QString& old, const QString& now)
{
    reindex(old.toCaseFolded());
    reindex(now.toCaseFolded());
}

ClaCond* ColConds::append(std::unique_ptr<ClaCond> c)
{
    ClaCond* raw = c.get();
    // The holder link is how the condition reports later key changes back through keyChanged.
    raw->m_Holder.conds = this;
    m_items.push_back(std::move(c));
    const QString folded = raw->Key().toCaseFolded();
    // A folded key already present keeps its earlier holder, so the first condition in insertion
    // order wins.
    if (!m_index.contains(folded))
        m_index.insert(folded, raw);
    return raw;
}

QString ColConds::freeKey() const
{
    // Returns the lowest unused number: with "Cond 1" and "Cond 3" held, "Cond 2"; the loop ends
    // because the index is finite.
    for (int n = 1;; ++n) {
        const QString k = QStringLiteral("Cond ") + QString::number(n);
        if (!m_index.contains(k.toCaseFolded()))
            return k;
    }
}

void ColConds::giveParents(ClaCond* c) const
{
    c->SetChampParent(m_ChampParent);
    c->SetCadreParent(m_CadreParent);
    c->SetExempParent(m_ExempParent);
    c->SetDocParent(m_DocParent);
}

ClaCond* ColConds::Add(const QString& p_Key)
{
    try {
        // A taken key is not refused but replaced by a free one, so callers must read the key back
        // from the result.
        const QString key = (p_Key.isEmpty() || m_index.contains(p_Key.toCaseFolded())) ? freeKey() : p_Key;
        auto c = std::make_unique<ClaCond>();
        c->setKey(key);
        giveParents(c.get());
        // Both colour sets start from the field's own text and background colours.
        if (m_ChampParent) {
            for (int idx = 0; idx <= 1; ++idx) {
                c->setForeColor(idx, m_ChampParent->ForeColorValue());
                c->setBackColor(idx, m_ChampParent->TextBkColorValue());
            }
        }
        // The first condition added becomes the head of the chain.
        if (m_items.empty())
            m_FirstKey = key;
        ClaCond* raw = append(std::move(c));
        if (m_DocParent)
            m_DocParent->NeedUpdate(true);
        return raw;
    } catch (...) {
        return nullptr;
    }
}

void ColConds::CloneAll(const ColConds& p_Source)
{
    if (&p_Source == this)
        return;
    const int n = p_Source.Count();
    // Decided before copying, since the copies themselves make Count non-zero.
    const bool unchained = Count() > 0;
    for (int i = 1; i <= n; ++i) {
        const ClaCond* src = p_Source.Item(i);
        ClaCond* c = Clone(src, src->Key());
        // Copies placed beside existing conditions get both next keys cleared, so they join no
        // chain.
        if (c && unchained) {
            c->setNextKey(0, QString());
            c->setNextKey(1, QString());
        }
    }
    // Into an empty collection the source's head is taken without the reference check of
    // setFirstKey.
    if (!unchained)
        TakeFirstKey(p_Source.FirstKey());
    setActFormat(p_Source.ActFormat());
}

ClaCond* ColConds::Clone(const ClaCond* p_CondSource, const QString& p_Key)
{
    if (!p_CondSource)
        return nullptr;
    ClaCond* c = Add(p_Key);
    if (!c)
        return nullptr;
    const ClaCond& s = *p_CondSource;
    c->setTitle(s.Title());
    c->setExp1(s.Exp1());
    c->setExp2(s.Exp2());
    c->setOpe(s.Ope());
    c->setDataType(s.DataType());
    c->setTypeExp2(s.TypeExp2());
    c->setBinCompare(s.BinCompare());
    c->setIsRow1(s.IsRow1());
    c->setIsRow2(s.IsRow2());
    c->m_Sets = s.m_Sets;
    for (int idx = 0; idx <= 1; ++idx) {
        c->setActHide(idx, s.ActHide(idx));
        c->setActColor(idx, s.ActColor(idx));
        c->setActFont(idx, s.ActFont(idx));
        c->setActBefore(idx, s.ActBefore(idx));
        c->setActAfter(idx, s.ActAfter(idx));
        c->setActEx(idx, s.ActEx(idx));
        c->setActQty(idx, s.ActQty(idx));
        c->setActPosition(idx, s.ActPosition(idx));
    }
    // Multi-line values are not copied; the second value is copied only when TypeExp2 is 1 and it
    // is not multi-line.
    if (!c->IsRow1())
        c->setValue1(s.Value1());
    if (c->TypeExp2() == 1 && !c->IsRow2())
        c->setValue2(s.Value2());
    return c;
}

QString ColConds::Get1KeyRef(const QString& p_Key) const
{
    // Exact, case-sensitive comparison, unlike the case-folded lookup of Find.
    for (const auto& c : m_items)
        if (c->NextKey(0) == p_Key || c->NextKey(1) == p_Key)
            return c->Key();
    return QString();
}

void ColConds::removeAt(int pos)
{
    const QString k = m_items[size_t(pos)]->Key();
    // A lone head may be removed; a head with other conditions beside it may not.
    if (k == m_FirstKey && m_items.size() >= 2) {
        msgbox::show(QStringLiteral("Impossible de supprimer la première condition."),
                     msgbox::Critical | msgbox::OKOnly, QStringLiteral("Suppression d'une condition"));
        return;
    }
    // Refused while any condition names it as a next key; the box shows the title of the first one
    // found.
    const QString ref = Get1KeyRef(k);
    if (!ref.isEmpty()) {
        const ClaCond* r = Find(ref);
        msgbox::show(QStringLiteral("Impossible de supprimer cette condition.") + CRLF
                         + QStringLiteral("Celle-ci est référencée dans : ") + (r ? r->Title() : QString()),
                     msgbox::Critical | msgbox::OKOnly, QStringLiteral("Suppression d'une condition"));
        return;
    }
    m_items.erase(m_items.begin() + pos);
    // Lets another condition with the same folded key, if any, take over the index entry.
    reindex(k.toCaseFolded());
    if (m_items.empty())
        m_FirstKey.clear();
    if (m_DocParent)
        m_DocParent->NeedUpdate(true);
}

void ColConds::Remove(int index)
{
    if (index < 1 || index > Count())
        throw absentIndex();
    removeAt(index - 1);
}

void ColConds::Remove(const QString& key)
{
    const int pos = indexOf(key);
    if (pos < 0)
        throw absentKey();
    removeAt(pos);
}

void ColConds::RemoveAll()
{
    if (m_items.empty())
        return;
    // The index is emptied before the conditions are destroyed, so it never holds a pointer to a
    // freed condition.
    m_index.clear();
    while (!m_items.empty())
        m_items.pop_back();
    m_FirstKey.clear();
    if (m_DocParent)
        m_DocParent->NeedUpdate(true);
}

void ColConds::Clear()
{
    // Clears both values of every condition, where ClearRow clears only the multi-line ones.
    for (const auto& c : m_items) {
        c->Clear(1);
        c->Clear(2);
    }
}

void ColConds::ClearRow()
{
    for (const auto& c : m_items) {
        if (c->IsRow1())
            c->Clear(1);
        if (c->IsRow2())
            c->Clear(2);
    }
}

void ColConds::ClearStep()
{
    for (const auto& c : m_items)
        c->setStep(0);
}

void ColConds::Fill(const QString& p_Code, const QString& p_Valeur)
{
    for (const auto& c : m_items) {
        // Codes compare exactly; the second expression is filled only when TypeExp2 is 1.
        if (c->Exp1() == p_Code)
            c->Fill(1, p_Valeur);
        if (c->Exp2() == p_Code && c->TypeExp2() == 1)
            c->Fill(2, p_Valeur);
    }
}

void ColConds::Evaluate()
{
    for (const auto& c : m_items)
        c->Evaluate();
}

// True when every condition reached from key exists and no chain from it
// comes back to a condition it passed. Each condition is walked once (a
// depth-first walk with its own stack, whatever the length of the chain):
// one already known sound is not walked again from another path.
bool ColConds::checkKey(const QString& key) const
{
    enum : char { Unseen, OnPath, Sound };
    QHash<const ClaCond*, char> state;
    struct Step {
        const ClaCond* cond;
        int next;   // the next key to follow (0, 1), 2 once both are done
    };
    std::vector<Step> path;
    // Fails on an unknown key or on one already on the current path, which is a loop; a Sound
    // condition is accepted without being walked again.
    auto enter = [&](const QString& k) {
        const ClaCond* c = Find(k);
        if (!c)
            return false;
        char& s = state[c];
        if (s == OnPath)
            return false;
        if (s == Unseen) {
            s = OnPath;
            path.push_back({c, 0});
        }
        return true;
    };
    if (!enter(key))
        return false;
    // With A naming B and B naming A, both go on the path, then B reaches A while it is OnPath and
    // the check fails. With A naming B and C and B naming C, C is Sound after B's branch and A's
    // second key accepts it at once.
    while (!path.empty()) {
        Step& top = path.back();
        if (top.next == 2) {
            state[top.cond] = Sound;
            path.pop_back();
            continue;
        }
        const QString next = top.cond->NextKey(top.next);
        // Advanced before enter, whose push_back can move the path's storage and leave top
        // referring to freed memory.
        ++top.next;
        if (!next.isEmpty() && !enter(next))
            return false;
    }
    return true;
}

// An empty collection passes; otherwise only conditions reachable from the head are checked, and a
// head naming no condition fails.
bool ColConds::RingControl()
{
    // the walk keeps its own marks: the conditions' steps stay as they are
    return m_items.empty() || checkKey(m_FirstKey);
}

void ColConds::setFirstKey(const QString& NewKey)
{
    const ClaCond* c = Find(NewKey);
    if (!c)
        return;
    // Stores the condition's own spelling: given "cond 2", "Cond 2" is kept.
    const QString key = c->Key();
    const QString ref = Get1KeyRef(key);
    if (!ref.isEmpty()) {
        const ClaCond* r = Find(ref);
        msgbox::show(QStringLiteral("Cette condition ne peut pas être en première position.") + CRLF
                         + QStringLiteral("Celle-ci est référencée dans : ") + (r ? r->Title() : QString()),
                     msgbox::Critical | msgbox::OKOnly, QStringLiteral("Première condition"));
        return;
    }
    m_FirstKey = key;
}

void ColConds::TakeFirstKey(const QString& key)
{
    if (const ClaCond* c = Find(key))
        m_FirstKey = c->Key();
}

ClaCond* ColConds::Item(int index) const
{
    if (index < 1 || index > Count())
        throw absentIndex();
    return m_items[size_t(index - 1)].get();
}

ClaCond* ColConds::Item(const QString& key) const
{
    ClaCond* c = Find(key);
    if (!c)
        throw absentKey();
    return c;
}

ClaCond* ColConds::Find(const QString& key) const
{
    return m_index.value(key.toCaseFolded());
}

int ColConds::Walk(const std::function<void(ClaCond&, int)>& apply) const
{
    QString key = m_FirstKey;
    int count = 0, applied = 0;
    // The cap stops a looping chain after kMaxSteps visits. For example, with A at Result 1 and
    // NextKey(1) naming B at Result -1, A is applied, B ends the walk unapplied, and 1 is
    // returned.
    while (!key.isEmpty() && count < kMaxSteps) {
        ClaCond* c = Find(key);
        if (!c)
            throw absentKey();
        ++count;
        const int set = c->Result();
        if (set < 0)
            break;
        apply(*c, set);
        ++applied;
        key = c->NextKey(set);
    }
    return applied;
}

// ---------------------------------------------------------------- records

void ColConds::WriteFile()
{
    if (m_items.empty())
        return;
    // The head is written first so that ReadFile, which makes the first record read the head, gets
    // the same head back.
    ClaCond* first = Find(m_FirstKey);
    if (first) {
        first->WriteFile();
        // The first write error stops the remaining records.
        if (m_DocParent && m_DocParent->FileError != 0)
            return;
    }
    for (const auto& c : m_items) {
        if (c.get() == first)
            continue;
        c->WriteFile();
        if (m_DocParent && m_DocParent->FileError != 0)
            return;
    }
}

void ColConds::ReadFile()
{
    auto c = std::make_unique<ClaCond>();
    giveParents(c.get());
    c->ReadFile();
    // A failed read adds nothing to the collection.
    if (m_DocParent && m_DocParent->FileError != 0)
        return;
    // A key already read, whatever its case, is a duplicate (457), as
    // Find sees it: both look in the collection's case-folded index.
    if (m_index.contains(c->Key().toCaseFolded()))
        throw apperr::error(457);
    if (m_items.empty())
        m_FirstKey = c->Key();
    // Any condition read with a colour or font action in either set turns the format switch on;
    // reading never turns it off.
    for (int idx = 0; idx <= 1; ++idx)
        if (c->ActColor(idx) || c->ActFont(idx))
            m_ActFormat = true;
    append(std::move(c));
}
