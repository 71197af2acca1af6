#pragma once
// One document in memory: a model being designed or an edition being built,
// previewed, printed or viewed. Owns its sheets (Pages) and all its frames
// (Cadres); keeps the layout, the four option digits, the shown sheet, the
// modified/locked states, the file state and the edition bookkeeping.
//
// Conventions of the document classes: a property Name is read with Name()
// and written with setName(v) (first letter of the name in capitals after
// "set"); flags are bool; 16-bit values are int16_t, lengths int32_t twips,
// colours int32_t 0x00BBGGRR. Collections index from 1.

#include "platform/DataFile.h"
#include "platform/SafeSave.h"

#include <QList>
#include <QSet>
#include <QString>
#include <exception>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class ColPages;
class ColCadres;
class ColExemps;
class ClaPage;

class ClaDoc
{
public:
    ClaDoc();
    ~ClaDoc();
    ClaDoc(const ClaDoc&) = delete;
    ClaDoc& operator=(const ClaDoc&) = delete;

    // ---- Collections (owned) ----
    ColPages& Pages() { return *m_Pages; }
    const ColPages& Pages() const { return *m_Pages; }
    ColCadres& Cadres() { return *m_Cadres; }
    const ColCadres& Cadres() const { return *m_Cadres; }
    // The distinct copies of the document, in order; null until the first SetColDiffExemps.
    ColExemps* DiffExemps() const { return m_DiffExemps.get(); }

    // ---- File state, used by saving, loading and the record routines ----
    QString FileName;
    QString FilePath;
    QString FileTemp;
    int16_t FileNumber = 0;
    int32_t FileEnreg = 0;
    int32_t FileLoc = 0;
    int32_t FileError = 0;
    QString FileDescription;
    // Counts of active sheets and active frames, set before the "Doc" record is written and read from it.
    int16_t FilePagesCount = 0;
    int16_t FileCadresCount = 0;
    // The file as this document last read or wrote it (Load, Save): the
    // window's save asks before replacing a file changed on the disk since.
    safesave::Stamp FileStamp;

    // ---- Model and edition file (text part) ----
    // Appends the frame blocks to the temporary file once the text part is
    // in it (path, text part length); false = failed, already shown.
    using BlockWriter = std::function<bool(const QString& p_TempPath, int32_t p_TextLength)>;
    // Writes the text part (and the blocks) into the temporary file, which
    // then replaces FilePath, the old file kept as its backup; returns the
    // length of the text part, or 0 after a failure shown in a message box.
    int32_t Save(const BlockWriter& p_Blocks = {});
    // Reads the text part of FilePath into a document without sheets and
    // frames; returns the offset just after the last record, or 0 after a
    // failure shown in a message box.
    int32_t Load();

    // ---- Sheet navigation; each move raises PageChange ----
    void FirstPage();
    void PreviousPage();
    void NextPage();
    void LastPage();
    void GoPage(int16_t Index);          // traps errors ("Fonction : GoPage")
    ClaPage* NewPage(bool p_Insert);     // never null
    bool DeletePage();
    void RefreshNumPage();
    void SetOrientation(int16_t vdata);  // document and every sheet
    void NeedUpdate(bool p_Value) { m_Modified = p_Value; }

    // The one event: PageChange(FromPage, ToPage), collection indexes, 0 = none.
    // Delivered synchronously, after CurrentPageIdx has changed.
    using PageChangeHandler = std::function<void(int16_t FromPage, int16_t ToPage)>;
    void setPageChangeHandler(PageChangeHandler h) { m_PageChange = std::move(h); }

    // ---- Edition bookkeeping ----
    void FillPageNum(bool p_NewHeader, bool p_RazPageNum);
    void InitEdition();
    void InitBody();
    // Places a row of a dynamic body; false when the row does not fit in the
    // body of its sheet: beyond the rows of its group that the body can hold
    // (RowBeyondBody), or starting below the body's bottom once the rows before
    // it are stacked. A row beyond the body has no place; one that starts below
    // it is placed there as before. Each row that does not fit is counted.
    bool PutRowInBody(const QString& p_RowGroup, int16_t p_RowNum);
    // True when the row number passes the rows of its group that the body
    // holds: as many rows of the matrix's height as fit in the body, plus one
    // (the frames a printed edition prepares). False for a group that the
    // current series lacks.
    bool RowBeyondBody(const QString& p_RowGroup, int16_t p_RowNum) const;
    // Rows of the edition that did not fit in the body so far.
    int32_t RowsOutOfBody() const { return m_RowsOutOfBody; }
    // A row sent for a group of fixed rows that the group does not have on
    // its sheet: counted once per sheet (FillPageNum starts the next one);
    // true when it was not counted yet.
    bool CountRowOutOfGroup(const QString& p_RowGroup, int16_t p_RowNum);
    // Rows of the edition that their fixed group could not hold so far.
    int32_t RowsOutOfGroup() const { return m_RowsOutOfGroup; }
    // A row that no group of the model has (a negative row number, a group
    // the model lacks): true once per sheet as above; counted only when
    // values of the edition are lost with it (`lost`), not for a row that
    // carries none (a NEWROW of a group the model lacks).
    bool CountRowOfNoGroup(const QString& p_RowGroup, int16_t p_RowNum, bool lost = true);
    // Rows of the edition whose values were lost for want of a group so far.
    int32_t RowsOfNoGroup() const { return m_RowsOfNoGroup; }
    // Barcodes of the edition whose symbol did not fit its frame's line, so
    // that no reader can scan it; counted by the filling.
    int32_t BarcodesCut() const { return m_BarcodesCut; }
    void CountBarcodeCut() { ++m_BarcodesCut; }
    QString GetPrintName() const;
    void Clear();
    void ClearRow();

    // ---- Copies over all sheets ----
    void SetExempMaxOrder();
    QString GetExempFreeKey() const;
    void DecalerOrdreExemp(const QString& p_Key, int16_t p_Rang, int16_t p_Sens);
    void UpdateExemps(const QString& p_Key, int16_t p_Order, const QString& p_Title);
    void SetColDiffExemps();

    // Before saving: copies each sheet's number into its active frames.
    void SetCadresPageNum();

    // ---- Header and layout ----
    const QString& Title() const { return m_Title; }
    void setTitle(const QString& v) { m_Title = v; }
    const QString& Catalogue() const { return m_Catalogue; }
    void setCatalogue(const QString& v) { m_Catalogue = v; }
    int32_t version() const { return m_version; }
    void setVersion(int32_t v) { m_version = v; }
    int32_t VersionCat() const { return m_VersionCat; }
    void setVersionCat(int32_t v) { m_VersionCat = v; }
    int32_t LeftMargin() const { return m_LeftMargin; }
    void setLeftMargin(int32_t v) { m_LeftMargin = v; }
    int32_t TopMargin() const { return m_TopMargin; }
    void setTopMargin(int32_t v) { m_TopMargin = v; }
    int32_t RightMargin() const { return m_RightMargin; }
    void setRightMargin(int32_t v) { m_RightMargin = v; }
    int32_t BottomMargin() const { return m_BottomMargin; }
    void setBottomMargin(int32_t v) { m_BottomMargin = v; }
    int32_t Height() const { return m_Height; }
    void setHeight(int32_t v) { m_Height = v; }
    int32_t Width() const { return m_Width; }
    void setWidth(int32_t v) { m_Width = v; }
    int32_t VirtHeight() const { return m_VirtHeight; }
    void setVirtHeight(int32_t v) { m_VirtHeight = v; }
    int32_t VirtWidth() const { return m_VirtWidth; }
    void setVirtWidth(int32_t v) { m_VirtWidth = v; }
    int16_t nbRowVirt() const { return m_nbRowVirt; }
    void setNbRowVirt(int16_t v) { m_nbRowVirt = v; }
    int16_t nbColVirt() const { return m_nbColVirt; }
    void setNbColVirt(int16_t v) { m_nbColVirt = v; }
    int32_t TopBody() const { return m_TopBody; }
    void setTopBody(int32_t v) { m_TopBody = v; }
    int32_t BottomBody() const { return m_BottomBody; }
    void setBottomBody(int32_t v) { m_BottomBody = v; }
    int32_t HeightBody() const { return m_BottomBody - m_TopBody; }
    int32_t RowSpacing() const { return m_RowSpacing; }
    void setRowSpacing(int32_t v) { m_RowSpacing = v; }
    int32_t ColSpacing() const { return m_ColSpacing; }
    void setColSpacing(int32_t v) { m_ColSpacing = v; }
    const QString& PageFormat() const { return m_PageFormat; }
    void setPageFormat(const QString& v) { m_PageFormat = v; }
    const QString& ZoomCode() const { return m_ZoomCode; }
    void setZoomCode(const QString& v) { m_ZoomCode = v; }

    // ---- Options (four digits: Units, Orientation, RowBuild, Sort) ----
    int16_t Units() const { return m_Options[0]; }
    void setUnits(int16_t v) { m_Options[0] = v; }
    int16_t Orientation() const { return m_Options[1]; }
    void setOrientation(int16_t v) { m_Options[1] = v; }   // the document alone; see SetOrientation
    int16_t RowBuild() const { return m_Options[2]; }
    void setRowBuild(int16_t v) { m_Options[2] = (v < 0 || v > 9) ? int16_t(0) : v; }
    int16_t Sort() const { return m_Options[3]; }
    void setSort(int16_t v) { m_Options[3] = v; }
    // The stored option text; writing it clamps the options into 0..9 in the object.
    QString OptionsText();
    void setOptionsText(const QString& text);

    // ---- Run-time state ----
    int16_t CurrentPageIdx() const { return m_CurrentPageIdx; }
    void setCurrentPageIdx(int16_t v) { m_CurrentPageIdx = v; }
    bool Modified() const { return m_Modified; }
    int16_t Edition() const { return m_Edition; }
    void setEdition(int16_t v) { m_Edition = v; }
    bool Locked() const { return m_Locked; }
    void setLocked(bool v) { m_Locked = v; }
    int16_t BookMark() const { return m_BookMark; }
    void setBookMark(int16_t v) { m_PrevBookmark = m_BookMark; m_BookMark = v; }
    int16_t PrevBookmark() const { return m_PrevBookmark; }
    int16_t SortMark() const { return m_SortMark; }
    void setSortMark(int16_t v) { m_PrevSortMark = m_SortMark; m_SortMark = v; }
    int16_t PrevSortMark() const { return m_PrevSortMark; }
    int16_t PhysicalPage() const { return m_PhysicalPage; }
    void setPhysicalPage(int16_t v) { m_PhysicalPage = v; }
    int16_t LogicalPage() const { return m_LogicalPage; }
    void setLogicalPage(int16_t v) { m_LogicalPage = v; }
    bool NewHeader() const { return m_NewHeader; }
    int16_t ExempMaxOrder() const { return m_ExempMaxOrder; }
    const QString& SpoolName() const { return m_SpoolName; }
    void setSpoolName(const QString& v) { m_SpoolName = v; }
    const QString& FirstHeader() const { return m_FirstHeader; }
    void setFirstHeader(const QString& v) { m_FirstHeader = v; }
    const QString& LastHeader() const { return m_LastHeader; }
    void setLastHeader(const QString& v) { m_LastHeader = v; }

private:
    void WriteFile();
    void ReadFile();
    void ReadHeader();
    void ReadFile_v1();
    void ReadFile_v4();
    void ReadFile_v7();
    void SetFileTemp();
    void storeReadError(const std::exception& e);
    void showFileError(const QString& p_Prefix);
    void showLossyItems(const QList<DataFileWriter::Loss>& p_Lossy);

    bool ExistExempKey(const QString& key) const;
    void raisePageChange(int16_t newIdx);
    // Counts a row told on the sheet being filled, once per key.
    bool countOnSheet(const QString& key, int32_t& count);

    std::unique_ptr<ColPages> m_Pages;
    std::unique_ptr<ColCadres> m_Cadres;
    std::unique_ptr<ColExemps> m_DiffExemps;
    std::vector<std::unique_ptr<ClaPage>> m_StraySheets; // sheets NewPage gave after a failed add

    PageChangeHandler m_PageChange;

    QString m_Title, m_Catalogue;
    int32_t m_version = 9;
    int32_t m_VersionCat = 0;
    QString m_ZoomCode = QStringLiteral("100");
    QString m_PageFormat;
    int32_t m_Width = 0, m_Height = 0;
    int32_t m_LeftMargin = 0, m_TopMargin = 0, m_RightMargin = 0, m_BottomMargin = 0;
    int32_t m_TopBody = 0, m_BottomBody = 0;
    int32_t m_VirtWidth = 0, m_VirtHeight = 0;
    int16_t m_nbRowVirt = 1, m_nbColVirt = 1;
    int32_t m_RowSpacing = 0, m_ColSpacing = 0;
    std::array<int16_t, 4> m_Options{};

    int16_t m_CurrentPageIdx = 0;
    bool m_Modified = false;
    int16_t m_Edition = 0;
    bool m_Locked = false;
    int16_t m_BookMark = 1, m_PrevBookmark = 0;
    int16_t m_SortMark = 1, m_PrevSortMark = 0;
    int16_t m_PhysicalPage = 0, m_LogicalPage = 0;
    int32_t m_RowsOutOfBody = 0;
    int32_t m_RowsOutOfGroup = 0;
    int32_t m_RowsOfNoGroup = 0;
    QSet<QString> m_RowsOutOfGroupOnSheet;   // "group\nrow" of the sheet being filled ("\t" first: of no group)
    int32_t m_BarcodesCut = 0;
    bool m_NewHeader = true;
    int16_t m_ExempMaxOrder = 0;
    QString m_SpoolName, m_FirstHeader, m_LastHeader;
    QString m_OptionsRead; // Options item of the Doc record being read
};
