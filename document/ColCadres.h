#pragma once
// Every frame of a document, of every sheet, in order of addition. Frames are
// never removed: deleting one makes it inactive, so a frame's index (from 1)
// stays valid for the life of the document. Keys compare without regard to
// case. Also carries the edition routines over the frames of the current
// series and the bookkeeping of multi-line rows.

#include <QHash>
#include <QList>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class ClaCadre;
class ClaDoc;

class ColCadres
{
public:
    ColCadres();
    ~ColCadres();
    ColCadres(const ColCadres&) = delete;
    ColCadres& operator=(const ColCadres&) = delete;

    // New active frame on sheet p_PageIdx keyed p_Nom, or by GetFreeKey when
    // p_Nom is "" or already a key; document marked modified. Null after any
    // failure, without message.
    ClaCadre* Add(int16_t p_PageIdx, const QString& p_Nom);
    // Prepares a model's frames for an edition (ModelKey, MemoIdx, RowMove;
    // row copies repeat their matrix).
    void InitEdition();
    // Makes the last frame a row copy of frame p_Matrix for the edition.
    void InitRowEdition(int16_t p_Matrix);
    void UpdateRowGroup(const QString& p_RowGroup_old, const QString& p_RowGroup_new);
    void DropRows(ClaCadre* p_Matrix);
    void SetMatrix1Row();
    // Copies the matrix's row settings to its row copies.
    void UpdateRows(ClaCadre* p_Matrix);
    // Rows of the matrix's height that fit below its top (matrix included).
    int16_t CalculateRowCount(ClaCadre* p_Matrix);
    // New frame (through Add) copying the source's geometry, options, row
    // data, fields, expressions and conditions; null after any failure.
    ClaCadre* Clone(ClaCadre* p_CadreSource, int16_t p_PageIdx, const QString& p_Nom);
    void Clear();
    void ClearRow();
    // Gives a variable's value to the frames of the current series; the
    // caller's code and value lose their trailing blanks.
    void Fill(QString& p_Code, int16_t p_RowNum, QString& p_Valeur);
    // "NumPage" and "DernierePage" for the frames of the current series.
    void FillPageNum();
    // Frames of the current series take the values of their counterparts of
    // the previous series.
    void CarbonCopy();
    // Deactivates a frame (index or key); the frame stays in the collection.
    void Delete(int index);
    void Delete(const QString& key);
    int16_t GetMatrixMaxHeight(int16_t p_PageIdx) const;
    ClaCadre* GetMatrixByGroup(const QString& p_RowGroup) const;
    int16_t GetLastRowIdx(const QString& p_RowGroup, int16_t p_RowNum) const;
    // The group whose row frames of the current series (from the document's
    // bookmark on) hold a field of that variable while none of them is row
    // p_RowNum: a value for a row the group does not have (a negative row:
    // none has it). "" otherwise (a row the group has, row 0, a variable of
    // no row frame).
    QString GroupLackingRow(const QString& p_Code, int16_t p_RowNum) const;

    // Index from 1, or key; a missing frame raises the collection's error.
    ClaCadre* Item(int index) const;
    ClaCadre* Item(const QString& key) const;
    int32_t Count() const { return static_cast<int32_t>(m_items.size()); }
    int16_t ActivesCount() const;
    ClaDoc* DocParent() const { return m_doc; }

    // Enumeration in collection order, active or not.
    QList<ClaCadre*> NewEnum() const;
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    // For the document classes.
    void SetDocParent(ClaDoc* doc);
    QString GetFreeKey() const;
    bool ExistKey(const QString& key) const;
    // For the record reader: adds a frame read from the file under its key,
    // with the collection's document, without marking the document modified;
    // a key already present raises error 457.
    ClaCadre* Append(std::unique_ptr<ClaCadre> cadre);
    // Records of the model and edition file: every active frame; one frame
    // read and added.
    void WriteFile();
    void ReadFile();

private:
    std::vector<std::unique_ptr<ClaCadre>> m_items;
    QHash<QString, int> m_index; // case-folded key -> 0-based position
    mutable int m_freeHint = 1;  // no "Cadre n" below this number is free
    ClaDoc* m_doc = nullptr;
};
