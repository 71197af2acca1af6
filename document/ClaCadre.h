#pragma once
// A frame: a rectangle on a sheet holding rich text with fields. Holds what
// the document file keeps about the frame (key, sheet, geometry in twips,
// colours, outline options, multi-line row data), its fields, expressions and
// conditions, the run-time state of an edition and the display values its
// conditions produce for printing. Qt Core only.

#include "document/ColChamps.h"
#include "rules/ColConds.h"
#include "rules/ColExprs.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

class ClaDoc;

class ClaCadre
{
public:
    // Indexes of the eleven option digits.
    enum Option : int {
        OptRowMove = 1, OptOutLine, OptOutLineStyle, OptVertLine, OptHorizLine,
        OptOutLineLeft, OptOutLineRight, OptOutLineTop, OptOutLineBottom,
        OptAltLine, OptBodyBreak, OptCount = 11
    };

    ClaCadre();
    ~ClaCadre();
    ClaCadre(const ClaCadre&) = delete;
    ClaCadre& operator=(const ClaCadre&) = delete;

    ColChamps Champs;
    ColExprs Exprs;
    ColConds Conds;

    // IsActive false, PageIdx and PageNum 0, the frame leaves its row group.
    void Delete();
    // RowGroup "", RowNum 0, RowCount 0, RowMove false.
    void InitRowGroup();
    void Clear();
    void ClearRow();
    void Fill(const QString& p_Code, const QString& p_Valeur);
    // Copies the source's fields, expressions and conditions.
    void Clone(ClaCadre* p_CadreSource);
    void CloneConds(ClaCadre* p_CadreSource);
    // Run-time values of a frame of the previous page series; an item
    // without counterpart, or failing, is left unchanged.
    void CarbonCopy(ClaCadre* p_CadreSource);
    // RowCount := rows of this height that fit in the body, plus one.
    void SetBodyCount();
    // Recolours the fields' background too when the colour changes.
    void SetBackColor(int32_t NewColor);
    void SetPosition(int16_t NewPosX, int16_t NewPosY);
    // IsSelect and the Res... values from the options and the condition chain.
    void Evaluate();

    ClaDoc* DocParent() const { return m_doc; }
    // The frame block that could not be read when the file was opened, as
    // its bytes: a save writes it back unchanged. Empty for a frame whose
    // block was read. Memory only.
    const QByteArray& UnreadBlock() const { return m_unreadBlock; }
    void setUnreadBlock(const QByteArray& v) { m_unreadBlock = v; }
    bool IsActive() const { return m_isActive; }
    bool IsFilled() const { return m_isFilled; }
    void setIsFilled(bool v) { m_isFilled = v; }
    const QString& Key() const { return m_key; }
    void setKey(const QString& v) { m_key = v; }
    const QString& Title() const { return m_title; }
    void setTitle(const QString& v) { m_title = v; }
    int16_t PageIdx() const { return m_pageIdx; }
    void setPageIdx(int16_t v) { m_pageIdx = v; }
    const QString& ModelKey() const { return m_modelKey; }
    void setModelKey(const QString& v) { m_modelKey = v; }
    int16_t MemoIdx() const { return m_memoIdx; }
    void setMemoIdx(int16_t v) { m_memoIdx = v; }
    int16_t PageNum() const { return m_pageNum; }
    void setPageNum(int16_t v) { m_pageNum = v; }
    const QString& RowGroup() const { return m_rowGroup; }
    void setRowGroup(const QString& v) { m_rowGroup = v; }
    int16_t RowCount() const { return m_rowCount; }
    void setRowCount(int16_t v) { m_rowCount = v; }
    int16_t RowNum() const { return m_rowNum; }
    void setRowNum(int16_t v) { m_rowNum = v; }
    int16_t BodyNum() const { return m_bodyNum; }
    void setBodyNum(int16_t v) { m_bodyNum = v; }

    // Geometry in twips: kept on 32 bits, exchanged on 16 bits; a getter
    // raises the overflow error when the stored value does not fit.
    int16_t Left() const;
    void setLeft(int16_t v) { m_left = v; }
    int16_t Top() const;
    void setTop(int16_t v) { m_top = v; }
    int16_t Width() const;
    void setWidth(int16_t v) { m_width = v; }
    int16_t Height() const;
    void setHeight(int16_t v) { m_height = v; }

    int32_t BackColor() const { return m_backColor; }
    void setBackColor(int32_t v) { m_backColor = v; } // plain: fields untouched
    int32_t AltColor() const { return m_altColor; }
    void setAltColor(int32_t v) { m_altColor = v; }
    int32_t InLineColor() const { return m_inLineColor; }
    void setInLineColor(int32_t v) { m_inLineColor = v; }
    int32_t OutLineColor() const { return m_outLineColor; }
    void setOutLineColor(int32_t v) { m_outLineColor = v; }

    // Option digits. Booleans read true for any digit but 0 and store 1;
    // the other setters store a value outside 0..9 as 0.
    bool RowMove() const { return m_opt[OptRowMove] != 0; }
    void setRowMove(bool v) { m_opt[OptRowMove] = v ? 1 : 0; }
    int16_t OutLine() const { return m_opt[OptOutLine]; }
    void setOutLine(int16_t v) { setDigit(OptOutLine, v); }
    int16_t OutLineStyle() const { return m_opt[OptOutLineStyle]; }
    void setOutLineStyle(int16_t v) { setDigit(OptOutLineStyle, v); }
    int16_t VertLine() const { return m_opt[OptVertLine]; }
    void setVertLine(int16_t v) { setDigit(OptVertLine, v); }
    int16_t HorizLine() const { return m_opt[OptHorizLine]; }
    void setHorizLine(int16_t v) { setDigit(OptHorizLine, v); }
    int16_t OutLineLeft() const { return m_opt[OptOutLineLeft]; }
    void setOutLineLeft(int16_t v) { setDigit(OptOutLineLeft, v); }
    int16_t OutLineRight() const { return m_opt[OptOutLineRight]; }
    void setOutLineRight(int16_t v) { setDigit(OptOutLineRight, v); }
    int16_t OutLineTop() const { return m_opt[OptOutLineTop]; }
    void setOutLineTop(int16_t v) { setDigit(OptOutLineTop, v); }
    int16_t OutLineBottom() const { return m_opt[OptOutLineBottom]; }
    void setOutLineBottom(int16_t v) { setDigit(OptOutLineBottom, v); }
    bool AltLine() const { return m_opt[OptAltLine] != 0; }
    void setAltLine(bool v) { m_opt[OptAltLine] = v ? 1 : 0; }
    bool BodyBreak() const { return m_opt[OptBodyBreak] != 0; }
    void setBodyBreak(bool v) { m_opt[OptBodyBreak] = v ? 1 : 0; }

    // Modes of the frame's rich-text control: 3 and 0 for an ordinary frame;
    // for a row copy in a model, size mode 1 (RowMove) or 0 and edit mode 2.
    int16_t SizeMode() const;
    int16_t EditMode() const;

    bool IsSelect() const { return m_isSelect; }
    bool ResOutLine() const { return m_resOutLine; }
    int16_t ResOutLineStyle() const { return m_resOutLineStyle; }
    int32_t ResBackColor() const { return m_resBackColor; }
    int32_t ResAltColor() const { return m_resAltColor; }
    int32_t ResInLineColor() const { return m_resInLineColor; }
    int32_t ResOutLineColor() const { return m_resOutLineColor; }
    int16_t PositionX() const { return m_positionX; }
    int16_t PositionY() const { return m_positionY; }
    int32_t ResPositionX() const { return m_resPositionX; }
    int32_t ResPositionY() const { return m_resPositionY; }

    // For the document classes: sets the document only while unset, and
    // passes it on to Champs, Exprs and Conds every time.
    void SetDocParent(ClaDoc* doc);

    // For the record routines of the document file: the eleven option digits
    // as one text, the 32-bit geometry as read, and the stored counters.
    QString Options();
    void setOptions(const QString& digits);
    int32_t LeftValue() const { return m_left; }
    int32_t TopValue() const { return m_top; }
    int32_t WidthValue() const { return m_width; }
    int32_t HeightValue() const { return m_height; }
    void setGeometryValues(int32_t left, int32_t top, int32_t width, int32_t height)
    {
        m_left = left; m_top = top; m_width = width; m_height = height;
    }
    int16_t nbChamps() const { return m_nbChamps; }
    void setNbChamps(int16_t v) { m_nbChamps = v; }
    int16_t nbExprs() const { return m_nbExprs; }
    void setNbExprs(int16_t v) { m_nbExprs = v; }
    int16_t nbConds() const { return m_nbConds; }
    void setNbConds(int16_t v) { m_nbConds = v; }

    // Records of the model and edition file (the document's file state).
    void WriteFile();
    void ReadFile();

private:
    void ReadFile_v1();
    void ReadFile_v3();
    void ReadFile_v4();
    void ReadFile_v6();
    void ReadFile_v9();
    // The readers of versions 6 to 8 and 9 and up, on one layout.
    void readVersion6(int version);
    void ConvertOutLine();

    void setDigit(int option, int16_t v) { m_opt[option] = (v < 0 || v > 9) ? 0 : v; }

    QString m_key;
    QString m_title;
    int16_t m_pageNum = 0;
    int32_t m_top = 0;
    int32_t m_left = 0;
    int32_t m_height = 0;
    int32_t m_width = 0;
    int32_t m_backColor = 0xFFFFFF;
    int32_t m_altColor = 0xFFFFFF;
    int32_t m_inLineColor = 0;
    int32_t m_outLineColor = 0;
    int16_t m_nbChamps = 0;
    int16_t m_nbExprs = 0;
    int16_t m_nbConds = 0;
    QString m_rowGroup;
    int16_t m_rowCount = 0;
    int16_t m_rowNum = 0;
    int16_t m_bodyNum = 0;
    int16_t m_positionX = 0;
    int16_t m_positionY = 0;
    std::array<int16_t, OptCount + 1> m_opt {};
    bool m_isActive = true;
    QByteArray m_unreadBlock;
    ClaDoc* m_doc = nullptr;
    int16_t m_pageIdx = 0;
    QString m_modelKey;
    int16_t m_memoIdx = 0;
    bool m_isFilled = false;
    bool m_isSelect = true;
    bool m_resOutLine = false;
    int16_t m_resOutLineStyle = 0;
    int32_t m_resBackColor = 0xFFFFFF;
    int32_t m_resAltColor = 0xFFFFFF;
    int32_t m_resOutLineColor = 0;
    int32_t m_resInLineColor = 0;
    int32_t m_resPositionX = 0;
    int32_t m_resPositionY = 0;
};
