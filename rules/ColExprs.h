#pragma once
// The expressions of one frame's computed fields, in insertion order, owned;
// indexed from 1 and keyed ("TxIdx n") without regard to case.

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "rules/ClaExpr.h"

class ClaCadre;
class ClaDoc;

class ColExprs
{
public:
    ColExprs();
    ~ColExprs();
    ColExprs(const ColExprs&) = delete;
    ColExprs& operator=(const ColExprs&) = delete;

    // New expression with both parents; null when the key exists.
    ClaExpr* Add(const QString& p_Key);
    // Add, then DataType, ParamExpr and the parameters of the source; null on error.
    ClaExpr* Clone(const QString& p_Key, const ClaExpr* p_ExprSource);
    // Removes (index from 1, or key) and marks the document modified; an
    // absent one raises.
    void Remove(int index);
    void Remove(const QString& key);
    void Clear();
    void ClearRow();
    void Fill(const QString& p_Code, const QString& p_Valeur);
    void InitDrain();
    void Drain();

    ClaCadre* CadreParent() const { return m_CadreParent; }
    ClaDoc* DocParent() const { return m_DocParent; }
    // Raises AppError when absent.
    ClaExpr* Item(int index) const;
    ClaExpr* Item(const QString& key) const;
    // "TxIdx" + blank + n; null when absent.
    ClaExpr* GetItemByFieldIndex(int16_t FieldIndex) const;
    int32_t Count() const { return static_cast<int32_t>(m_items.size()); }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    // Records of the document file.
    void WriteFile();
    void ReadFile();
    void SetCadreParent(ClaCadre* p);
    void SetDocParent(ClaDoc* p);

private:
    int indexOf(const QString& key) const;

    std::vector<std::unique_ptr<ClaExpr>> m_items;
    ClaCadre* m_CadreParent = nullptr;
    ClaDoc* m_DocParent = nullptr;
};
