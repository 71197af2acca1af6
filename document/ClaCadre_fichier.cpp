// Frame records of the model and edition file ("Cadre", then the frame's
// fields, expressions and conditions), and the frame collection's loops.

#include "document/ClaCadre.h"

#include "document/ClaDoc.h"
#include "document/ColCadres.h"
#include "document/ColPages.h"
#include "document/RecordSupport.h"
#include "platform/AppError.h"
#include "platform/Excerpt.h"
#include "platform/DataFile.h"
#include "platform/MsgBox.h"
#include "services/ModComOutils1.h"

#include <limits>

namespace {

int32_t span32(int32_t from, int32_t to)
{
    // The difference is computed on 64 bits so overflow can be detected; for example,
    // -2,000,000,000 to 2,000,000,000 is 4e9 and raises ErrOverflow.
    const qint64 d = qint64(to) - qint64(from);
    if (d < std::numeric_limits<int32_t>::min() || d > std::numeric_limits<int32_t>::max())
        datafile::raise(datafile::ErrOverflow);
    return int32_t(d);
}

} // namespace

void ClaCadre::WriteFile()
{
    ClaDoc* doc = m_doc;
    try {
        const QString options = Options();
        // The counts are refreshed from the collections so that the record announces exactly the
        // sub-records that follow it.
        m_nbChamps = int16_t(Champs.Count());
        m_nbExprs = int16_t(Exprs.Count());
        m_nbConds = int16_t(Conds.Count());
        DataFileWriter& out = records::out(doc);
        // FileEnreg counts records written or read, on both paths.
        doc->FileEnreg += 1;
        // Key and title are stored as they stand (a double quote inside is
        // doubled by the writer and read back as one).
        out.str(QStringLiteral("Cadre"))
            .str(m_key)
            .str(m_title)
            .num(m_pageNum)
            .num(m_nbChamps)
            .num(m_nbExprs)
            .num(m_nbConds)
            .str(m_rowGroup)
            .num(m_rowCount)
            .num(m_rowNum)
            .num(m_bodyNum)
            .num(m_left)
            .num(m_top)
            .num(m_width)
            .num(m_height)
            .num(m_backColor)
            .num(m_altColor)
            .num(m_inLineColor)
            .num(m_outLineColor)
            .str(options)
            .num(m_positionX)
            .num(m_positionY)
            .endRecord();
        Champs.WriteFile();
        // Expressions and conditions are written only while no earlier record has failed.
        if (doc->FileError == 0)
            Exprs.WriteFile();
        if (doc->FileError == 0)
            Conds.WriteFile();
    } catch (const std::exception& e) {
        // The exception is stored as the document's write error and is then shown, not raised
        // further.
        records::storeWriteError(doc, e);
        msgbox::showTrapped(QStringLiteral("WriteFile(ClaCadre)"), e, msgbox::Information);
    }
}

void ClaCadre::ReadFile()
{
    ClaDoc* doc = m_doc;
    // Without a document nothing is read and FileEnreg is not counted.
    if (!doc)
        return;
    doc->FileEnreg += 1;
    // Readers by version: 1 to 2, 3, 4 to 5, 6 to 8, and 9 and up.
    const int32_t v = doc->version();
    if (v <= 2)
        ReadFile_v1();
    else if (v == 3)
        ReadFile_v3();
    else if (v <= 5)
        ReadFile_v4();
    else if (v <= 8)
        ReadFile_v6();
    else
        ReadFile_v9();
    // After a failed record, neither the sheet check nor the sub-records run.
    if (doc->FileError != 0)
        return;
    // A frame stands on one of the sheets read before it: a frame elsewhere
    // could be neither shown nor deleted, nor saved again.
    if (m_pageNum < 1 || m_pageNum > doc->Pages().Count()) {
        records::storeReadError(doc, AppError(apperr::BadRecord,
                                              QStringLiteral("Feuille %1 du cadre '%2' absente du fichier (%3 feuille(s))")
                                                  .arg(QString::number(m_pageNum), apperr::excerpt(m_key),
                                                       QString::number(doc->Pages().Count()))));
        return;
    }
    // At load, the page index equals the page number, which the check above keeps between 1 and
    // the sheet count.
    m_pageIdx = m_pageNum;
    // The single border code is converted only for versions 3 to 5.
    if (v >= 3 && v <= 5)
        ConvertOutLine();

    // Each item's exception is stored and the loop stops at the first error, so sub-records after
    // a failure are not read.
    auto loop = [doc](int16_t count, auto&& readOne) {
        for (int i = 0; i < count; ++i) {
            try {
                readOne();
            } catch (const std::exception& e) {
                records::storeReadError(doc, e);
            }
            if (doc->FileError != 0)
                return;
        }
    };
    Champs.reserve(Champs.Count() + m_nbChamps);
    loop(m_nbChamps, [this] { Champs.ReadFile(); });
    loop(m_nbExprs, [this] { Exprs.ReadFile(); });
    loop(m_nbConds, [this] { Conds.ReadFile(); });
}

void ClaCadre::ReadFile_v1()
{
    try {
        DataFileReader& in = records::in(m_doc);
        // Every value is read before the word is checked, and members change only after the check
        // passes, so a bad record leaves the frame as it was.
        const QString word = in.readString();
        const QString key = in.readString();
        const int16_t pageNum = in.readInt16();
        const int16_t nbChamps = in.readInt16();
        const int32_t left = in.readInt32();
        const int32_t right = in.readInt32();
        const int32_t top = in.readInt32();
        const int32_t bottom = in.readInt32();
        // This value is read only to keep the reader in step with the record.
        in.readInt16(); // ignored
        const QString options = in.readString();
        records::checkWord(word, QStringLiteral("Cadre"));
        m_key = key;
        m_pageNum = pageNum;
        m_nbChamps = nbChamps;
        m_nbExprs = 0;
        m_nbConds = 0;
        // Version 1 stores right and bottom; for example, left 100 and right 2100 give width 2000.
        setGeometryValues(left, top, span32(left, right), span32(top, bottom));
        setOptions(options);
    } catch (const std::exception& e) {
        records::storeReadError(m_doc, e);
    }
}

void ClaCadre::ReadFile_v3()
{
    try {
        DataFileReader& in = records::in(m_doc);
        const QString word = in.readString();
        const QString key = in.readString();
        const int16_t pageNum = in.readInt16();
        const int16_t nbChamps = in.readInt16();
        const int16_t rowNum = in.readInt16();
        const int16_t rowCount = in.readInt16();
        const QString rowGroup = in.readString();
        in.readString(); // ignored
        const int32_t left = in.readInt32();
        const int32_t top = in.readInt32();
        const int32_t width = in.readInt32();
        const int32_t height = in.readInt32();
        const QString options = in.readString();
        records::checkWord(word, QStringLiteral("Cadre"));
        m_key = key;
        m_pageNum = pageNum;
        m_nbChamps = nbChamps;
        // Versions up to 5 have no expression count, so no expression records are read; version 3
        // has no condition count either.
        m_nbExprs = 0;
        m_nbConds = 0;
        m_rowNum = rowNum;
        m_rowCount = rowCount;
        m_rowGroup = rowGroup;
        setGeometryValues(left, top, width, height);
        setOptions(options);
    } catch (const std::exception& e) {
        records::storeReadError(m_doc, e);
    }
}

void ClaCadre::ReadFile_v4()
{
    try {
        DataFileReader& in = records::in(m_doc);
        const QString word = in.readString();
        const QString key = in.readString();
        const QString title = in.readString();
        const int16_t pageNum = in.readInt16();
        const int16_t nbChamps = in.readInt16();
        const int16_t nbConds = in.readInt16();
        const QString rowGroup = in.readString();
        const int16_t rowCount = in.readInt16();
        const int16_t rowNum = in.readInt16();
        in.readString(); // ignored
        in.readString(); // ignored
        const int32_t left = in.readInt32();
        const int32_t top = in.readInt32();
        const int32_t width = in.readInt32();
        const int32_t height = in.readInt32();
        in.readString(); // ignored
        const QString options = in.readString();
        records::checkWord(word, QStringLiteral("Cadre"));
        m_key = key;
        m_title = title;
        m_pageNum = pageNum;
        m_nbChamps = nbChamps;
        m_nbExprs = 0;
        m_nbConds = nbConds;
        m_rowGroup = rowGroup;
        m_rowCount = rowCount;
        m_rowNum = rowNum;
        setGeometryValues(left, top, width, height);
        setOptions(options);
    } catch (const std::exception& e) {
        records::storeReadError(m_doc, e);
    }
}

namespace {

struct CadreRecord {
    bool isCadre = false; // the record word is "Cadre"; otherwise it is in word
    QString word, key, title, rowGroup;
    std::array<int16_t, ClaCadre::OptCount> options{};
    int16_t pageNum = 0, nbChamps = 0, nbExprs = 0, nbConds = 0, rowCount = 0, rowNum = 0, bodyNum = 0;
    int32_t left = 0, top = 0, width = 0, height = 0;
    int32_t backColor = 0, altColor = 0, inLineColor = 0, outLineColor = 0;
    int16_t positionX = 0, positionY = 0;
};

// Versions 6 and up; (9) the position offsets.
void readCadre6(DataFileReader& in, CadreRecord& r, int version)
{
    // readWord reports whether the word matched and otherwise hands the word back; checkWord then
    // raises on it.
    r.isCadre = in.readWord(QLatin1StringView("Cadre"), &r.word);
    r.key = in.readString();
    r.title = in.readString();
    r.pageNum = in.readInt16();
    r.nbChamps = in.readInt16();
    r.nbExprs = in.readInt16();
    r.nbConds = in.readInt16();
    r.rowGroup = in.readString();
    r.rowCount = in.readInt16();
    r.rowNum = in.readInt16();
    r.bodyNum = in.readInt16();
    r.left = in.readInt32();
    r.top = in.readInt32();
    r.width = in.readInt32();
    r.height = in.readInt32();
    r.backColor = in.readInt32();
    r.altColor = in.readInt32();
    r.inLineColor = in.readInt32();
    r.outLineColor = in.readInt32();
    // readDigits fills all eleven option digits from one value.
    in.readDigits(r.options);
    if (version >= 9) {
        r.positionX = in.readInt16();
        r.positionY = in.readInt16();
    }
}

} // namespace

// Versions 6 and up: the whole record is read, its word checked, then the
// frame takes its items.
void ClaCadre::readVersion6(int version)
{
    try {
        CadreRecord r;
        readCadre6(records::in(m_doc), r, version);
        if (!r.isCadre)
            records::checkWord(r.word, QStringLiteral("Cadre"));
        m_key = std::move(r.key);
        m_title = std::move(r.title);
        m_pageNum = r.pageNum;
        m_nbChamps = r.nbChamps;
        m_nbExprs = r.nbExprs;
        m_nbConds = r.nbConds;
        m_rowGroup = std::move(r.rowGroup);
        m_rowCount = r.rowCount;
        m_rowNum = r.rowNum;
        m_bodyNum = r.bodyNum;
        setGeometryValues(r.left, r.top, r.width, r.height);
        m_backColor = r.backColor;
        m_altColor = r.altColor;
        m_inLineColor = r.inLineColor;
        m_outLineColor = r.outLineColor;
        // The digits land at m_opt[1..11], matching the Option indexes.
        std::copy(r.options.begin(), r.options.end(), m_opt.begin() + 1);
        // Before version 9 the record has no offsets, and the frame keeps its current ones.
        if (version >= 9) {
            m_positionX = r.positionX;
            m_positionY = r.positionY;
        }
    } catch (const std::exception& e) {
        records::storeReadError(m_doc, e);
    }
}

void ClaCadre::ReadFile_v6()
{
    readVersion6(6);
}

void ClaCadre::ReadFile_v9()
{
    readVersion6(9);
}

// The single border code of files up to version 5, held in the OutLine digit.
void ClaCadre::ConvertOutLine()
{
    // Example: code 2 becomes outline 2 with lines on the left and right, and code 9 reads like
    // code 6. Other codes stay as they are.
    switch (m_opt[OptOutLine]) {
    case 1: m_opt[OptOutLine] = 2; m_opt[OptOutLineLeft] = 1; break;
    case 2: m_opt[OptOutLine] = 2; m_opt[OptOutLineLeft] = 1; m_opt[OptOutLineRight] = 1; break;
    case 3: m_opt[OptOutLine] = 2; m_opt[OptOutLineTop] = 1; break;
    case 4: m_opt[OptOutLine] = 2; m_opt[OptOutLineTop] = 1; m_opt[OptOutLineBottom] = 1; break;
    case 5: m_opt[OptOutLine] = 1; m_opt[OptHorizLine] = 1; break;
    case 6:
    case 9: m_opt[OptOutLine] = 1; m_opt[OptOutLineStyle] = 3; m_opt[OptHorizLine] = 1; break;
    default: break;
    }
}

// ---------------------------------------------------------------- ColCadres

void ColCadres::WriteFile()
{
    // Inactive frames are not written, and writing stops at the first frame that fails.
    for (const auto& c : m_items) {
        if (!c->IsActive())
            continue;
        c->WriteFile();
        if (records::failed(m_doc))
            return;
    }
}

void ColCadres::ReadFile()
{
    auto cadre = std::make_unique<ClaCadre>();
    // The document must be set before ReadFile, which reads nothing without it.
    cadre->SetDocParent(m_doc);
    cadre->ReadFile();
    // A frame that fails to read is not appended, and the unique_ptr destroys it.
    if (records::failed(m_doc))
        return;
    try {
        Append(std::move(cadre));
    } catch (const std::exception& e) {
        records::storeReadError(m_doc, e);
    }
}
