#pragma once
// One sheet of a document: title, logical number, orientation, its copies
// (Exemps) and six option digits (IsFollowing, Orientation, HeaderFirstPage,
// HeaderLastPage, Enclosure, IsCmd); during an edition, the header it was
// filled for, its physical page number and how far its body is filled.

#include <QString>
#include <array>
#include <cstdint>
#include <memory>

class ClaDoc;
class ColExemps;

class ClaPage
{
public:
    ClaPage();
    ~ClaPage();
    ClaPage(const ClaPage&) = delete;
    ClaPage& operator=(const ClaPage&) = delete;

    ColExemps& Exemps() { return *m_Exemps; }
    const ColExemps& Exemps() const { return *m_Exemps; }

    // Copies the selected copies of the source sheet into this sheet.
    void Clone(ClaPage* p_PageSource);
    void FillExemp(const QString& p_Code, const QString& vdata);
    // nbCopy := p_nbCopy (clamped), then the copies are evaluated with p_nbCopy unchanged.
    void EvaluateExemp(int16_t p_nbCopy);
    // True without copies, or when one copy is selected.
    bool ExempSelect() const;
    // True for a sheet that is not an annex, or an annex of its series.
    bool EnclosureSelect() const;

    ClaDoc* DocParent() const { return m_DocParent; }
    bool IsActive() const { return m_IsActive; }

    const QString& Title() const { return m_Title; }
    void setTitle(const QString& v) { m_Title = v; }
    const QString& Header() const { return m_Header; }
    void setHeader(const QString& v) { m_Header = v; }

    bool IsFollowing() const { return m_Options[0] != 0; }
    void setIsFollowing(bool v);
    int16_t Orientation() const { return m_Options[1]; }
    void setOrientation(int16_t v) { m_Options[1] = (v < 0 || v > 1) ? int16_t(0) : v; }
    bool HeaderFirstPage() const { return m_Options[2] != 0; }
    void setHeaderFirstPage(bool v) { m_Options[2] = v ? 1 : 0; }
    bool HeaderLastPage() const { return m_Options[3] != 0; }
    void setHeaderLastPage(bool v) { m_Options[3] = v ? 1 : 0; }
    int16_t Enclosure() const { return m_Options[4]; }
    void setEnclosure(int16_t v) { m_Options[4] = (v < 0 || v > 2) ? int16_t(0) : v; }
    bool IsCmd() const { return m_Options[5] != 0; }
    void setIsCmd(bool v) { m_Options[5] = v ? 1 : 0; }

    int16_t PageNum() const { return m_PageNum; }
    // Applies the number rules (number 1 ends a continuation and an annex of the
    // last series; the last number ends an annex of the first series). Needs the document.
    void setPageNum(int16_t v);
    int16_t PhysicalPage() const { return m_PhysicalPage; }
    void setPhysicalPage(int16_t v) { m_PhysicalPage = v; }
    int16_t LogicalPage() const { return m_LogicalPage; }
    void setLogicalPage(int16_t v) { m_LogicalPage = v; }
    int32_t BodyPosition() const { return m_BodyPosition; }
    void setBodyPosition(int32_t v) { m_BodyPosition = v; }
    int16_t BodyCount() const { return m_BodyCount; }
    void setBodyCount(int16_t v) { m_BodyCount = v; }
    const QString& BodyGroup() const { return m_BodyGroup; }
    void setBodyGroup(const QString& v) { m_BodyGroup = v; }
    int16_t nbCopy() const { return m_nbCopy; }
    void setNbCopy(int16_t v) { m_nbCopy = v < 1 ? int16_t(1) : (v > 100 ? int16_t(100) : v); }

    // ---- Internal to the document model ----
    // Gives the document to the sheet and its copies, once.
    void SetDocParent(ClaDoc* doc);
    void setIsActive(bool v) { m_IsActive = v; }
    // The six option digits as stored; writing the text clamps the options into 0..9.
    QString OptionsText();
    void setOptionsText(const QString& text);
    // Count of copies as read from or written to the sheet record.
    int16_t nbExemps() const { return m_nbExemps; }
    void setNbExemps(int16_t v) { m_nbExemps = v; }
    // Records of the model and edition file (the document's file state).
    void WriteFile();
    void ReadFile();

private:
    void ReadFile_v1();
    void ReadFile_v4();
    void ReadFile_v5();
    void ReadFile_v6();

    std::unique_ptr<ColExemps> m_Exemps;
    ClaDoc* m_DocParent = nullptr;
    QString m_Title, m_Header;
    int16_t m_LogicalPage = 0;
    int16_t m_PhysicalPage = 0;
    int16_t m_nbCopy = 1;
    int16_t m_BodyCount = 0;
    std::array<int16_t, 6> m_Options{};
    int16_t m_PageNum = 0;
    bool m_IsActive = true;
    int32_t m_BodyPosition = 0;
    QString m_BodyGroup;
    int16_t m_nbExemps = 0;
};
