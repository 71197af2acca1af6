// Copy records of the model and edition file ("Exemp", then in a model the
// copy's conditions), and the sheet's loops over its copies.

#include "document/ClaExemp.h"

#include "document/ClaDoc.h"
#include "document/ClaPage.h"
#include "document/ColExemps.h"
#include "document/RecordSupport.h"
#include "platform/AppError.h"
#include "platform/DataFile.h"
#include "rules/ColConds.h"
#include "services/ModComOutils1.h"

#include <vector>

void ClaExemp::WriteFile()
{
    ClaDoc* doc = m_DocParent;
    try {
        const QString options = OptionsText();
        // In a model (document edition 0 or below) the real condition count is written and the
        // condition records follow; in an edition file the count is 0, so ReadFile reads no
        // conditions back.
        const bool model = doc && doc->Edition() <= 0;
        m_nbConds = model ? int16_t(m_Conds->Count()) : int16_t(0);
        DataFileWriter& out = records::out(doc);
        doc->FileEnreg += 1;
        // Field order must match ReadFile_v1 exactly; Title and Label are encoded with
        // fc_Coder_guillemets here and decoded on reading.
        out.str(QStringLiteral("Exemp"))
            .str(m_Key)
            .str(fc_Coder_guillemets(m_Title))
            .str(fc_Coder_guillemets(m_Label))
            .num(m_Order)
            .num(m_nbCopy)
            .num(m_nbConds)
            .num(m_BackColor)
            .num(m_ForeColor)
            .str(m_FontName)
            .num(m_FontSize)
            .num(m_FontBold)
            .num(m_FontItalic)
            .num(m_FontStrikeThru)
            .num(m_FontUnderLine)
            .str(options)
            .endRecord();
        if (model)
            m_Conds->WriteFile();
    } catch (const std::exception& e) {
        records::storeWriteError(doc, e);
    }
}

void ClaExemp::ReadFile()
{
    ClaDoc* doc = m_DocParent;
    // Nothing is read without a document, since the reader and error state come from it.
    if (!doc)
        return;
    doc->FileEnreg += 1;
    ReadFile_v1();
    // Reads as many condition records as the copy record announced, stopping at the first stored
    // error so later records are not read out of step.
    for (int i = 0; i < m_nbConds; ++i) {
        try {
            m_Conds->ReadFile();
        } catch (const std::exception& e) {
            records::storeReadError(doc, e);
        }
        if (doc->FileError != 0)
            break;
    }
}

void ClaExemp::ReadFile_v1()
{
    try {
        DataFileReader& in = records::in(m_DocParent);
        // Every field is read into locals, and the members change only once the leading word is
        // checked, so a bad record leaves the copy as it was.
        const QString word = in.readString();
        const QString key = in.readString();
        const QString title = in.readString();
        const QString label = in.readString();
        const int16_t order = in.readInt16();
        const int16_t nbCopy = in.readInt16();
        const int16_t nbConds = in.readInt16();
        const int32_t backColor = in.readInt32();
        const int32_t foreColor = in.readInt32();
        const QString fontName = in.readString();
        const int16_t fontSize = in.readInt16();
        const int16_t fontBold = in.readInt16();
        const int16_t fontItalic = in.readInt16();
        const int16_t fontStrike = in.readInt16();
        const int16_t fontUnder = in.readInt16();
        const QString options = in.readString();
        records::checkWord(word, QStringLiteral("Exemp"));
        m_Key = key;
        m_Title = fc_Decoder_guillemets(title);
        m_Label = fc_Decoder_guillemets(label);
        m_Order = order;
        setNbCopy(nbCopy);
        m_nbConds = nbConds;
        m_BackColor = backColor;
        m_ForeColor = foreColor;
        m_FontName = fontName;
        m_FontSize = fontSize;
        m_FontBold = fontBold;
        m_FontItalic = fontItalic;
        m_FontStrikeThru = fontStrike;
        m_FontUnderLine = fontUnder;
        setOptionsText(options);
        // The loaded count, already clamped to −100..100 by setNbCopy, becomes the base of later
        // evaluations.
        m_nbCopyModel = m_nbCopy;
    } catch (const std::exception& e) {
        records::storeReadError(m_DocParent, e);
    }
}

// ---------------------------------------------------------------- ColExemps

// The copies in Order 1 to the document's highest order. A copy whose order
// is outside that range or shared with another copy of the sheet still gets
// its record, after the others, so that the count in the sheet record always
// matches the records that follow it.
void ColExemps::WriteFile()
{
    ClaDoc* doc = m_DocParent;
    std::vector<bool> written(m_Items.size(), false);
    const int16_t maxOrder = doc ? doc->ExempMaxOrder() : int16_t(0);
    for (int16_t o = 1; o <= maxOrder; ++o) {
        // GetIdxOfNum gives a 1-based index, 0 or less when no copy has that order. Example: with
        // orders 2 and 7 and highest order 5, order 2 is written here and order 7 in the second
        // pass.
        const int16_t idx = GetIdxOfNum(o);
        if (idx <= 0)
            continue;
        written[size_t(idx - 1)] = true;
        m_Items[size_t(idx - 1)]->WriteFile();
        if (records::failed(doc))
            return;
    }
    for (size_t i = 0; i < m_Items.size(); ++i) {
        if (written[i])
            continue;
        m_Items[i]->WriteFile();
        if (records::failed(doc))
            return;
    }
}

void ColExemps::ReadFile()
{
    ClaDoc* doc = m_DocParent;
    auto exemp = std::make_unique<ClaExemp>();
    // Parents are set before reading because ReadFile takes its reader and error state from the
    // document.
    exemp->SetPageParent(m_PageParent);
    exemp->SetDocParent(doc);
    exemp->ReadFile();
    if (records::failed(doc))
        return;
    // Insert refuses a key already in the sheet; the copy is dropped and error 457 is stored with
    // the reader's position.
    if (!Insert(std::move(exemp))) {
        doc->FileError = 457;
        doc->FileDescription = QStringLiteral("Cette clé est déjà associée à un élément de cette collection");
        doc->FileLoc = int32_t(records::in(doc).pos());
    }
}
