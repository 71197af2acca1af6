// Field records of the model and edition file ("Champ", then in a model the
// field's conditions), and the field collection's loops (frame fields and
// the parameter fields of an expression).

#include "document/ClaChamp.h"

#include "document/ClaDoc.h"
#include "document/ColChamps.h"
#include "document/RecordSupport.h"
#include "platform/AppError.h"
#include "platform/DataFile.h"
#include "services/ModComOutils1.h"

// Writes one "Champ" record. Its item order must match readChamp6 for the newest version: key,
// variable, label, type, length, format, default, colours, condition count, coding, option digits,
// then the two reserved integers.
void ClaChamp::WriteFile()
{
    ClaDoc* doc = m_doc;
    try {
        const QString options = Options();
        // A document whose Edition() is zero or below is a model. Only a model counts and writes
        // the conditions after the field. An edition file stores a count of 0, so ReadFile then
        // reads no conditions.
        const bool model = doc && doc->Edition() <= 0;
        m_nbConds = model ? int16_t(Conds.Count()) : int16_t(0);
        DataFileWriter& out = records::out(doc);
        doc->FileEnreg += 1;
        out.str(QStringLiteral("Champ"))
            .str(m_key)
            .str(m_variable)
            .str(fc_Coder_guillemets(m_label))
            .str(m_dataType)
            .num(m_length)
            .str(fc_Coder_guillemets(m_formatStr))
            .str(fc_Coder_guillemets(m_defaultValue))
            .num(m_textBkColor)
            .num(m_foreColor)
            .num(m_nbConds)
            .str(m_codage)
            .str(options)
            .num(m_reserved1)
            .num(m_reserved2)
            .endRecord();
        if (model)
            Conds.WriteFile();
    } catch (const std::exception& e) {
        // A write error is stored on the document, not thrown. ColChamps::WriteFile checks
        // records::failed after each field.
        records::storeWriteError(doc, e);
    }
}

void ClaChamp::ReadFile()
{
    ClaDoc* doc = m_doc;
    // Without a document nothing is read, and the record counter is not advanced.
    if (!doc)
        return;
    doc->FileEnreg += 1;
    const int32_t v = doc->version();
    // Version 1 is refused. Version 2 and below use the version 2 layout, and version 3 has its
    // own. Versions 4 and 5 share one reader, as do 6 and 7. Version 8 and every later version go
    // through readVersion6 with 8 or 9, so their optional items are read.
    if (v == 1)
        ReadFile_v1();
    else if (v <= 2)
        ReadFile_v2();
    else if (v == 3)
        ReadFile_v3();
    else if (v <= 5)
        ReadFile_v4();
    else if (v <= 7)
        ReadFile_v6();
    else if (v == 8)
        ReadFile_v8();
    else
        ReadFile_v9();
    // Reads m_nbConds condition records right after the field and stops once doc->FileError is
    // non-zero. The readers of versions 1 to 3 set the count to 0, so those files give no
    // conditions here.
    for (int i = 0; i < m_nbConds; ++i) {
        try {
            Conds.ReadFile();
        } catch (const std::exception& e) {
            records::storeReadError(doc, e);
        }
        if (doc->FileError != 0)
            break;
    }
}

void ClaChamp::ReadFile_v1()
{
    ClaDoc* doc = m_doc;
    // Nothing is read. The document gets the version error, its message, and the reader's current
    // position when the file is open, 0 otherwise.
    m_nbConds = 0;
    doc->FileError = apperr::FileVersion1;
    doc->FileDescription = QStringLiteral("La version de ce fichier est trop ancienne");
    doc->FileLoc = datafile::isOpen(doc->FileNumber) ? int32_t(records::in(doc).pos()) : 0;
}

void ClaChamp::ReadFile_v2()
{
    try {
        DataFileReader& in = records::in(m_doc);
        // All items are read before the record word is checked, so no member changes until the
        // whole record has been read. Version 2 stores the label before the variable, unlike later
        // versions.
        const QString word = in.readString();
        const QString key = in.readString();
        const QString label = in.readString();
        const QString variable = in.readString();
        const QString dataType = in.readString();
        const int16_t length = in.readInt16();
        const QString formatStr = in.readString();
        const int32_t back = in.readInt32();
        const int32_t fore = in.readInt32();
        const QString options = in.readString();
        const int16_t reserved1 = in.readInt16();
        const int16_t reserved2 = in.readInt16();
        records::checkWord(word, QStringLiteral("Champ"));
        // The stored key gets the "TxIdx" prefix added.
        m_key = QStringLiteral("TxIdx") + key;
        m_label = label;
        m_variable = variable;
        m_dataType = dataType;
        m_length = length;
        m_formatStr = formatStr;
        m_textBkColor = back;
        m_foreColor = fore;
        m_nbConds = 0;
        setOptions(options);
        m_reserved1 = reserved1;
        m_reserved2 = reserved2;
    } catch (const std::exception& e) {
        // On failure the condition count is set to 0, so ReadFile reads no conditions.
        m_nbConds = 0;
        records::storeReadError(m_doc, e);
    }
}

void ClaChamp::ReadFile_v3()
{
    try {
        DataFileReader& in = records::in(m_doc);
        // Same read-then-check order as version 2, but without the reserved integers. The key is
        // used as stored.
        const QString word = in.readString();
        const QString key = in.readString();
        const QString variable = in.readString();
        const QString label = in.readString();
        const QString dataType = in.readString();
        const int16_t length = in.readInt16();
        const QString formatStr = in.readString();
        const int32_t back = in.readInt32();
        const int32_t fore = in.readInt32();
        const QString options = in.readString();
        records::checkWord(word, QStringLiteral("Champ"));
        m_key = key;
        m_variable = variable;
        m_label = label;
        m_dataType = dataType;
        m_length = length;
        m_formatStr = formatStr;
        m_textBkColor = back;
        m_foreColor = fore;
        m_nbConds = 0;
        setOptions(options);
    } catch (const std::exception& e) {
        m_nbConds = 0;
        records::storeReadError(m_doc, e);
    }
}

void ClaChamp::ReadFile_v4()
{
    try {
        DataFileReader& in = records::in(m_doc);
        const QString word = in.readString();
        const QString key = in.readString();
        const QString variable = in.readString();
        const QString label = in.readString();
        const QString dataType = in.readString();
        const int16_t length = in.readInt16();
        const QString formatStr = in.readString();
        const int32_t back = in.readInt32();
        const int32_t fore = in.readInt32();
        // Version 4 is the first layout that stores a condition count.
        const int16_t nbConds = in.readInt16();
        const QString options = in.readString();
        records::checkWord(word, QStringLiteral("Champ"));
        m_key = key;
        m_variable = variable;
        m_label = label;
        m_dataType = dataType;
        m_length = length;
        m_formatStr = formatStr;
        m_textBkColor = back;
        m_foreColor = fore;
        m_nbConds = nbConds;
        setOptions(options);
        // Free fields kept their text in the format item.
        if (m_variable == QLatin1String("Libre")) {
            m_defaultValue = m_formatStr;
            m_formatStr.clear();
        }
    } catch (const std::exception& e) {
        records::storeReadError(m_doc, e);
    }
}

namespace {

// Holds a whole record, so the field is changed only after every item has been read.
struct ChampRecord {
    bool isChamp = false; // the record word is "Champ"; otherwise it is in word
    QString word, key, variable, label, dataType, formatStr, defaultValue, codage;
    std::array<int16_t, 3> options{}; // CtLength, CanModify, IsRow
    int16_t length = 0, nbConds = 0, reserved1 = 0, reserved2 = 0;
    int32_t back = 0, fore = 0;
};

// Versions 6 and up: the layout up to nbConds; then (8) the coding, (9) the
// two reserved integers.
void readChamp6(DataFileReader& in, ChampRecord& r, int version)
{
    // isChamp takes readWord's result and r.word receives the text read, which readVersion6 checks
    // when it is not "Champ".
    r.isChamp = in.readWord(QLatin1StringView("Champ"), &r.word);
    r.key = in.readString();
    r.variable = in.readString();
    r.label = in.readString();
    r.dataType = in.readString();
    r.length = in.readInt16();
    r.formatStr = in.readString();
    r.defaultValue = in.readString();
    r.back = in.readInt32();
    r.fore = in.readInt32();
    r.nbConds = in.readInt16();
    // The coding is present from version 8 and the reserved integers from version 9. For a lower
    // version they keep their defaults in r.
    if (version >= 8)
        r.codage = in.readString();
    in.readDigits(r.options);
    if (version >= 9) {
        r.reserved1 = in.readInt16();
        r.reserved2 = in.readInt16();
    }
}

} // namespace

// Versions 6 and up: the whole record is read, its word checked, then the
// field takes its items; escaped texts are restored and the old data type
// "L" becomes "I".
void ClaChamp::readVersion6(int version)
{
    try {
        ChampRecord r;
        readChamp6(records::in(m_doc), r, version);
        // The word check runs before any member is assigned.
        if (!r.isChamp)
            records::checkWord(r.word, QStringLiteral("Champ"));
        m_key = std::move(r.key);
        m_variable = std::move(r.variable);
        fc_Decoder_guillemets(r.label);
        m_label = std::move(r.label);
        // The old type "L" is stored as "I", so WithExpr() is true for such a field.
        m_dataType = r.dataType == QLatin1String("L") ? QStringLiteral("I") : std::move(r.dataType);
        m_length = r.length;
        fc_Decoder_guillemets(r.formatStr);
        m_formatStr = std::move(r.formatStr);
        fc_Decoder_guillemets(r.defaultValue);
        m_defaultValue = std::move(r.defaultValue);
        m_textBkColor = r.back;
        m_foreColor = r.fore;
        m_nbConds = r.nbConds;
        // Before version 8 the field keeps its current coding, and before version 9 it keeps its
        // reserved integers.
        if (version >= 8)
            m_codage = std::move(r.codage);
        // The three digits go to option slots 1 to 3; slot 0 is untouched.
        std::copy(r.options.begin(), r.options.end(), m_options.begin() + 1);
        if (version >= 9) {
            m_reserved1 = r.reserved1;
            m_reserved2 = r.reserved2;
        }
    } catch (const std::exception& e) {
        records::storeReadError(m_doc, e);
    }
}

void ClaChamp::ReadFile_v6()
{
    readVersion6(6);
}

void ClaChamp::ReadFile_v8()
{
    readVersion6(8);
}

void ClaChamp::ReadFile_v9()
{
    readVersion6(9);
}

// ---------------------------------------------------------------- ColChamps

void ColChamps::WriteFile()
{
    // Stops at the first field whose write the document records as failed, so later fields are not
    // written.
    for (const auto& c : m_items) {
        c->WriteFile();
        if (records::failed(m_doc))
            return;
    }
}

void ColChamps::ReadFile()
{
    // The parents are set before reading because ReadFile needs the document, and the conditions
    // are tied to the frame and document at that point.
    auto champ = std::make_unique<ClaChamp>();
    champ->SetCadreParent(m_cadre);
    champ->SetExprParent(m_expr);
    champ->SetDocParent(m_doc);
    champ->ReadFile();
    // A failed read drops the new field without appending it.
    if (records::failed(m_doc))
        return;
    try {
        // An error while appending is stored on the document like a read error.
        Append(std::move(champ));
    } catch (const std::exception& e) {
        records::storeReadError(m_doc, e);
    }
}
