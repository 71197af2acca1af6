#pragma once
// The fields of a frame's text, or the parameter fields of an expression:
// an owning collection of ClaChamp in insertion order, indexed from 1 and
// keyed without regard to case.

#include <QList>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class ClaChamp;
class ClaCadre;
class ClaExpr;
class ClaDoc;

class ColChamps
{
public:
    ColChamps();
    ~ColChamps();
    ColChamps(const ColChamps&) = delete;
    ColChamps& operator=(const ColChamps&) = delete;

    // New field bound to p_Variable. A 16-bit key n gives the key "TxIdx n"
    // ("TxIdx" + the number with its leading blank when not negative); a text
    // key is used as it is. Traps every error ("Fonction : Add (code)") and
    // gives null.
    ClaChamp* Add(int16_t key, const QString& p_Variable);
    ClaChamp* Add(const QString& key, const QString& p_Variable);
    // New field copying the source's attributes, its value (not for a row
    // field) and its conditions. Traps its errors ("Fonction : Clone (key)").
    ClaChamp* Clone(int16_t key, ClaChamp* p_champSource);
    ClaChamp* Clone(const QString& key, ClaChamp* p_champSource);
    // Removes a field (index from 1, or key); the document is marked modified.
    // A missing field is the collection's error to the caller.
    void Remove(int index);
    void Remove(const QString& key);
    // Removes the field keyed from that field number, without marking the
    // document modified; a missing field is an error to the caller.
    void DeleteByFieldIndex(int16_t FieldIndex);

    void Clear();
    void ClearRow();
    void Fill(const QString& p_Code, const QString& p_Valeur);
    void InitDrain();
    void Drain();

    ClaCadre* CadreParent() const { return m_cadre; }
    ClaExpr* ExprParent() const { return m_expr; }
    ClaDoc* DocParent() const { return m_doc; }

    // Index from 1, or key; null when absent (no error).
    ClaChamp* Item(int index) const;
    ClaChamp* Item(const QString& key) const;
    ClaChamp* GetItemByFieldIndex(int16_t FieldIndex) const;
    int32_t Count() const { return static_cast<int32_t>(m_items.size()); }
    // Room for `count` fields in all, before a reader adds them one by one.
    void reserve(int count);

    // Enumeration in collection order.
    QList<ClaChamp*> NewEnum() const;
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    // For the document classes: each keeps the first reference it is given
    // and passes it on to the fields already held.
    void SetCadreParent(ClaCadre* cadre);
    void SetExprParent(ClaExpr* expr);
    void SetDocParent(ClaDoc* doc);

    // For the record reader: adds a field read from the file under its key,
    // with the collection's references, without marking the document
    // modified; a key already present raises error 457.
    ClaChamp* Append(std::unique_ptr<ClaChamp> champ);
    // Records of the model and edition file: every field; one field read and added.
    void WriteFile();
    void ReadFile();

    // The key made from a field number: "TxIdx 5", "TxIdx-3".
    static QString FieldKey(int16_t FieldIndex);

private:
    int indexOfKey(const QString& key) const; // 0-based, -1 when absent
    ClaChamp* cloneUnder(const QString& key, const QString& shownKey, ClaChamp* p_champSource);
    void removeAt(int pos, bool markModified);

    std::vector<std::unique_ptr<ClaChamp>> m_items;
    ClaCadre* m_cadre = nullptr;
    ClaExpr* m_expr = nullptr;
    ClaDoc* m_doc = nullptr;
};
