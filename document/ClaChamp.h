#pragma once
// A field of a frame's text (or a parameter of an expression): the catalogue
// variable it shows, how its value is formatted (data type, pattern, length,
// barcode coding) and its conditions. Qt Core only.

#include "rules/ColConds.h"

#include <QString>
#include <array>
#include <cstdint>

class ClaCadre;
class ClaExpr;
class ClaDoc;

class ClaChamp
{
public:
    ClaChamp();
    ~ClaChamp();
    ClaChamp(const ClaChamp&) = delete;
    ClaChamp& operator=(const ClaChamp&) = delete;

    // When the field is bound to p_Code (exact): formats the value by data
    // type, applies the barcode coding, marks a row frame filled. Always
    // passes the value on to the conditions.
    void Fill(const QString& p_Code, const QString& p_Valeur);
    // Run-time values of a same-key field of another frame or expression:
    // the value (not for a row field) and the operand values of the
    // conditions, paired by position. Fewer conditions in the source is an
    // error to the caller.
    void CarbonCopy(ClaChamp* p_champSource);
    // Value := the text formatted as a number by FormatStr ("HH:MM" for
    // hours and minutes); traps its errors ("Fonction : FillNum").
    void FillNum(const QString& p_Valeur);
    void Clear();
    void ClearRow();
    void Clone(ClaChamp* p_champSource);
    void CloneConds(ClaChamp* p_champSource);
    // "HH:MM" for a number of hours; a value beyond 327.67 hours raises
    // the overflow error.
    static QString conversion_Heuresminutes(const QString& p_Valeur);

    ClaCadre* CadreParent() const { return m_cadre; }
    ClaExpr* ExprParent() const { return m_expr; }
    ClaDoc* DocParent() const { return m_doc; }

    const QString& Key() const { return m_key; }
    void setKey(const QString& v) { m_key = v; }
    // The field number of a frame field's key ("TxIdx 12" -> 12); a key too
    // short or not a number raises an error.
    int16_t TxFieldIndex() const;
    const QString& Label() const { return m_label; }
    void setLabel(const QString& v) { m_label = v; }
    const QString& Variable() const { return m_variable; }
    void setVariable(const QString& v) { m_variable = v; }
    int16_t Length() const { return m_length; }
    void setLength(int16_t v) { m_length = v; }
    const QString& DataType() const { return m_dataType; }
    void setDataType(const QString& v) { m_dataType = v; }
    // True for the data types "C", "I" and "T": the frame has an expression
    // under the same key.
    bool WithExpr() const;
    const QString& FormatStr() const { return m_formatStr; }
    void setFormatStr(const QString& v); // trailing blanks removed
    const QString& Codage() const { return m_codage; }
    void setCodage(const QString& v);    // trailing blanks removed
    const QString& DefaultValue() const { return m_defaultValue; }
    void setDefaultValue(const QString& v) { m_defaultValue = v; }
    // Colours are exchanged as texts of decimal numbers ("16777215"). A text
    // that is not a number is a conversion error to the caller.
    QString TextBkColor() const { return QString::number(m_textBkColor); }
    void setTextBkColor(const QString& v);
    void setTextBkColor(int32_t v) { m_textBkColor = v; }
    QString ForeColor() const { return QString::number(m_foreColor); }
    void setForeColor(const QString& v);
    void setForeColor(int32_t v) { m_foreColor = v; }
    int32_t TextBkColorValue() const { return m_textBkColor; }
    int32_t ForeColorValue() const { return m_foreColor; }
    const QString& FontName() const { return m_fontName; }
    void setFontName(const QString& v) { m_fontName = v; }
    int16_t FontSize() const { return m_fontSize; }
    void setFontSize(int16_t v) { m_fontSize = v; }
    int16_t FontBold() const { return m_fontBold; }
    void setFontBold(int16_t v) { m_fontBold = v; }
    int16_t FontItalic() const { return m_fontItalic; }
    void setFontItalic(int16_t v) { m_fontItalic = v; }
    int16_t FontStrikeThru() const { return m_fontStrikeThru; }
    void setFontStrikeThru(int16_t v) { m_fontStrikeThru = v; }
    int16_t FontUnderLine() const { return m_fontUnderLine; }
    void setFontUnderLine(int16_t v) { m_fontUnderLine = v; }
    const QString& Value() const { return m_value; }
    void setValue(const QString& v) { m_value = v; }
    const QString& CondExpr() const { return m_condExpr; }
    void setCondExpr(const QString& v) { m_condExpr = v; }
    // Option digits 1 to 3.
    bool CtLength() const { return m_options[1] != 0; }
    void setCtLength(bool v) { m_options[1] = v ? 1 : 0; }
    bool CanModify() const { return m_options[2] != 0; }
    void setCanModify(bool v) { m_options[2] = v ? 1 : 0; }
    bool IsRow() const { return m_options[3] != 0; }
    void setIsRow(bool v) { m_options[3] = v ? 1 : 0; }
    bool Exist() const { return m_exist; }
    void setExist(bool v) { m_exist = v; }
    bool CondSelect() const { return m_condSelect; }
    void setCondSelect(bool v) { m_condSelect = v; }

    ColConds Conds;

    // For the document classes: each sets its reference only while unset;
    // the frame and the document are passed on to Conds every time.
    void SetCadreParent(ClaCadre* cadre);
    void SetExprParent(ClaExpr* expr);
    void SetDocParent(ClaDoc* doc);

    // For the record routines of the document file: the option digits as
    // one text of three digits, and the stored counters.
    QString Options();
    void setOptions(const QString& digits);
    int16_t nbConds() const { return m_nbConds; }
    void setNbConds(int16_t v) { m_nbConds = v; }
    int16_t Reserved1() const { return m_reserved1; }
    void setReserved1(int16_t v) { m_reserved1 = v; }
    int16_t Reserved2() const { return m_reserved2; }
    void setReserved2(int16_t v) { m_reserved2 = v; }

    // Records of the model and edition file (the document's file state).
    void WriteFile();
    void ReadFile();

private:
    void ReadFile_v1();
    void ReadFile_v2();
    void ReadFile_v3();
    void ReadFile_v4();
    void ReadFile_v6();
    void ReadFile_v8();
    void ReadFile_v9();
    // The readers of versions 6, 8 and 9 and up, on one layout.
    void readVersion6(int version);

    void FillDate(const QString& v);
    void FillBool(const QString& v);
    void FillAlpha(const QString& v);
    QString FillLength(const QString& t) const;
    void FillCode128Auto(const QString& v);
    void FillDataMatrix(const QString& v);
    void FillCode128B(const QString& v);
    QString formatPiece(const QString& t) const;

    QString m_key;
    QString m_variable;
    QString m_label;
    QString m_dataType = QStringLiteral("A");
    int16_t m_length = 0;
    QString m_formatStr;
    QString m_codage;
    QString m_defaultValue;
    int32_t m_textBkColor = 0xFFFFFF;
    int32_t m_foreColor = 0;
    std::array<int16_t, 4> m_options {}; // 1 CtLength, 2 CanModify, 3 IsRow
    int16_t m_nbConds = 0;
    int16_t m_reserved1 = 0;
    int16_t m_reserved2 = 0;
    QString m_value;
    QString m_condExpr;
    bool m_condSelect = true;
    bool m_exist = false;
    QString m_fontName;
    int16_t m_fontSize = 0;
    int16_t m_fontBold = 0;
    int16_t m_fontItalic = 0;
    int16_t m_fontStrikeThru = 0;
    int16_t m_fontUnderLine = 0;
    ClaCadre* m_cadre = nullptr;
    ClaExpr* m_expr = nullptr;
    ClaDoc* m_doc = nullptr;
};
