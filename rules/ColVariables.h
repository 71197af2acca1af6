#pragma once
// The entries of one catalogue in insertion order (a node before its
// children), owned; indexed from 1 and keyed without regard to case.

#include <QHash>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "rules/ClaVariable.h"

class ClaCat;

class ColVariables
{
public:
    ColVariables();
    ~ColVariables();
    ColVariables(const ColVariables&) = delete;
    ColVariables& operator=(const ColVariables&) = delete;

    // Adds an entry under p_NodeParent ("" for the top). Null when the parent
    // is missing or is a variable, or the key exists; the failure is logged.
    ClaVariable* Add(const QString& p_NodeParent, const QString& p_Code, bool p_IsVar, bool p_IsGroup);
    // Removes an entry; an absent one raises the collection's error.
    void Remove(int index);
    void Remove(const QString& key);
    bool ExistKey(const QString& p_Key) const;
    // Titles of the entry's ancestors from the top, each followed by "/".
    // An absent key shows "Fonction : GetTree" and gives "".
    QString GetTree(const QString& p_Var) const;
    ClaCat* CatParent() const { return m_CatParent; }
    // Index from 1, or key; null when absent (no error).
    ClaVariable* Item(int index) const;
    ClaVariable* Item(const QString& key) const;
    int32_t Count() const { return static_cast<int32_t>(m_items.size()); }
    // Entries that are saved: neither "$" nor a child of "$", nor below an
    // entry a host placed under "$". Raises error 6 beyond 32767.
    int32_t ActivesCount() const;
    // The entries that stay in memory only because a host placed them, or an
    // entry above them, under "$", in collection order (a parent before its
    // children); none for a catalogue that saves whole.
    std::vector<const ClaVariable*> KeptInMemory() const;

    // Enumeration in insertion order (elements are std::unique_ptr<ClaVariable>).
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    // Internal to the catalogue.
    void SetCatParent(ClaCat* cat);
    void InheritRowGroup(ClaVariable* v) const;
    void WriteFile();
    // Reads one Var record into a new entry; a record placed under "$" is
    // refused (error 10002), as the root's entries are never saved.
    void ReadFile();

private:
    // Adds under the entry's key; raises 457 when the key exists.
    void insert(std::unique_ptr<ClaVariable> v);
    static QString fold(const QString& key) { return key.toCaseFolded(); }
    void reindex();
    // Whether each entry, in collection order, is saved.
    std::vector<bool> savedFlags() const;

    std::vector<std::unique_ptr<ClaVariable>> m_items;
    QHash<QString, ClaVariable*> m_index;
    ClaCat* m_CatParent = nullptr;
};
