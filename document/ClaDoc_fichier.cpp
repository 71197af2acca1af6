// ClaDoc: the text part of the model and edition file (header, "Version",
// "Doc" and "Format" records), saving through the temporary file with its
// backups, and loading (through a local copy for a file that is not on a
// local file system).

#include "document/ClaDoc.h"

#include "document/ClaCadre.h"
#include "document/CodeZoom.h"
#include "document/ColCadres.h"
#include "document/ColPages.h"
#include "document/DocFile.h"
#include "platform/AppError.h"
#include "platform/Excerpt.h"
#include "platform/AppFolders.h"
#include "platform/DataFile.h"
#include "platform/MsgBox.h"
#include "platform/RegularFile.h"
#include "platform/SafeSave.h"
#include "services/ModApplication.h"
#include "services/ModComOutils1.h"
#include "services/global.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

// A frame of a multi-line group (a row number of 1 or more) read with a row
// count below 1, which no dialog writes, would be taken for a row beyond its
// group's count and deleted at the next re-application of the frames'
// properties. Such a count reads as the rows the group has in the file: at
// least 1, at least its highest row number; the matrix and its rows share it.
void relireNombresLignes(ColCadres& cadres)
{
    // Groups with row numbers 1, 2 and 3 and counts 0, 3 and 0 give 3, so both frames with 0 get
    // 3. Frames with a row number below 1 are ignored.
    const int n = cadres.Count();
    // Groups keyed exactly, case included: the rows each has in the file.
    QHash<QString, int16_t> lignes;
    bool aRelire = false;
    for (int i = 1; i <= n; ++i) {
        const ClaCadre* f = cadres.Item(i);
        if (!f || f->RowNum() < 1)
            continue;
        // operator[] starts a new group at 0; the max then raises it to at least 1.
        int16_t& l = lignes[f->RowGroup()];
        l = std::max({l, int16_t(1), f->RowNum(), f->RowCount()});
        aRelire = aRelire || f->RowCount() < 1;
    }
    // When every count is already 1 or more, no frame changes.
    if (!aRelire)
        return;
    for (int i = 1; i <= n; ++i) {
        ClaCadre* f = cadres.Item(i);
        if (f && f->RowNum() >= 1 && f->RowCount() < 1)
            f->setRowCount(lignes.value(f->RowGroup(), 1));
    }
}

// The format version written by Save; an older file is copied aside before it is overwritten.
constexpr int32_t kFormatVersion = 9;
// The first line tells a model from an edition; ReadHeader accepts only these two.
const QString kHeaderModel = QStringLiteral("[Document Brivalin]");
const QString kHeaderEdition = QStringLiteral("[Edition Brivalin]");
const QString kCrLf = QStringLiteral("\r\n");

[[noreturn]] void badRecord(const QString& text)
{
    throw AppError(apperr::BadRecord, text);
}

void checkWord(const QString& read, const QString& expected)
{
    // The message quotes an excerpt of the word read beside the word expected.
    if (read != expected)
        badRecord(QStringLiteral("Type enregistrement '") + apperr::excerpt(read) + QStringLiteral("' au lieu de '") + expected
                  + QStringLiteral("'"));
}

// Counts of sheets and frames are never negative.
void checkCounts(int16_t nbPages, int16_t nbCadres)
{
    if (nbPages < 0 || nbCadres < 0)
        badRecord(QStringLiteral("Nombre de feuilles ou de cadres incorrect : ") + QString::number(nbPages)
                  + QStringLiteral(", ") + QString::number(nbCadres));
}

[[noreturn]] void raiseAccess()
{
    datafile::raise(datafile::ErrPathAccess);
}

} // namespace

// ---------------------------------------------------------------- file state

void ClaDoc::storeReadError(const std::exception& e)
{
    FileError = apperr::numberOf(e);
    FileDescription = apperr::describe(e);
    // The position is the reader's offset while the file is open, else 0.
    FileLoc = datafile::isOpen(FileNumber) ? int32_t(datafile::input(FileNumber).pos()) : 0;
}

void ClaDoc::showFileError(const QString& p_Prefix)
{
    // The message gives the prefix and path, the record number when one was reached, then
    // "[number] description".
    QString text = p_Prefix + FilePath + kCrLf;
    if (FileEnreg > 0)
        text += QStringLiteral("Enregistrement ") + QString::number(FileEnreg) + kCrLf;
    text += QStringLiteral("[") + QString::number(FileError) + QStringLiteral("] ") + FileDescription;
    msgbox::show(text, msgbox::OKOnly, QStringLiteral("Erreur fichier ") + FileName);
}

void ClaDoc::SetFileTemp()
{
    const QString folder = appfolders::tempFolder();
    // An empty or uncreatable temporary folder raises the path access error.
    if (folder.isEmpty() || !QDir().mkpath(folder))
        raiseAccess();
    // The name joins FileName with the time to the second; a leftover file of that name is removed
    // first.
    FileTemp = folder + QLatin1Char('/') + FileName + QStringLiteral(".dbn.")
               + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".tmp");
    if (QFileInfo::exists(FileTemp) && !QFile::remove(FileTemp))
        raiseAccess();
}

// ---------------------------------------------------------------- saving

// The document is written whole (text part and frame blocks) into a
// temporary file beside it, which then replaces the file in one rename; the
// old file becomes the ".bak" only once the new one is complete. A failed
// save removes its temporary file and leaves the file and its ".bak" as they
// were.
int32_t ClaDoc::Save(const BlockWriter& p_Blocks)
{
    // The step under way, named in the message of a failed save.
    QString label = QStringLiteral("Copie temporaire->réel");
    const QString bakPath = docfile::backupPath(FilePath);
    int32_t result = 0;
    std::optional<safesave::TempFile> temp;
    QList<DataFileWriter::Loss> lossy;
    QStringList lossyWords;
    try {
        // The file (read-only, a folder, in no folder) may not be replaced,
        // nor its backup kept.
        safesave::checkTarget(FilePath);
        // The label changes before each step, so a failure message names the step under way.
        label = QStringLiteral("Sauvegarde fichier .bak");
        safesave::checkTarget(FilePath, bakPath);
        // Copied under a temporary name first, so that the copy carries its
        // name only once whole.
        if (m_version < kFormatVersion && QFileInfo::exists(FilePath)) {
            label = QStringLiteral("Sauvegarde changement de version");
            safesave::copyFile(FilePath, docfile::versionBackupPath(FilePath));
        }

        label = QStringLiteral("Ecriture fichier temporaire");
        // The file state is reset, so the catch can tell an error stored by a writer from one
        // raised directly.
        FileEnreg = 0;
        FileLoc = 0;
        FileError = 0;
        FileDescription.clear();
        FileNumber = 0;
        temp.emplace(FilePath);
        FileTemp = temp->path();
        safesave::removeStaleTemps(FilePath, bakPath);
        FileNumber = datafile::openOutput(FileTemp);

        // The counts go into the Doc record; Load reads exactly that many sheet and frame records.
        FilePagesCount = m_Pages->ActivesCount();
        FileCadresCount = m_Cadres->ActivesCount();
        SetExempMaxOrder();

        WriteFile();
        // The writers store failures in FileError instead of throwing; the error is rethrown here
        // so that a single catch path cleans up.
        if (FileError != 0)
            throw AppError(FileError, FileDescription);
        m_Pages->WriteFile();
        if (FileError != 0)
            throw AppError(FileError, FileDescription);
        // Frames are written after their sheet numbers are refreshed, so each frame carries its
        // sheet's current number.
        SetCadresPageNum();
        m_Cadres->WriteFile();
        if (FileError != 0)
            throw AppError(FileError, FileDescription);

        // Size and lossy items are read before the close; FileNumber is cleared first, so a
        // throwing close is not closed again in the catch.
        DataFileWriter& out = datafile::output(FileNumber);
        const qint64 size = out.size();
        lossy = out.lossyItems();
        const int16_t number = FileNumber;
        FileNumber = 0;
        datafile::close(number);
        // A file larger than the int32 range raises the overflow error.
        if (size > std::numeric_limits<int32_t>::max())
            datafile::raise(datafile::ErrOverflow);
        result = int32_t(size);

        // The frame blocks go into the same temporary file, so that the file
        // is only ever replaced by a whole one.
        if (p_Blocks && !p_Blocks(FileTemp, result))
            return 0; // already shown; the temporary file goes, the file and its backup are untouched

        label = QStringLiteral("Copie temporaire->réel");
        // The stamp lets a later save detect a change made on disk; the modified flag is cleared
        // only once the file is replaced.
        FileStamp = safesave::commit(*temp, FilePath, bakPath);
        NeedUpdate(false);
        // Replaced characters are reported only after a save that succeeded.
        if (!lossy.isEmpty())
            showLossyItems(lossy);
        return result;
    } catch (const std::exception& e) {
        // An error already stored by a writer is kept; otherwise the description ends with the
        // step's label.
        if (FileError == 0) {
            FileError = apperr::numberOf(e);
            FileDescription = apperr::describe(e) + kCrLf + label;
        }
        if (FileNumber != 0) {
            datafile::closeQuietly(FileNumber);
            FileNumber = 0;
        }
        // Releasing the temporary file object discards it, leaving the file and its backup as they
        // were.
        temp.reset();
        showFileError(QStringLiteral("Impossible de sauvegarder "));
        return 0;
    }
}

void ClaDoc::showLossyItems(const QList<DataFileWriter::Loss>& p_Lossy)
{
    QString text = QStringLiteral("Le fichier ") + FilePath
                   + QStringLiteral(" a été enregistré, mais des caractères sans équivalent dans son jeu de "
                                    "caractères ont été remplacés par « ? » :");
    // At most 20 items are listed; with 25, the text lists 20 and then "... et 5 autres éléments".
    const int shown = std::min<int>(int(p_Lossy.size()), 20);
    for (int i = 0; i < shown; ++i) {
        const DataFileWriter::Loss& l = p_Lossy[i];
        text += kCrLf + QStringLiteral("Enregistrement ") + QString::number(l.record);
        if (!l.word.isEmpty())
            text += QStringLiteral(" (") + l.word + QLatin1Char(')');
        text += QStringLiteral(", élément ") + QString::number(l.item);
    }
    if (p_Lossy.size() > shown)
        text += kCrLf + QStringLiteral("... et ") + QString::number(p_Lossy.size() - shown)
                + QStringLiteral(" autres éléments");
    msgbox::show(text, msgbox::OKOnly | msgbox::Exclamation, QStringLiteral("Sauvegarde ") + FileName);
}

void ClaDoc::WriteFile()
{
    try {
        QString options = OptionsText();
        DataFileWriter& out = datafile::output(FileNumber);
        FileEnreg += 1;
        // An edition (Edition above 0) gets the edition header, any other document the model
        // header.
        out.bareLine(m_Edition > 0 ? kHeaderEdition : kHeaderModel);
        // A written file is always at the current format, so the document's version becomes it.
        m_version = kFormatVersion;
        FileEnreg += 1;
        out.str(QStringLiteral("Version")).num(kFormatVersion).endRecord();
        FileEnreg += 1;
        // The field order matches ReadFile_v7; only the title is quote-encoded, and only
        // ReadFile_v7 decodes it.
        out.str(QStringLiteral("Doc"))
            .str(fc_Coder_guillemets(m_Title))
            .str(m_Catalogue)
            .num(m_VersionCat)
            .str(m_ZoomCode)
            .num(FilePagesCount)
            .num(FileCadresCount)
            .str(options)
            .endRecord();
        FileEnreg += 1;
        // The field order must match readFormat, including margins as left, top, right, bottom.
        out.str(QStringLiteral("Format"))
            .str(m_PageFormat)
            .num(m_Width)
            .num(m_Height)
            .num(m_VirtWidth)
            .num(m_VirtHeight)
            .num(m_nbRowVirt)
            .num(m_nbColVirt)
            .num(m_RowSpacing)
            .num(m_ColSpacing)
            .num(m_LeftMargin)
            .num(m_TopMargin)
            .num(m_RightMargin)
            .num(m_BottomMargin)
            .num(m_TopBody)
            .num(m_BottomBody)
            .endRecord();
    } catch (const std::exception& e) {
        // Failures are stored, not thrown; Save checks FileError after the call.
        FileError = apperr::numberOf(e);
        FileDescription = apperr::describe(e);
    }
}

// ---------------------------------------------------------------- loading

int32_t ClaDoc::Load()
{
    bool localCopy = false;
    int32_t result = 0;
    FileEnreg = 0;
    FileLoc = 0;
    FileError = 0;
    FileDescription.clear();
    FileNumber = 0;
    try {
        // A missing path or a folder reads as file not found.
        if (!QFileInfo::exists(FilePath) || QFileInfo(FilePath).isDir())
            datafile::raise(datafile::ErrFileNotFound);
        if (!regularfile::exists(FilePath))   // a FIFO or a device: never read, nor copied
            raiseAccess();
        // Taken before reading: a change made meanwhile is seen as one.
        FileStamp = safesave::stampOf(FilePath);
        QString source = FilePath;
        // A file that is not on a local drive is read from a temporary copy; localCopy ensures the
        // copy is removed on every exit.
        if (!fc_TestLecteurLocal(g_Lecteurs_locaux, FilePath)) {
            SetFileTemp();
            if (!QFile::copy(FilePath, FileTemp))
                raiseAccess();
            localCopy = true;
            source = FileTemp;
        }
        FileNumber = datafile::openInput(source);

        ReadFile();
        if (FileError != 0)
            throw AppError(FileError, FileDescription);
        // Sheet records, then frame records, are read in the counts and order Save wrote them,
        // stopping at the first stored error.
        for (int i = 0; i < FilePagesCount; ++i) {
            m_Pages->ReadFile();
            if (FileError != 0)
                throw AppError(FileError, FileDescription);
        }
        for (int i = 0; i < FileCadresCount; ++i) {
            m_Cadres->ReadFile();
            if (FileError != 0)
                throw AppError(FileError, FileDescription);
        }
        // Row counts are repaired only once every frame has been read, since a group's rows may
        // come from any frame.
        relireNombresLignes(*m_Cadres);
        // Records beyond the counts of the Doc record are not skipped.
        QString extra;
        if (!datafile::input(FileNumber).atRecordsEnd(&extra)) {
            // The record number is advanced so the message points at the extra record.
            FileEnreg += 1;
            FileLoc = int32_t(datafile::input(FileNumber).pos());
            badRecord(QStringLiteral("Enregistrement '") + extra
                      + QStringLiteral("' au-delà du nombre de feuilles et de cadres annoncé"));
        }
        const qint64 pos = datafile::input(FileNumber).pos();
        // The returned offset is the position just after the last record.
        result = int32_t(pos);
        datafile::close(FileNumber);
        FileNumber = 0;
        if (localCopy)
            QFile::remove(FileTemp);
        return result;
    } catch (const std::exception& e) {
        // An error stored by a reader is kept over the generic description.
        if (FileError == 0) {
            FileError = apperr::numberOf(e);
            FileDescription = apperr::describe(e);
        }
        if (FileNumber != 0) {
            datafile::closeQuietly(FileNumber);
            FileNumber = 0;
        }
        if (localCopy)
            QFile::remove(FileTemp);
        showFileError(QStringLiteral("Impossible de lire "));
        return 0;
    }
}

void ClaDoc::ReadFile()
{
    ReadHeader();
    if (FileError != 0)
        return;
    // Versions 1–3, 4–6 and 7–9 use different Doc layouts; a header error skips them.
    if (m_version <= 3)
        ReadFile_v1();
    else if (m_version <= 6)
        ReadFile_v4();
    else
        ReadFile_v7();
    // The options read pass through setOptionsText, which clamps them.
    setOptionsText(m_OptionsRead);
}

void ClaDoc::ReadHeader()
{
    try {
        DataFileReader& in = datafile::input(FileNumber);
        FileEnreg += 1;
        const QString header = in.readString();
        // An edition file sets Edition to 4; a model file leaves Edition unchanged.
        if (header == kHeaderEdition)
            m_Edition = 4;
        else if (header != kHeaderModel)
            badRecord(QStringLiteral("Ce fichier n'est pas un fichier Brivalin"));
        FileEnreg += 1;
        const QString word = in.readString();
        // The word and the number are both read before the word is checked.
        const int32_t v = in.readInt32();
        if (word != QLatin1String("Version"))
            badRecord(QStringLiteral("Version du fichier non trouvée"));
        // Files start at version 1: below it, no layout of records applies.
        if (v < 1)
            badRecord(QStringLiteral("Version du fichier incorrecte : ") + QString::number(v));
        // The version is stored before the too-recent check, so it holds the file's value when
        // that check refuses the file.
        m_version = v;
        if (v > kFormatVersion)
            badRecord(QStringLiteral("Version du fichier trop récente"));
    } catch (const std::exception& e) {
        storeReadError(e);
    }
}

void ClaDoc::ReadFile_v1()
{
    // Versions 1–3 keep the catalogue in its own "Cat" record and the layout inside the Doc
    // record.
    try {
        DataFileReader& in = datafile::input(FileNumber);
        FileEnreg += 1;
        QString word = in.readString();
        const QString catalogue = in.readString();
        const int32_t versionCat = in.readInt32();
        if (word != QLatin1String("Cat"))
            badRecord(QStringLiteral("Données du catalogue non trouvées"));
        m_Catalogue = catalogue;
        m_VersionCat = versionCat;

        FileEnreg += 1;
        word = in.readString();
        const QString title = in.readString();
        const int16_t nbPages = in.readCount();
        const int16_t nbCadres = in.readCount();
        const QString pageFormat = in.readString();
        const int32_t width = in.readInt32();
        const int32_t height = in.readInt32();
        // This layout stores the margins as left, right, top, bottom, unlike the Format record.
        const int32_t left = in.readInt32();
        const int32_t right = in.readInt32();
        const int32_t top = in.readInt32();
        const int32_t bottom = in.readInt32();
        const QString options = in.readString();
        // The word and counts are checked before any member changes, so a bad Doc record leaves
        // the document's title and layout as they were.
        checkWord(word, QStringLiteral("Doc"));
        checkCounts(nbPages, nbCadres);
        m_Title = title;
        FilePagesCount = nbPages;
        FileCadresCount = nbCadres;
        m_PageFormat = pageFormat;
        m_Width = width;
        m_Height = height;
        m_LeftMargin = left;
        m_RightMargin = right;
        m_TopMargin = top;
        m_BottomMargin = bottom;
        m_OptionsRead = options;
        // These versions have no virtual sheet: it equals the page, with one row and one column.
        m_VirtWidth = m_Width;
        m_VirtHeight = m_Height;
        m_nbRowVirt = 1;
        m_nbColVirt = 1;
    } catch (const std::exception& e) {
        storeReadError(e);
    }
}

namespace {

// Holds the fields of a Format record, so nothing is applied until the record's word is checked.
struct FormatRecord {
    QString word, pageFormat;
    int32_t width = 0, height = 0, virtWidth = 0, virtHeight = 0;
    int16_t nbRowVirt = 0, nbColVirt = 0;
    int32_t rowSpacing = 0, colSpacing = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0, topBody = 0, bottomBody = 0;
};

// Reads every field in the order WriteFile writes them, then checks the word.
FormatRecord readFormat(DataFileReader& in)
{
    FormatRecord f;
    f.word = in.readString();
    f.pageFormat = in.readString();
    f.width = in.readInt32();
    f.height = in.readInt32();
    f.virtWidth = in.readInt32();
    f.virtHeight = in.readInt32();
    f.nbRowVirt = in.readInt16();
    f.nbColVirt = in.readInt16();
    f.rowSpacing = in.readInt32();
    f.colSpacing = in.readInt32();
    f.left = in.readInt32();
    f.top = in.readInt32();
    f.right = in.readInt32();
    f.bottom = in.readInt32();
    f.topBody = in.readInt32();
    f.bottomBody = in.readInt32();
    if (f.word != QLatin1String("Format"))
        badRecord(QStringLiteral("Données format doc non trouvées"));
    return f;
}

} // namespace

// Versions 4 to 6 (no zoom code) and 7 and up share the Format record.
static void applyFormat(ClaDoc& d, const FormatRecord& f)
{
    d.setPageFormat(f.pageFormat);
    d.setWidth(f.width);
    d.setHeight(f.height);
    d.setVirtWidth(f.virtWidth);
    d.setVirtHeight(f.virtHeight);
    d.setNbRowVirt(f.nbRowVirt);
    d.setNbColVirt(f.nbColVirt);
    d.setRowSpacing(f.rowSpacing);
    d.setColSpacing(f.colSpacing);
    d.setLeftMargin(f.left);
    d.setTopMargin(f.top);
    d.setRightMargin(f.right);
    d.setBottomMargin(f.bottom);
    d.setTopBody(f.topBody);
    d.setBottomBody(f.bottomBody);
}

void ClaDoc::ReadFile_v4()
{
    try {
        DataFileReader& in = datafile::input(FileNumber);
        FileEnreg += 1;
        // The version 4–6 Doc record has no zoom code, and its title is taken without decoding.
        const QString word = in.readString();
        const QString title = in.readString();
        const QString catalogue = in.readString();
        const int32_t versionCat = in.readInt32();
        const int16_t nbPages = in.readCount();
        const int16_t nbCadres = in.readCount();
        const QString options = in.readString();
        checkWord(word, QStringLiteral("Doc"));
        checkCounts(nbPages, nbCadres);
        m_Title = title;
        m_Catalogue = catalogue;
        m_VersionCat = versionCat;
        FilePagesCount = nbPages;
        FileCadresCount = nbCadres;
        m_OptionsRead = options;
        FileEnreg += 1;
        // The record number is advanced first, so a bad Format record is reported as the next
        // record.
        applyFormat(*this, readFormat(in));
    } catch (const std::exception& e) {
        storeReadError(e);
    }
}

void ClaDoc::ReadFile_v7()
{
    try {
        DataFileReader& in = datafile::input(FileNumber);
        FileEnreg += 1;
        const QString word = in.readString();
        const QString title = in.readString();
        const QString catalogue = in.readString();
        const int32_t versionCat = in.readInt32();
        const QString zoomCode = in.readString();
        const int16_t nbPages = in.readCount();
        const int16_t nbCadres = in.readCount();
        const QString options = in.readString();
        checkWord(word, QStringLiteral("Doc"));
        checkCounts(nbPages, nbCadres);
        // The title is decoded, as WriteFile encodes it.
        m_Title = fc_Decoder_guillemets(title);
        m_Catalogue = catalogue;
        m_VersionCat = versionCat;
        // A code beyond what the window can show reads as the default.
        m_ZoomCode = fc_Code_zoom_valide(zoomCode) ? zoomCode : QStringLiteral("100");
        FilePagesCount = nbPages;
        FileCadresCount = nbCadres;
        m_OptionsRead = options;
        FileEnreg += 1;
        applyFormat(*this, readFormat(in));
    } catch (const std::exception& e) {
        storeReadError(e);
    }
}
