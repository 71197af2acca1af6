#pragma once
// The sheets of a document. Sheets are never taken out: deleting one makes it
// inactive with number 0, so a sheet's collection index (from 1) never
// changes. The active sheets carry the numbers 1 to ActivesCount in PageNum.

#include <QList>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class ClaDoc;
class ClaPage;

class ColPages
{
public:
    ColPages();
    ~ColPages();
    ColPages(const ColPages&) = delete;
    ColPages& operator=(const ColPages&) = delete;

    // Adds a sheet at the end of the collection, numbered p_NumPage (the later
    // sheets move up) or appended with the next number when p_NumPage is 0 or
    // beyond. Null after a failure (trapped silently).
    ClaPage* Add(int16_t p_NumPage);
    // Deactivates the sheet and renumbers the others.
    void Delete(int vntIndexKey);
    // Index of the first sheet (collection order, deleted ones not skipped) numbered p_PageNum; 0 = none.
    int16_t GetIdxOfNum(int16_t p_PageNum) const;
    // Head of the continuation chain p_Page belongs to.
    ClaPage* GetFirstPageFollowing(ClaPage* p_Page) const;
    // Last index of the continuation sheets that follow p_PageIdx in the collection.
    int16_t GetLastPageFollowing(int16_t p_PageIdx) const;
    // Numbers the sheets of the current series (from the document's BookMark).
    void FillPageNum(bool p_NewHeader);
    // Right-trims both texts (the caller's too), then gives them to the copies of the current series.
    void FillExemp(QString& p_Code, QString& p_Valeur);
    void EvaluateExemp(int16_t p_nbCopy);

    ClaDoc* DocParent() const { return m_DocParent; }
    ClaPage* Item(int vntIndexKey) const;   // error 9 when out of range
    QList<ClaPage*> NewEnum() const;         // every sheet, deleted ones included
    int32_t Count() const { return int32_t(m_Items.size()); }
    // Enumeration in collection order (items are std::unique_ptr<ClaPage>).
    auto begin() const { return m_Items.begin(); }
    auto end() const { return m_Items.end(); }
    int16_t ActivesCount() const;

    // ---- Internal to the document model ----
    // Every sheet numbered p_From or more gets PageNum + p_Delta.
    void DecalerPageNum(int16_t p_From, int16_t p_Delta);
    void SetDocParent(ClaDoc* doc) { if (!m_DocParent) m_DocParent = doc; }
    // For the record reader: appends a sheet as it is (parent given, no number
    // rule, document not marked modified) and returns it.
    ClaPage* Append(std::unique_ptr<ClaPage> page);
    // Records of the model and edition file: every active sheet in PageNum
    // order; one sheet read and appended.
    void WriteFile();
    void ReadFile();

private:
    std::vector<std::unique_ptr<ClaPage>> m_Items;
    ClaDoc* m_DocParent = nullptr;
};
