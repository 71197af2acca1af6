#pragma once
// The conditions of one field, frame or copy, in insertion order, owned;
// indexed from 1 and keyed ("Cond n") without regard to case (keys compare
// case-folded, through an index of the collection's own). FirstKey
// names the head of the chain that the owner's walker follows.

#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "rules/ClaCond.h"

class ClaChamp;
class ClaCadre;
class ClaExemp;
class ClaDoc;

class ColConds
{
public:
    // The most conditions one walk of a chain visits.
    static constexpr int kMaxSteps = 100;

    ColConds();
    ~ColConds();
    ColConds(const ColConds&) = delete;
    ColConds& operator=(const ColConds&) = delete;

    // New condition under p_Key, or under the first free "Cond n" when p_Key
    // is empty or taken. Null after any error, without message.
    ClaCond* Add(const QString& p_Key = QString());
    // Add, then copies every stored attribute of the source and its values
    // that are not multi-line. Null after any error, without message.
    ClaCond* Clone(const ClaCond* p_CondSource, const QString& p_Key);
    // Copies every condition of the source (a frame's or a field's) with its
    // format switch. Into an empty collection the chain comes whole, head
    // included; beside existing conditions the copies come unchained.
    void CloneAll(const ColConds& p_Source);
    // Key of the first condition whose NextKey(0) or NextKey(1) is p_Key
    // (exact comparison); "" when none.
    QString Get1KeyRef(const QString& p_Key) const;
    // Removes a condition unless it heads a chain of two or more or another
    // names it (critical box, nothing removed). An absent one raises.
    void Remove(int index);
    void Remove(const QString& key);
    void RemoveAll();
    void Clear();
    void ClearRow();
    void ClearStep();
    void Fill(const QString& p_Code, const QString& p_Valeur);
    void Evaluate();
    // True when no chain from FirstKey loops and every key named exists.
    bool RingControl();

    const QString& FirstKey() const { return m_FirstKey; }
    // Ignored for a key no condition has; refused (box) for a referenced one.
    void setFirstKey(const QString& NewKey);
    // The head of a copied chain: takes the key of the condition that has it
    // (nothing when none has it), without the refusal above, so that a copy
    // keeps its source's head even where another condition names it.
    void TakeFirstKey(const QString& key);
    bool ActFormat() const { return m_ActFormat; }
    void setActFormat(bool v) { m_ActFormat = v; }

    // Index from 1, or key; raises AppError when absent.
    ClaCond* Item(int index) const;
    ClaCond* Item(const QString& key) const;
    // Null when absent.
    ClaCond* Find(const QString& key) const;
    int32_t Count() const { return static_cast<int32_t>(m_items.size()); }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    // Walks the chain from FirstKey: at most kMaxSteps conditions; ends at an
    // empty next key or at a condition not evaluated (Result < 0), which is
    // not applied. `apply` receives each condition and its set (Result).
    // A next key naming no condition raises AppError to the caller.
    // Returns the number of conditions applied.
    int Walk(const std::function<void(ClaCond&, int)>& apply) const;

    ClaChamp* ChampParent() const { return m_ChampParent; }
    ClaCadre* CadreParent() const { return m_CadreParent; }
    ClaExemp* ExempParent() const { return m_ExempParent; }
    ClaDoc* DocParent() const { return m_DocParent; }
    void SetChampParent(ClaChamp* p) { if (!m_ChampParent) m_ChampParent = p; }
    void SetCadreParent(ClaCadre* p) { if (!m_CadreParent) m_CadreParent = p; }
    void SetExempParent(ClaExemp* p) { if (!m_ExempParent) m_ExempParent = p; }
    void SetDocParent(ClaDoc* p) { if (!m_DocParent) m_DocParent = p; }

    // Records of the document file (DocParent's file state).
    void WriteFile();
    void ReadFile();

private:
    int indexOf(const QString& key) const; // 0-based, -1 when absent
    QString freeKey() const;
    void giveParents(ClaCond* c) const;
    bool checkKey(const QString& key) const;
    void removeAt(int pos);
    // Takes c as the collection's last condition, into the key index.
    ClaCond* append(std::unique_ptr<ClaCond> c);
    // The index entry of a case-folded key: the first condition, in
    // insertion order, that has it, or none.
    void reindex(const QString& folded);
    // A held condition's key changed from old to now (ClaCond::setKey).
    void keyChanged(const QString& old, const QString& now);

    std::vector<std::unique_ptr<ClaCond>> m_items;
    // Case-folded key -> the first condition that has it: Find, Item, Add
    // and the file reader look keys up here, kept in step by every change
    // of the conditions or of their keys.
    QHash<QString, ClaCond*> m_index;
    QString m_FirstKey;
    bool m_ActFormat = false;
    ClaChamp* m_ChampParent = nullptr;
    ClaCadre* m_CadreParent = nullptr;
    ClaExemp* m_ExempParent = nullptr;
    ClaDoc* m_DocParent = nullptr;

    friend class ClaCond;
};
