/*
 * Compares one catalogue value with a constant or a second value and keeps the outcome in Result,
 * and stores and reloads the condition as two records of the document file. Fill, Clear and
 * CarbonCopy set the operands; Evaluate then compares them by the data type and writes Result.
 * WriteFile always writes the newest record layout, and readPair reads any of three layouts back.
 * Neither throws on a file failure: the error goes into the DocParent's FileError, FileDescription
 * and, when reading, FileLoc. The two action sets live in JeuxActions, which drops its heap copy
 * whenever the sets match one of its two shared templates.
 */
#include "rules/ClaCond.h"

#include "document/ClaDoc.h"
#include "platform/AppError.h"
#include "platform/Excerpt.h"
#include "platform/DataFile.h"
#include "services/ModApplication.h"
#include "services/ModComOutils1.h"
#include "rules/ColConds.h"

#include <QCollator>
#include <QLocale>
#include <cmath>
#include <span>

namespace {

bool like(const QString& text, const QString& pattern, bool caseSensitive)
{
    return fc_Ressemble(text, pattern, caseSensitive);
}

template <class T>
bool compareBy(int16_t ope, const T& a, const T& b, bool* handled)
{
    *handled = true;
    switch (ope) {
    case OperateurCond::Egal: return a == b;
    case OperateurCond::Different: return a != b;
    case OperateurCond::Inferieur: return a < b;
    case OperateurCond::InferieurEgal: return a <= b;
    case OperateurCond::Superieur: return a > b;
    case OperateurCond::SuperieurEgal: return a >= b;
    default: *handled = false; return false;
    }
}

// Without regard to case, by the system locale's collation.
int collate(const QString& a, const QString& b)
{
    // thread_local gives each thread its own collator, built on that thread's first call.
    thread_local QCollator collator(QLocale::system());
    // Both sides are case-folded before collation, so "Abc" and "abc" compare as 0.
    return collator.compare(a.toCaseFolded(), b.toCaseFolded());
}

QString ltrim(const QString& s)
{
    qsizetype i = 0;
    // Only the space character is skipped; tabs and other blanks stay.
    while (i < s.size() && s[i] == QLatin1Char(' '))
        ++i;
    return i ? s.mid(i) : s;
}

} // namespace

void ClaCond::Fill(int16_t ExpNum, const QString& vdata)
{
    // Any ExpNum other than 1 or 2 is ignored.
    if (ExpNum == 1)
        m_Value1 = ltrim(vdata);
    else if (ExpNum == 2)
        m_Value2 = ltrim(vdata);
}

void ClaCond::setKey(const QString& v)
{
    const QString old = m_Key;
    // The key is stored before the collection is told, passing the old key so it can re-index the
    // entry.
    m_Key = v;
    if (m_Holder.conds)
        m_Holder.conds->keyChanged(old, v);
}

void ClaCond::Clear(int16_t ExpNum)
{
    if (ExpNum == 1)
        m_Value1.clear();
    else if (ExpNum == 2)
        m_Value2.clear();
    else
        return;
    // Result is reset only when a value was actually cleared; an invalid ExpNum returns above and
    // leaves Result unchanged.
    m_Result = -1;
}

void ClaCond::CarbonCopy(const ClaCond* p_CondSource)
{
    if (!p_CondSource)
        return;
    // A value whose IsRow flag is set keeps its own content; only the other value is taken from
    // the source.
    if (!IsRow1())
        m_Value1 = p_CondSource->m_Value1;
    if (!IsRow2())
        m_Value2 = p_CondSource->m_Value2;
}

bool ClaCond::compareText(bool caseSensitive) const
{
    // The pattern is always Value2, matched against Value1.
    if (m_Ope == OperateurCond::Ressemble)
        return like(m_Value1, m_Value2, caseSensitive);
    const int c = caseSensitive ? QString::compare(m_Value1, m_Value2, Qt::CaseSensitive)
                                : collate(m_Value1, m_Value2);
    bool handled = false;
    // The comparison's sign is tested against 0 with the operator. For example, "abc" against
    // "abd" with Inferieur gives c < 0, so the result is true. An operator outside 0..6 yields
    // false.
    return compareBy(m_Ope, c, 0, &handled);
}

void ClaCond::Evaluate()
{
    // With a constant second operand (TypeExp2 0), Value2 is refreshed from Exp2 on every
    // evaluation.
    if (TypeExp2() == 0)
        m_Value2 = m_Exp2;
    bool holds = false;
    bool handled = false;
    if (m_DataType == QLatin1String("N")) {
        if (m_Ope == OperateurCond::Ressemble)
            holds = like(m_Value1, m_Value2, true);
        else
            holds = compareBy(m_Ope, fc_Val_decimal(m_Value1), fc_Val_decimal(m_Value2), &handled);
    } else if (m_DataType == QLatin1String("D")) {
        if (m_Ope == OperateurCond::Ressemble)
            holds = like(m_Value1, m_Value2, true);
        else
            holds = compareBy(m_Ope, fa_App_String2Date(m_Value1.left(10)), fa_App_String2Date(m_Value2.left(10)),
                              &handled);
    } else if (m_DataType == QLatin1String("B")) {
        const bool a = fa_App_Booleen_vrai(m_Value1), b = fa_App_Booleen_vrai(m_Value2);
        // Booleans know only equality: every operator other than Egal, Inferieur included, tests
        // that the values differ.
        holds = m_Ope == OperateurCond::Egal ? a == b : a != b;
    } else {
        holds = compareText(BinCompare());
    }
    m_Result = holds ? 1 : 0;
}

QString ClaCond::OptionsText()
{
    QString text;
    // The text is built from all kNbOptions option digits through a span over m_Options;
    // setOptionsText fills that same span from the text.
    fc_Tableau2Chaine(text, std::span<int16_t>(m_Options));
    return text;
}

void ClaCond::setOptionsText(const QString& text)
{
    fc_Chaine2Tableau(text, std::span<int16_t>(m_Options));
}

// ---------------------------------------------------------------- records

void ClaCond::WriteFile()
{
    ClaDoc* doc = m_DocParent;
    if (!doc)
        return;
    try {
        const QString options = OptionsText();
        DataFileWriter& out = datafile::output(doc->FileNumber);
        // FileEnreg is raised before each record is written, so after a failure it counts the
        // record that failed.
        doc->FileEnreg += 1;
        // Title, Exp2 and both sets' texts are encoded here and decoded by readPair. The NextKey
        // of each set travels in this record, not in "Act".
        out.str(QStringLiteral("Cond"))
            .str(m_Key)
            .str(fc_Coder_guillemets(m_Title))
            .str(m_Exp1)
            .str(fc_Coder_guillemets(m_Exp2))
            .num(m_Ope)
            .str(m_DataType)
            .str(m_Sets.get()[0].NextKey)
            .str(m_Sets.get()[1].NextKey)
            .str(options)
            .endRecord();
        doc->FileEnreg += 1;
        out.str(QStringLiteral("Act"));
        // Both sets go in the single "Act" record, 14 items each, in the layout-9 order that
        // readPair expects.
        for (const JeuActions& s : m_Sets.get()) {
            out.str(QString()) // the reserved text, always empty
                .str(fc_Coder_guillemets(s.TextBefore))
                .str(fc_Coder_guillemets(s.TextAfter))
                .dbl(s.Quantity)
                .num(s.BackColor)
                .num(s.ForeColor)
                .str(s.FontName)
                .num(s.FontSize)
                .num(s.FontBold)
                .num(s.FontItalic)
                .num(s.FontStrikeThru)
                .num(s.FontUnderLine)
                .num(s.PositionX)
                .num(s.PositionY);
        }
        out.endRecord();
    } catch (const std::exception& e) {
        // FileLoc is not set for a write failure, only for a read failure.
        doc->FileError = apperr::numberOf(e);
        doc->FileDescription = apperr::describe(e);
    }
}

// layout: 1 (versions 1 to 4), 5 (5 to 8), 9 (9 and later).
std::array<int16_t, ClaCond::kNbOptions> ClaCond::readPair(int layout)
{
    ClaDoc* doc = m_DocParent;
    if (!doc)
        throw AppError(datafile::ErrBadFileNumber, datafile::describeError(datafile::ErrBadFileNumber));
    // The sets are read into a copy, kept whether or not the read completes.
    Jeux sets = m_Sets.get();
    std::array<int16_t, kNbOptions> options{};
    try {
        DataFileReader& in = datafile::input(doc->FileNumber);
        doc->FileEnreg += 1;
        // Each record word is checked once the record's items are read: a
        // record cut short at the end of the file is an end of file (62).
        QString word;
        // readWord reports whether the word matches. The check is held back until the rest of the
        // record has been read.
        const bool isCond = in.readWord(QLatin1StringView("Cond"), &word);
        // The scalar fields are assigned as they are read, so a failed read leaves the ones
        // already read in place.
        m_Key = in.readString();
        m_Title = in.readString();
        m_Exp1 = in.readString();
        m_Exp2 = in.readString();
        m_Ope = in.readInt16();
        m_DataType = in.readString();
        sets[0].NextKey = in.readString();
        sets[1].NextKey = in.readString();
        in.readDigits(options);
        if (!isCond)
            throw AppError(apperr::BadRecord, QStringLiteral("Type enregistrement '") + apperr::excerpt(word.trimmed())
                                                  + QStringLiteral("' au lieu de 'Cond'"));
        doc->FileEnreg += 1;
        const bool isAct = in.readWord(QLatin1StringView("Act"), &word);
        for (JeuActions& s : sets) {
            // Layout 1 lacks the reserved item and Quantity, and only layout 9 carries the
            // positions.
            if (layout >= 5)
                in.skipItem(); // the reserved text, never used
            s.TextBefore = in.readString();
            s.TextAfter = in.readString();
            if (layout >= 5)
                s.Quantity = in.readDouble();
            s.BackColor = in.readInt32();
            s.ForeColor = in.readInt32();
            s.FontName = in.readString();
            s.FontSize = in.readInt32();
            s.FontBold = in.readInt16();
            s.FontItalic = in.readInt16();
            s.FontStrikeThru = in.readInt16();
            s.FontUnderLine = in.readInt16();
            if (layout >= 9) {
                s.PositionX = in.readInt32();
                s.PositionY = in.readInt32();
            }
        }
        if (!isAct)
            throw AppError(apperr::BadRecord, QStringLiteral("Type enregistrement '") + apperr::excerpt(word.trimmed())
                                                  + QStringLiteral("' au lieu de 'Act'"));
        // Decoding runs only once both record words have been checked; after a failure the texts
        // stay encoded.
        fc_Decoder_guillemets(m_Title);
        fc_Decoder_guillemets(m_Exp2);
        for (JeuActions& s : sets) {
            fc_Decoder_guillemets(s.TextBefore);
            fc_Decoder_guillemets(s.TextAfter);
        }
    } catch (const std::exception& e) {
        doc->FileError = apperr::numberOf(e);
        // FileLoc is the reader's position at the failure, or 0 when the file is no longer open.
        doc->FileLoc = datafile::isOpen(doc->FileNumber) ? int32_t(datafile::input(doc->FileNumber).pos()) : 0;
        doc->FileDescription = apperr::describe(e);
    }
    // The copy is kept even after an error, so the sets reflect every item read before it.
    m_Sets.assign(std::move(sets));
    return options;
}

// The versioned readers discard the option digits read and leave m_Options as it was.
void ClaCond::ReadFile_v1() { readPair(1); }
void ClaCond::ReadFile_v5() { readPair(5); }
void ClaCond::ReadFile_v9() { readPair(9); }

void ClaCond::ReadFile()
{
    // With no document the newest layout is chosen, and readPair then throws. For example, version
    // 6 maps to layout 5.
    const int32_t version = m_DocParent ? m_DocParent->version() : 9;
    m_Options = readPair(version <= 4 ? 1 : version <= 8 ? 5 : 9);
}

// ---------------------------------------------------------------- action sets

const ClaCond::Jeux& ClaCond::JeuxActions::tmpl(Kind k)
{
    static const std::array<Jeux, 2> templates = [] {
        std::array<Jeux, 2> t;
        const QString empty = QString::fromLatin1("", 0); // empty, not null
        // The New template keeps default-constructed, null texts.
        for (JeuActions& s : t[Read]) {
            s.TextBefore = empty;
            s.TextAfter = empty;
            s.NextKey = empty;
            s.FontName = empty;
        }
        return t;
    }();
    return templates[k];
}

void ClaCond::JeuxActions::assign(Jeux&& v)
{
    // Both templates hold empty texts and zero numbers, and differ only by
    // whether their texts are null (New) or not (Read).
    const auto blank = [](const JeuActions& x) {
        return x.TextBefore.isEmpty() && x.TextAfter.isEmpty() && x.NextKey.isEmpty() && x.FontName.isEmpty()
               && x.Quantity == 0 && !std::signbit(x.Quantity) && x.BackColor == 0 && x.ForeColor == 0
               && x.FontSize == 0 && x.PositionX == 0 && x.PositionY == 0 && x.FontBold == 0 && x.FontItalic == 0
               && x.FontStrikeThru == 0 && x.FontUnderLine == 0;
    };
    // 0 every text null, 1 none null, -1 other.
    const auto nulls = [](const JeuActions& x) {
        const bool texts[4] = {x.TextBefore.isNull(), x.TextAfter.isNull(), x.NextKey.isNull(), x.FontName.isNull()};
        if (texts[0] && texts[1] && texts[2] && texts[3])
            return 0;
        return !texts[0] && !texts[1] && !texts[2] && !texts[3] ? 1 : -1;
    };
    if (blank(v[0]) && blank(v[1])) {
        const int k = nulls(v[0]);
        // Both sets must match the same template. For example, two sets just read with all texts
        // empty give 1 and 1, so the heap copy is freed and the sets read as the Read template.
        // One set with null texts beside one with empty texts stays held.
        if (k >= 0 && k == nulls(v[1])) {
            held.reset();
            kind = Kind(k);
            return;
        }
    }
    // An existing allocation is reused rather than replaced.
    if (held)
        *held = std::move(v);
    else
        held = std::make_unique<Jeux>(std::move(v));
}
