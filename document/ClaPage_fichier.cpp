// Sheet records of the model and edition file ("Page", then the sheet's
// copies), and the sheet collection's loops over them.

#include "document/ClaPage.h"

#include "document/ClaDoc.h"
#include "document/ColExemps.h"
#include "document/ColPages.h"
#include "document/RecordSupport.h"
#include "platform/DataFile.h"
#include "platform/MsgBox.h"
#include "services/ModComOutils1.h"

// Writes one "Page" record with the sheet's copies after it: the word "Page", the title and header
// encoded by fc_Coder_guillemets, logical page, physical page, copy count, nbCopy, body count and
// options. ReadFile_v6 reads the same order back. A failure is stored on the document and shown,
// and is not rethrown.
void ClaPage::WriteFile()
{
    ClaDoc* doc = m_DocParent;
    try {
        const QString options = OptionsText();
        // The count is refreshed from the real collection, so the record announces exactly the
        // copy records that m_Exemps->WriteFile puts after it. ReadFile reads that many.
        m_nbExemps = int16_t(m_Exemps->Count());
        DataFileWriter& out = records::out(doc);
        doc->FileEnreg += 1;
        out.str(QStringLiteral("Page"))
            .str(fc_Coder_guillemets(m_Title))
            .str(fc_Coder_guillemets(m_Header))
            .num(m_LogicalPage)
            .num(m_PhysicalPage)
            .num(m_nbExemps)
            .num(m_nbCopy)
            .num(m_BodyCount)
            .str(options)
            .endRecord();
        // The copies must follow their page record, because ReadFile reads them right after the
        // page fields.
        m_Exemps->WriteFile();
    } catch (const std::exception& e) {
        records::storeWriteError(doc, e);
        msgbox::showTrapped(QStringLiteral("WriteFile(ClaPage)"), e, msgbox::Information);
    }
}

// With no document, nothing is read and the record counter is left as it is.
void ClaPage::ReadFile()
{
    ClaDoc* doc = m_DocParent;
    if (!doc)
        return;
    doc->FileEnreg += 1;
    // Each file version has its own layout. Up to 3 it is word, header and options, with no copy
    // count. Version 4 adds the count. Version 5 adds the encoded title, the page numbers and
    // nbCopy. Version 6 adds the body count.
    const int32_t v = doc->version();
    if (v <= 3)
        ReadFile_v1();
    else if (v == 4)
        ReadFile_v4();
    else if (v == 5)
        ReadFile_v5();
    else
        ReadFile_v6();
    // The count comes from the version reader (0 for versions up to 3). Reading stops at the first
    // copy that leaves an error on the document.
    for (int i = 0; i < m_nbExemps; ++i) {
        m_Exemps->ReadFile();
        if (doc->FileError != 0)
            break;
    }
}

void ClaPage::ReadFile_v1()
{
    try {
        DataFileReader& in = records::in(m_DocParent);
        const QString word = in.readString();
        const QString header = in.readString();
        const QString options = in.readString();
        // Every field is read before any member is assigned, so a read that throws leaves the
        // page's members as they were.
        records::checkWord(word, QStringLiteral("Page"));
        m_Header = header;
        m_nbExemps = 0;
        setOptionsText(options);
    } catch (const std::exception& e) {
        // A zero count means ReadFile then reads no copy records after a failed page.
        m_nbExemps = 0;
        records::storeReadError(m_DocParent, e);
    }
}

void ClaPage::ReadFile_v4()
{
    try {
        DataFileReader& in = records::in(m_DocParent);
        const QString word = in.readString();
        const QString header = in.readString();
        const int16_t nbExemps = in.readInt16();
        const QString options = in.readString();
        records::checkWord(word, QStringLiteral("Page"));
        m_Header = header;
        m_nbExemps = nbExemps;
        setOptionsText(options);
    } catch (const std::exception& e) {
        records::storeReadError(m_DocParent, e);
    }
}

void ClaPage::ReadFile_v5()
{
    try {
        DataFileReader& in = records::in(m_DocParent);
        const QString word = in.readString();
        const QString title = in.readString();
        const QString header = in.readString();
        const int16_t logical = in.readInt16();
        const int16_t physical = in.readInt16();
        const int16_t nbExemps = in.readInt16();
        const int16_t nbCopy = in.readInt16();
        const QString options = in.readString();
        records::checkWord(word, QStringLiteral("Page"));
        // The texts are decoded to undo the encoding WriteFile applies. Version 4 headers are
        // taken as they are.
        m_Title = fc_Decoder_guillemets(title);
        m_Header = fc_Decoder_guillemets(header);
        m_LogicalPage = logical;
        m_PhysicalPage = physical;
        m_nbExemps = nbExemps;
        setNbCopy(nbCopy);
        setOptionsText(options);
    } catch (const std::exception& e) {
        records::storeReadError(m_DocParent, e);
    }
}

void ClaPage::ReadFile_v6()
{
    try {
        DataFileReader& in = records::in(m_DocParent);
        const QString word = in.readString();
        const QString title = in.readString();
        const QString header = in.readString();
        const int16_t logical = in.readInt16();
        const int16_t physical = in.readInt16();
        const int16_t nbExemps = in.readInt16();
        const int16_t nbCopy = in.readInt16();
        const int16_t bodyCount = in.readInt16();
        const QString options = in.readString();
        records::checkWord(word, QStringLiteral("Page"));
        m_Title = fc_Decoder_guillemets(title);
        m_Header = fc_Decoder_guillemets(header);
        m_LogicalPage = logical;
        m_PhysicalPage = physical;
        m_nbExemps = nbExemps;
        setNbCopy(nbCopy);
        m_BodyCount = bodyCount;
        setOptionsText(options);
    } catch (const std::exception& e) {
        records::storeReadError(m_DocParent, e);
        // Of the four readers, this one is the only one that also shows the trapped error.
        msgbox::showTrapped(QStringLiteral("ReadFile_v6"), e, msgbox::Information);
    }
}

// ---------------------------------------------------------------- ColPages

void ColPages::WriteFile()
{
    // Sheets are written in the order of their numbers 1..ActivesCount. A number with no index (0
    // or less) is skipped, and the loop stops after the first sheet whose write leaves a failure
    // on the document.
    const int16_t n = ActivesCount();
    for (int16_t num = 1; num <= n; ++num) {
        const int16_t idx = GetIdxOfNum(num);
        if (idx > 0)
            Item(idx)->WriteFile();
        if (records::failed(m_DocParent))
            return;
    }
}

void ColPages::ReadFile()
{
    auto page = std::make_unique<ClaPage>();
    page->SetDocParent(m_DocParent);
    page->ReadFile();
    try {
        // The new sheet is numbered one past those already held, so reading the sheets in file
        // order numbers them 1, 2, 3…
        page->setPageNum(int16_t(Count() + 1));
    } catch (const std::exception& e) {
        records::storeReadError(m_DocParent, e);
    }
    // A failed sheet is not appended; the unique_ptr frees it on return.
    if (records::failed(m_DocParent))
        return;
    Append(std::move(page));
}
