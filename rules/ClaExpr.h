#pragma once
// The expression of one computed field: kind "C" (calculated), "T"
// (concatenation) or "I" (dynamic image), with its parameter fields "%1" to
// "%9". FinalExpr is built from the parameters' current values.

#include <QString>
#include <cstdint>
#include <memory>

class ColChamps;
class ClaCadre;
class ClaDoc;

class ClaExpr
{
public:
    ClaExpr();
    ~ClaExpr();
    ClaExpr(const ClaExpr&) = delete;
    ClaExpr& operator=(const ClaExpr&) = delete;

    // Clones every parameter field of the source under the same key.
    void Clone(const ClaExpr* p_ExprSource);
    // Each parameter copies the values of the source's parameter of the same key.
    void CarbonCopy(const ClaExpr* p_ExprSource);
    void Clear();
    void ClearRow();
    void Fill(const QString& p_Code, const QString& p_Valeur);
    // Kinds "C" and "I".
    void BuildFinalExpr();
    // Kind "T": formats, then braces, ASCII( ) and CHR( ). Raises AppError
    // for an unclosed brace or function, an empty ASCII( ), a CHR( ) that is
    // not a number in 0..255, a value beyond its integer range.
    void BuildFinalConcatExpr();
    static QString Nettoyage_FinalExpr(QString& text);
    static QString RemplaceAscii_FinalExpr(QString& text);
    static QString RemplaceChr_FinalExpr(QString& text);

    ClaCadre* CadreParent() const { return m_CadreParent; }
    ClaDoc* DocParent() const { return m_DocParent; }
    // Set while unset; always passed on to the parameter fields.
    void SetCadreParent(ClaCadre* p);
    void SetDocParent(ClaDoc* p);

    const QString& Key() const { return m_Key; }
    void setKey(const QString& v) { m_Key = v; }
    const QString& ParamExpr() const { return m_ParamExpr; }
    void setParamExpr(const QString& v) { m_ParamExpr = v; }
    const QString& FinalExpr() const { return m_FinalExpr; }
    void setFinalExpr(const QString& v) { m_FinalExpr = v; }
    bool Exist() const { return m_Exist; }
    void setExist(bool v) { m_Exist = v; }
    // Number of the picture the print placed for an image field (0 none):
    // whatever number the frame's control gives.
    int32_t ObjectIndex() const { return m_ObjectIndex; }
    void setObjectIndex(int32_t v) { m_ObjectIndex = v; }
    const QString& DataType() const { return m_DataType; }
    void setDataType(const QString& v) { m_DataType = v; }

    // The parameter fields, keyed "%1".."%9" (owned).
    ColChamps& Champs() { return *m_Champs; }
    const ColChamps& Champs() const { return *m_Champs; }

    // Records of the document file (DocParent's file state).
    void WriteFile();
    void ReadFile();
    void ReadFile_v1();
    void ReadFile_v7();
    // The format in braces that follows the first placeholder of parameter i
    // in the text, before the next "%"; "" when none.
    static QString GetParamFormat(const QString& text, int i);

private:
    void readParams(int16_t nbParams);

    QString m_Key;
    QString m_DataType = QStringLiteral("I");
    QString m_ParamExpr, m_FinalExpr;
    bool m_Exist = false;
    int32_t m_ObjectIndex = 0;
    std::unique_ptr<ColChamps> m_Champs;
    ClaCadre* m_CadreParent = nullptr;
    ClaDoc* m_DocParent = nullptr;
};
