#pragma once
// One condition of a field, a frame or a copy: compares the value of a
// catalogue variable with a constant or a second variable and keeps the
// outcome in Result (-1 not evaluated, 0 false, 1 true), which selects one of
// its two action sets (1 when it holds, 0 when it does not).
//
// Indexed properties take the set index first: index 1 addresses set 1, any
// other index set 0. Properties are read with Name() and written with
// setName(v).

#include <QString>
#include <array>
#include <cstdint>
#include <memory>

class ClaChamp;
class ClaCadre;
class ClaExemp;
class ClaDoc;
class ColConds;

// Operators of a condition.
namespace OperateurCond {
constexpr int16_t Egal = 0, Different = 1, Inferieur = 2, InferieurEgal = 3,
                  Superieur = 4, SuperieurEgal = 5, Ressemble = 6;
}

class ClaCond
{
public:
    static constexpr int kNbOptions = 22;

    ClaCond() = default;

    const QString& Key() const { return m_Key; }
    // A condition held by a collection keeps the collection's key index in step.
    void setKey(const QString& v);
    const QString& Title() const { return m_Title; }
    void setTitle(const QString& v) { m_Title = v; }
    const QString& Exp1() const { return m_Exp1; }
    void setExp1(const QString& v) { m_Exp1 = v; }
    const QString& Exp2() const { return m_Exp2; }
    void setExp2(const QString& v) { m_Exp2 = v; }
    int16_t Ope() const { return m_Ope; }
    void setOpe(int16_t v) { m_Ope = v; }
    const QString& DataType() const { return m_DataType; }
    void setDataType(const QString& v) { m_DataType = v; }

    // 0 constant, 1 variable; a value outside 0..9 is stored as 0.
    int16_t TypeExp2() const { return m_Options[3]; }
    void setTypeExp2(int16_t v) { m_Options[3] = (v < 0 || v > 9) ? int16_t(0) : v; }
    bool BinCompare() const { return m_Options[1] != 0; }
    void setBinCompare(bool v) { m_Options[1] = v ? 1 : 0; }
    bool IsRow1() const { return m_Options[4] != 0; }
    void setIsRow1(bool v) { m_Options[4] = v ? 1 : 0; }
    bool IsRow2() const { return m_Options[5] != 0; }
    void setIsRow2(bool v) { m_Options[5] = v ? 1 : 0; }

    const QString& Value1() const { return m_Value1; }
    void setValue1(const QString& v) { m_Value1 = v; }
    const QString& Value2() const { return m_Value2; }
    void setValue2(const QString& v) { m_Value2 = v; }
    int16_t Result() const { return m_Result; }
    int16_t Step() const { return m_Step; }
    void setStep(int16_t v) { m_Step = v; }

    // ---- Action sets ----
    const QString& NextKey(int idx) const { return set(idx).NextKey; }
    void setNextKey(int idx, const QString& v) { set(idx).NextKey = v; }
    bool ActHide(int idx) const { return flag(15, idx); }
    void setActHide(int idx, bool v) { setFlag(15, idx, v); }
    bool ActBefore(int idx) const { return flag(11, idx); }
    void setActBefore(int idx, bool v) { setFlag(11, idx, v); }
    bool ActOutLine(int idx) const { return flag(11, idx); }
    void setActOutLine(int idx, bool v) { setFlag(11, idx, v); }
    bool ActAfter(int idx) const { return flag(13, idx); }
    void setActAfter(int idx, bool v) { setFlag(13, idx, v); }
    bool ActColor(int idx) const { return flag(7, idx); }
    void setActColor(int idx, bool v) { setFlag(7, idx, v); }
    bool ActFont(int idx) const { return flag(9, idx); }
    void setActFont(int idx, bool v) { setFlag(9, idx, v); }
    bool ActStyle(int idx) const { return flag(9, idx); }
    void setActStyle(int idx, bool v) { setFlag(9, idx, v); }
    bool ActQty(int idx) const { return flag(19, idx); }
    void setActQty(int idx, bool v) { setFlag(19, idx, v); }
    bool ActPosition(int idx) const { return flag(21, idx); }
    void setActPosition(int idx, bool v) { setFlag(21, idx, v); }
    bool ActEx(int idx) const { return flag(17, idx); }
    void setActEx(int idx, bool v) { setFlag(17, idx, v); }

    const QString& TextBefore(int idx) const { return set(idx).TextBefore; }
    void setTextBefore(int idx, const QString& v) { set(idx).TextBefore = v; }
    const QString& TextAfter(int idx) const { return set(idx).TextAfter; }
    void setTextAfter(int idx, const QString& v) { set(idx).TextAfter = v; }
    int32_t BackColor(int idx) const { return set(idx).BackColor; }
    void setBackColor(int idx, int32_t v) { set(idx).BackColor = v; }
    int32_t ForeColor(int idx) const { return set(idx).ForeColor; }
    void setForeColor(int idx, int32_t v) { set(idx).ForeColor = v; }
    const QString& FontName(int idx) const { return set(idx).FontName; }
    void setFontName(int idx, const QString& v) { set(idx).FontName = v; }
    int32_t FontSize(int idx) const { return set(idx).FontSize; }
    void setFontSize(int idx, int32_t v) { set(idx).FontSize = v; }
    int16_t FontBold(int idx) const { return set(idx).FontBold; }
    void setFontBold(int idx, int16_t v) { set(idx).FontBold = v; }
    int16_t OutLineStyle(int idx) const { return set(idx).FontBold; }
    void setOutLineStyle(int idx, int16_t v) { set(idx).FontBold = v; }
    int16_t FontItalic(int idx) const { return set(idx).FontItalic; }
    void setFontItalic(int idx, int16_t v) { set(idx).FontItalic = v; }
    int16_t FontStrikeThru(int idx) const { return set(idx).FontStrikeThru; }
    void setFontStrikeThru(int idx, int16_t v) { set(idx).FontStrikeThru = v; }
    int16_t FontUnderLine(int idx) const { return set(idx).FontUnderLine; }
    void setFontUnderLine(int idx, int16_t v) { set(idx).FontUnderLine = v; }
    double Quantity(int idx) const { return set(idx).Quantity; }
    void setQuantity(int idx, double v) { set(idx).Quantity = v; }
    int32_t PositionX(int idx) const { return set(idx).PositionX; }
    void setPositionX(int idx, int32_t v) { set(idx).PositionX = v; }
    int32_t PositionY(int idx) const { return set(idx).PositionY; }
    void setPositionY(int idx, int32_t v) { set(idx).PositionY = v; }

    // ---- Parents (each set once) ----
    ClaChamp* ChampParent() const { return m_ChampParent; }
    ClaCadre* CadreParent() const { return m_CadreParent; }
    ClaExemp* ExempParent() const { return m_ExempParent; }
    ClaDoc* DocParent() const { return m_DocParent; }
    void SetChampParent(ClaChamp* p) { if (!m_ChampParent) m_ChampParent = p; }
    void SetCadreParent(ClaCadre* p) { if (!m_CadreParent) m_CadreParent = p; }
    void SetExempParent(ClaExemp* p) { if (!m_ExempParent) m_ExempParent = p; }
    void SetDocParent(ClaDoc* p) { if (!m_DocParent) m_DocParent = p; }

    // ---- Edition ----
    // 1 sets Value1, 2 Value2, to the value without its leading blanks.
    void Fill(int16_t ExpNum, const QString& vdata);
    // 1 or 2: empties that value and sets Result to -1.
    void Clear(int16_t ExpNum);
    void CarbonCopy(const ClaCond* p_CondSource);
    // Compares the operands and sets Result (0 or 1). A malformed pattern of
    // "ressemble à" raises its error to the caller.
    void Evaluate();

    // ---- Option digits ----
    int16_t Option(int digit) const { return m_Options[digit - 1]; }
    void setOption(int digit, int16_t v) { m_Options[digit - 1] = v; }
    QString OptionsText();
    void setOptionsText(const QString& text);

    // ---- Records of the document file (the DocParent's file state) ----
    void WriteFile();
    void ReadFile();
    void ReadFile_v1();
    void ReadFile_v5();
    void ReadFile_v9();

private:
    struct JeuActions {
        QString TextBefore, TextAfter, NextKey, FontName;
        double Quantity = 0;
        int32_t BackColor = 0, ForeColor = 0, FontSize = 0, PositionX = 0, PositionY = 0;
        int16_t FontBold = 0, FontItalic = 0, FontStrikeThru = 0, FontUnderLine = 0;
    };
    using Jeux = std::array<JeuActions, 2>;
    // The two action sets are held on the heap only once one of them differs
    // from what a new condition, or one just read with nothing in its sets,
    // holds; until then they read as a shared template. Copies are deep.
    struct JeuxActions {
        // Template the sets read as while none is held: 0 new (texts null),
        // 1 read from a file (texts empty, not null).
        enum Kind : uint8_t { New = 0, Read = 1 };
        std::unique_ptr<Jeux> held;
        Kind kind = New;

        JeuxActions() = default;
        JeuxActions(const JeuxActions& o) : held(o.held ? std::make_unique<Jeux>(*o.held) : nullptr), kind(o.kind) {}
        JeuxActions& operator=(const JeuxActions& o)
        {
            if (this != &o) {
                held = o.held ? std::make_unique<Jeux>(*o.held) : nullptr;
                kind = o.kind;
            }
            return *this;
        }
        JeuxActions(JeuxActions&&) noexcept = default;
        JeuxActions& operator=(JeuxActions&&) noexcept = default;

        static const Jeux& tmpl(Kind k);
        const Jeux& get() const { return held ? *held : tmpl(kind); }
        Jeux& edit()
        {
            if (!held)
                held = std::make_unique<Jeux>(tmpl(kind));
            return *held;
        }
        // Keeps v, on the heap only when it differs from every template.
        void assign(Jeux&& v);
    };
    JeuActions& set(int idx) { return m_Sets.edit()[idx == 1 ? 1 : 0]; }
    const JeuActions& set(int idx) const { return m_Sets.get()[idx == 1 ? 1 : 0]; }
    // digit0 is the set-0 digit; set 1 is the next one.
    bool flag(int digit0, int idx) const { return m_Options[digit0 - 1 + (idx == 1 ? 1 : 0)] != 0; }
    void setFlag(int digit0, int idx, bool v) { m_Options[digit0 - 1 + (idx == 1 ? 1 : 0)] = v ? 1 : 0; }
    // Reads the two records; returns the option digits read (all 0 when the
    // read stopped before them).
    std::array<int16_t, kNbOptions> readPair(int layout);
    bool compareText(bool caseSensitive) const;

    QString m_Key, m_Title, m_Exp1, m_Exp2;
    QString m_DataType = QStringLiteral("A");
    QString m_Value1, m_Value2;
    int16_t m_Ope = 0;
    int16_t m_Result = -1;
    int16_t m_Step = 0;
    std::array<int16_t, kNbOptions> m_Options{};
    JeuxActions m_Sets;

    ClaChamp* m_ChampParent = nullptr;
    ClaCadre* m_CadreParent = nullptr;
    ClaExemp* m_ExempParent = nullptr;
    ClaDoc* m_DocParent = nullptr;

    // The collection that holds this condition, set by it; a copy of the
    // condition belongs to none.
    struct Holder {
        ColConds* conds = nullptr;
        Holder() = default;
        Holder(const Holder&) {}
        Holder& operator=(const Holder&) { return *this; }
    };
    Holder m_Holder;

    friend class ColConds;
};
