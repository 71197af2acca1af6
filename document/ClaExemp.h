#pragma once
// One copy ("exemplaire") of a sheet: a printing under a name of its own,
// with its title text, count, look of its title fields and conditions that
// may hide it or change its count. The same key on several sheets is the
// same copy of the document (same Title and Order).

#include <QString>
#include <array>
#include <cstdint>
#include <memory>

class ClaDoc;
class ClaPage;
class ColConds;

class ClaExemp
{
public:
    ClaExemp();
    ~ClaExemp();
    ClaExemp(const ClaExemp&) = delete;
    ClaExemp& operator=(const ClaExemp&) = delete;

    // Copies the source's conditions (CloneConds).
    void Clone(ClaExemp* p_ExempSource);
    // Copies every condition of the source under its own key, then the head of the chain and ActFormat.
    void CloneConds(ClaExemp* p_ExempSource);
    // The copy's conditions receive a variable's value.
    void Fill(const QString& p_Code, const QString& vdata);
    // Works out nbCopy and IsSelect for the host's count, walking the conditions.
    void Evaluate(int16_t p_nbCopy);

    ClaPage* PageParent() const { return m_PageParent; }
    ClaDoc* DocParent() const { return m_DocParent; }

    const QString& Key() const { return m_Key; }
    void setKey(const QString& v) { m_Key = v; }
    int16_t Order() const { return m_Order; }
    void setOrder(int16_t v) { m_Order = v; }
    const QString& Title() const { return m_Title; }
    void setTitle(const QString& v) { m_Title = v; }
    const QString& Label() const { return m_Label; }
    void setLabel(const QString& v) { m_Label = v; }
    int16_t nbCopy() const { return m_nbCopy; }
    void setNbCopy(int16_t v) { m_nbCopy = v < -100 ? int16_t(-100) : (v > 100 ? int16_t(100) : v); }
    bool IsSelect() const { return m_IsSelect; }
    int32_t BackColor() const { return m_BackColor; }
    void setBackColor(int32_t v) { m_BackColor = v; }
    int32_t ForeColor() const { return m_ForeColor; }
    void setForeColor(int32_t v) { m_ForeColor = v; }
    const QString& FontName() const { return m_FontName; }
    void setFontName(const QString& v) { m_FontName = v; }
    int16_t FontSize() const { return m_FontSize; }
    void setFontSize(int16_t v) { m_FontSize = v; }
    int16_t FontBold() const { return m_FontBold; }
    void setFontBold(int16_t v) { m_FontBold = v; }
    int16_t FontItalic() const { return m_FontItalic; }
    void setFontItalic(int16_t v) { m_FontItalic = v; }
    int16_t FontStrikeThru() const { return m_FontStrikeThru; }
    void setFontStrikeThru(int16_t v) { m_FontStrikeThru = v; }
    int16_t FontUnderLine() const { return m_FontUnderLine; }
    void setFontUnderLine(int16_t v) { m_FontUnderLine = v; }

    // Option digits 1 to 4.
    bool ActColor() const { return m_Options[0] != 0; }
    void setActColor(bool v) { m_Options[0] = v ? 1 : 0; }
    bool ActFont() const { return m_Options[1] != 0; }
    void setActFont(bool v) { m_Options[1] = v ? 1 : 0; }
    bool SelectCopy() const { return m_Options[2] != 0; }
    void setSelectCopy(bool v) { m_Options[2] = v ? 1 : 0; }
    bool ActPosition() const { return m_Options[3] != 0; }
    void setActPosition(bool v) { m_Options[3] = v ? 1 : 0; }

    ColConds& Conds() { return *m_Conds; }
    const ColConds& Conds() const { return *m_Conds; }

    // ---- Internal to the document model ----
    void SetPageParent(ClaPage* page) { if (!m_PageParent) m_PageParent = page; }
    // Sets the document once; passes it to the conditions on every call.
    void SetDocParent(ClaDoc* doc);
    // The four option digits as stored; writing the text clamps them into 0..9.
    QString OptionsText();
    void setOptionsText(const QString& text);
    // Count as loaded from the file: the base of every evaluation.
    int16_t nbCopyModel() const { return m_nbCopyModel; }
    void setNbCopyModel(int16_t v) { m_nbCopyModel = v; }
    // Sets the count as an evaluation does, without the setter's bounds.
    void setEvaluatedCount(int16_t v) { m_nbCopy = v; }
    // Number of conditions announced by the copy record.
    int16_t nbConds() const { return m_nbConds; }
    void setNbConds(int16_t v) { m_nbConds = v; }
    // Records of the model and edition file (the document's file state).
    void WriteFile();
    void ReadFile();

private:
    void ReadFile_v1();

    std::unique_ptr<ColConds> m_Conds;
    ClaPage* m_PageParent = nullptr;
    ClaDoc* m_DocParent = nullptr;
    QString m_Key, m_Title, m_Label;
    int16_t m_Order = 0;
    int16_t m_nbCopy = 1;
    int32_t m_BackColor = 16777215;
    int32_t m_ForeColor = 0;
    QString m_FontName;
    int16_t m_FontSize = 0, m_FontBold = 0, m_FontItalic = 0, m_FontStrikeThru = 0, m_FontUnderLine = 0;
    std::array<int16_t, 4> m_Options{};
    int16_t m_nbConds = 0;
    int16_t m_nbCopyModel = 1;
    bool m_IsSelect = true;
};
