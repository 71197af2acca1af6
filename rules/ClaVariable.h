#pragma once
// One entry of a catalogue: a node (plain folder or multi-line group) or a
// variable. Properties are read with Name() and written with setName(v).

#include <QString>
#include <array>
#include <cstdint>

class ClaCat;

class ClaVariable
{
public:
    ClaVariable() = default;

    ClaCat* CatParent() const { return m_CatParent; }
    // Set once; later calls change nothing.
    void SetCatParent(ClaCat* cat);

    // The code; the setter stores every double quote as two apostrophes.
    const QString& Key() const { return m_Key; }
    void setKey(const QString& v);
    const QString& NodeParent() const { return m_NodeParent; }
    void setNodeParent(const QString& v) { m_NodeParent = v; }
    const QString& Label() const { return m_Label; }
    void setLabel(const QString& v) { m_Label = v; }
    const QString& Title() const { return m_Title; }
    void setTitle(const QString& v) { m_Title = v; }
    const QString& Desc() const { return m_Desc; }
    void setDesc(const QString& v) { m_Desc = v; }
    // Upper-cased; anything but one of A B C D I N T is stored as "A".
    const QString& DataType() const { return m_DataType; }
    void setDataType(const QString& v);
    int16_t Length() const { return m_Length; }
    void setLength(int16_t v) { m_Length = v; }
    const QString& FormatStr() const { return m_FormatStr; }
    void setFormatStr(const QString& v) { m_FormatStr = v; }
    const QString& Codage() const { return m_Codage; }
    void setCodage(const QString& v) { m_Codage = v; }

    // Options (digits 1..5 of the stored option text).
    bool IsVar() const { return m_Options[0] != 0; }
    void setIsVar(bool v) { m_Options[0] = v ? 1 : 0; }
    bool CtLength() const { return m_Options[1] != 0; }
    void setCtLength(bool v) { m_Options[1] = v ? 1 : 0; }
    bool CanModify() const { return m_Options[2] != 0; }
    void setCanModify(bool v) { m_Options[2] = v ? 1 : 0; }
    bool IsGroup() const { return m_Options[3] != 0; }
    void setIsGroup(bool v) { m_Options[3] = v ? 1 : 0; }
    bool IsExemp() const { return m_Options[4] != 0; }
    void setIsExemp(bool v) { m_Options[4] = v ? 1 : 0; }

    // Key of the multi-line group the entry belongs to; set only while empty.
    const QString& RowGroup() const { return m_RowGroup; }
    void SetRowGroup(const QString& v);
    bool IsRow() const { return IsVar() && !m_RowGroup.isEmpty(); }

    int16_t Expanded() const { return m_Expanded; }
    void setExpanded(int16_t v) { m_Expanded = v; }

    // Stored option digits (clamping each option into 0..9 in place).
    QString OptionsText();
    void setOptionsText(const QString& text);

    // Record routines on the catalogue's open file (its file state).
    void WriteFile();
    void ReadFile();
    void ReadFile_v1();
    void ReadFile_v2();

private:
    void readRecord(bool withCodage);

    ClaCat* m_CatParent = nullptr;
    QString m_Key, m_NodeParent, m_Label, m_Title, m_Desc;
    QString m_DataType = QStringLiteral("A");
    int16_t m_Length = 0;
    QString m_FormatStr, m_Codage, m_RowGroup;
    std::array<int16_t, 5> m_Options{};
    int16_t m_Expanded = 0;
};
