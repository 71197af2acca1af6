#pragma once
// The copies of one sheet, keyed ("Exemp 1"...) without regard to case, in
// insertion order. A collection may have no parents (the document's list of
// distinct copies and its working list).

#include <QList>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class ClaDoc;
class ClaPage;
class ClaExemp;

class ColExemps
{
public:
    ColExemps();
    ~ColExemps();
    ColExemps(const ColExemps&) = delete;
    ColExemps& operator=(const ColExemps&) = delete;

    // New copy under p_Key, or under the document's first free key when p_Key
    // is ""; null when the key is already here or on failure (no message).
    ClaExemp* Add(const QString& p_Key);
    // New copy taking the source's attributes and conditions; null when the
    // key is already here (no message).
    ClaExemp* Clone(ClaExemp* p_ExempSource);
    void Fill(const QString& p_Code, const QString& p_Valeur);
    void Evaluate(int16_t p_nbCopy);
    bool ExistKey(const QString& p_Key) const;          // without regard to case
    void Remove(int vntIndexKey);
    void Remove(const QString& vntIndexKey);
    int16_t GetIdxOfNum(int16_t p_Order) const;         // first copy of that order, 0 = none
    int16_t GetIdxOfKey(const QString& p_Key) const;    // exact comparison, 0 = none
    int16_t GetMaxOrder() const;
    void DecalerOrdre(int16_t p_Rang, int16_t p_Sens);

    ClaPage* PageParent() const { return m_PageParent; }
    ClaDoc* DocParent() const { return m_DocParent; }
    QList<ClaExemp*> NewEnum() const;
    ClaExemp* Item(int vntIndexKey) const;             // error 9 when out of range
    ClaExemp* Item(const QString& vntIndexKey) const;  // error 5 when the key is missing
    int32_t Count() const { return int32_t(m_Items.size()); }
    // Enumeration in collection order (items are std::unique_ptr<ClaExemp>).
    auto begin() const { return m_Items.begin(); }
    auto end() const { return m_Items.end(); }
    int16_t SelectCount() const;

    // ---- Internal to the document model ----
    void SetPageParent(ClaPage* page) { if (!m_PageParent) m_PageParent = page; }
    void SetDocParent(ClaDoc* doc) { if (!m_DocParent) m_DocParent = doc; }
    // For the record reader: adds a copy read from a file under its own key,
    // giving it the collection's parents, without marking the document
    // modified; null (and the copy dropped) when the key is already here.
    ClaExemp* Insert(std::unique_ptr<ClaExemp> exemp);
    // Records of the model and edition file: the sheet's copies in Order;
    // one copy read and added.
    void WriteFile();
    void ReadFile();

private:
    int indexOfKey(const QString& key) const;          // 0-based, -1 when missing
    void removeAt(int pos);

    std::vector<std::unique_ptr<ClaExemp>> m_Items;
    ClaPage* m_PageParent = nullptr;
    ClaDoc* m_DocParent = nullptr;
};
