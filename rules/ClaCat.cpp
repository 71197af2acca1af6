/*
 * Loads and saves a catalogue of variables as a file of records: a banner line, a Version record
 * (format and catalogue version), a Cat record (quoted title and variable count), then the
 * variables, which the ColVariables collection writes and reads. The constructor seeds the
 * collection with a "$" root and the built-in variables of kStandard. The header steps report
 * failures in FileError, FileDescription, FileEnreg (the record number) and FileLoc (the byte
 * position) instead of throwing. Save and Load turn those into exceptions, close the file, show a
 * message and return 0, or on success return the byte length written or read.
 */
#include "rules/ClaCat.h"

#include "platform/AppError.h"
#include "platform/Excerpt.h"
#include "platform/DataFile.h"
#include "platform/MsgBox.h"
#include "platform/SafeSave.h"
#include "services/ModComOutils1.h"
#include "services/ModJournal.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <optional>

namespace {
// ReadVersion requires this exact first line.
const QString kBanner = QStringLiteral("[Catalogue Brivalin]");
// Every save writes this version. Loading refuses a higher version and accepts version 1 or lower
// with a notice.
constexpr int32_t kFormatVersion = 2;
const QString CRLF = QStringLiteral("\r\n");

// One built-in variable. anomaly names it in the trace when adding it fails.
struct StandardVar {
    const char* key;
    const char* label;
    const char* title;
    const char* desc;
    const char* type;
    const char* format;
    bool canModify;
    const char* anomaly;
};

// Added under "$" in this order.
const StandardVar kStandard[] = {
    {"Libre", "...", "Libre (sans variable)", "Champ libre, non lié à une variable", "A", "", true, "Libre"},
    {"Date", "Date édition", "Date édition", "Date de l'édition", "D", "", false, "Date"},
    {"NumPage", "Page", "Page", "Numéro de page", "N", "0", false, "NumPage"},
    {"DernierePage", "Top Dernière page", "Top Dernière page", "Top Dernière page d'une entete", "B", "", false,
     "DernierePage"},
    {"Exemplaire", "Exemplaire", "Titre de l'exemplaire", "Titre de l'exemplaire", "A", "", true, "Exemplaire"},
    {"Imprimante", "Imprimante", "Nom de l'imprimante courante", "Nom de l'imprimante de l'édition en cours", "A", "",
     false, "Imprimante"},
    {"Image", "Image dynamique", "Image dynamique", "Image dynamique (paramétrée)", "I", "", false, "Image"},
    {"Calcul", "Champ calculé", "Champ calculé", "Champ calculé", "C", "0", false, "Champ calculé"},
    {"Concatenation", "Champ de concaténation", "Champ de concaténation", "Champ de concaténation", "T", "", false,
     "Champ de concaténation"},
};

// Decoded as UTF-8 because the labels hold accented letters.
QString u(const char* s) { return QString::fromUtf8(s); }
} // namespace

ClaCat::ClaCat() : m_Variables(std::make_unique<ColVariables>())
{
    // The parent is set before the built-in variables are added.
    m_Variables->SetCatParent(this);
    AddStandardVariables();
}

ClaCat::~ClaCat()
{
    // A nonzero FileNumber means a data file is still open.
    if (FileNumber != 0)
        datafile::closeQuietly(FileNumber);
}

void ClaCat::AddStandardVariables()
{
    // The root "$" has an empty parent key, and each built-in variable is added under it.
    ClaVariable* root = m_Variables->Add(QString(), QStringLiteral("$"), false, false);
    if (!root) {
        fa_App_Tracer(QStringLiteral("ANOMALIE Erreur Ajout Noeud Standard"));
        return;
    }
    root->setTitle(QStringLiteral("Données standard Brivalin"));
    for (const StandardVar& s : kStandard) {
        ClaVariable* v = m_Variables->Add(QStringLiteral("$"), u(s.key), true, false);
        if (!v) {
            // The first failure traces and stops, leaving the later variables unadded.
            fa_App_Tracer(QStringLiteral("ANOMALIE Erreur Ajout Variable ") + u(s.anomaly));
            return;
        }
        v->setLabel(u(s.label));
        v->setTitle(u(s.title));
        v->setDesc(u(s.desc));
        v->setDataType(u(s.type));
        v->setFormatStr(u(s.format));
        v->setLength(0);
        v->setCanModify(s.canModify);
    }
}

bool ClaCat::IsStandardKey(const QString& p_Key)
{
    // Case is ignored, so "numpage" matches "NumPage".
    for (const StandardVar& s : kStandard)
        if (p_Key.compare(QLatin1String(s.key), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void ClaCat::recordError(int number, const QString& description, bool withLoc)
{
    FileError = number;
    FileDescription = description;
    // The position is read only from an input file that is still open; WriteHeader passes false.
    if (withLoc && datafile::isOpen(FileNumber))
        FileLoc = int32_t(datafile::input(FileNumber).pos());
}

// ---------------------------------------------------------------- saving

void ClaCat::WriteHeader()
{
    try {
        DataFileWriter& out = datafile::output(FileNumber);
        // FileEnreg is counted before each record, so a failure names the record under way.
        FileEnreg += 1;
        out.bareLine(kBanner);
        FileEnreg += 1;
        m_version = kFormatVersion;
        out.str(QStringLiteral("Version")).num(kFormatVersion).num(m_VersionCat).endRecord();
        FileEnreg += 1;
        // fc_Coder_guillemets here is undone by fc_Decoder_guillemets in ReadCatRecord. Save sets
        // m_nbVariables before calling this.
        out.str(QStringLiteral("Cat")).str(fc_Coder_guillemets(m_Title)).num(m_nbVariables).endRecord();
    } catch (const std::exception& e) {
        // The error is stored, not rethrown; Save checks FileError.
        recordError(apperr::numberOf(e), apperr::describe(e), false);
    }
}

// The catalogue's backup: "Ventes.cbn.bak", so that a model "Ventes.dbn" in
// the same folder (whose backup is "Ventes.bak") keeps its own.
QString ClaCat::BackupPath(const QString& p_Path)
{
    return p_Path + QStringLiteral(".bak");
}

// The catalogue is written into a temporary file beside it; only once that
// file is complete and on the disk does it replace the file in one rename,
// the previous file becoming the ".bak". A failed save removes its temporary
// file and leaves the previous file and its ".bak" as they were.
int32_t ClaCat::Save()
{
    const QString backup = BackupPath(FilePath);
    std::optional<safesave::TempFile> temp;
    int32_t length = 0;
    // The error state is reset so that an earlier failure does not stop this save.
    FileEnreg = 0;
    FileLoc = 0;
    FileError = 0;
    FileDescription.clear();
    try {
        safesave::checkTarget(FilePath, backup);
        temp.emplace(FilePath);
        safesave::removeStaleTemps(FilePath, backup);
        FileNumber = datafile::openOutput(temp->path());
        const int32_t count = m_Variables->ActivesCount();
        // The count is stored in a 16-bit field, so above 32767 the save fails with an overflow.
        if (count > 32767)
            datafile::raise(datafile::ErrOverflow);
        m_nbVariables = int16_t(count);
        WriteHeader();
        // Errors reported through FileError are rethrown, so every failure reaches the one catch
        // below.
        if (FileError != 0)
            throw AppError(FileError, FileDescription);
        m_Variables->WriteFile();
        if (FileError != 0)
            throw AppError(FileError, FileDescription);
        DataFileWriter& out = datafile::output(FileNumber);
        // Taken before closing: the byte length of the written file.
        length = int32_t(out.size());
        const QList<DataFileWriter::Loss> lossy = out.lossyItems();
        const int16_t n = FileNumber;
        // Zeroed before close, so that a throwing close is not closed again by the catch.
        FileNumber = 0;
        datafile::close(n);

        safesave::commit(*temp, FilePath, backup);
        temp.reset();
        // Replaced characters are reported only after a successful commit. At most 20 are listed,
        // then a count of the rest: 23 give 20 lines and "... et 3 autres éléments".
        if (!lossy.isEmpty()) {
            QString text = QStringLiteral("Le catalogue ") + FilePath
                           + QStringLiteral(" a été enregistré, mais des caractères sans équivalent dans son jeu de "
                                            "caractères ont été remplacés par « ? » :");
            for (qsizetype i = 0; i < lossy.size() && i < 20; ++i)
                text += CRLF + QStringLiteral("Enregistrement ") + QString::number(lossy[i].record)
                        + QStringLiteral(", élément ") + QString::number(lossy[i].item);
            if (lossy.size() > 20)
                text += CRLF + QStringLiteral("... et ") + QString::number(lossy.size() - 20)
                        + QStringLiteral(" autres éléments");
            msgbox::show(text, msgbox::OKOnly | msgbox::Exclamation, QStringLiteral("Catalogue ") + FileName);
        }
        return length;
    } catch (const std::exception& e) {
        // The first recorded error is kept.
        if (FileError == 0) {
            FileError = apperr::numberOf(e);
            FileDescription = apperr::describe(e);
        }
        if (FileNumber != 0) {
            datafile::closeQuietly(FileNumber);
            FileNumber = 0;
        }
        // Dropping the temporary file removes it, leaving the previous file and its ".bak" in
        // place.
        temp.reset();
        QString text = QStringLiteral("Impossible de sauvegarder ") + FilePath + CRLF;
        // The record number is shown only when a record had been started.
        if (FileEnreg > 0)
            text += QStringLiteral("Enregistrement ") + QString::number(FileEnreg) + CRLF;
        text += QLatin1Char('[') + QString::number(FileError) + QStringLiteral("] ") + FileDescription;
        msgbox::show(text, msgbox::OKOnly, QStringLiteral("Erreur catalogue ") + FileName);
        return 0;
    }
}

// ---------------------------------------------------------------- loading

void ClaCat::ReadVersion()
{
    try {
        DataFileReader& in = datafile::input(FileNumber);
        FileEnreg += 1;
        const QString banner = in.readString();
        if (banner != kBanner)
            throw AppError(apperr::BadRecord, QStringLiteral("Ce fichier n'est pas un catalogue Brivalin"));
        FileEnreg += 1;
        const QString word = in.readString();
        // Both numbers are read before the word is checked, and the versions are stored before the
        // too-new check. So m_version holds the file's value even when the file is refused.
        const int32_t version = in.readInt32();
        const int32_t versionCat = in.readInt32();
        if (word != QLatin1String("Version"))
            throw AppError(apperr::BadRecord, QStringLiteral("Version du catalogue non trouvée"));
        m_version = version;
        m_VersionCat = versionCat;
        if (m_version > kFormatVersion)
            throw AppError(apperr::BadRecord, QStringLiteral("Version du catalogue trop récente"));
        // Older files only get a notice, and loading goes on.
        if (m_version <= 1)
            msgbox::show(QStringLiteral("Ce catalogue est en version ") + QString::number(m_version) + CRLF
                             + QStringLiteral("Il sera enregistré en version ") + QString::number(kFormatVersion),
                         msgbox::Information, QStringLiteral("Brivalin"));
    } catch (const std::exception& e) {
        recordError(apperr::numberOf(e), apperr::describe(e), true);
    }
}

void ClaCat::ReadCatRecord()
{
    try {
        DataFileReader& in = datafile::input(FileNumber);
        FileEnreg += 1;
        const QString word = in.readString();
        const QString title = in.readString();
        const int16_t count = in.readCount();
        if (word != QLatin1String("Cat"))
            throw AppError(apperr::BadRecord,
                           QStringLiteral("Type enregistrement '") + apperr::excerpt(word) + QStringLiteral("' au lieu de 'Cat'"));
        // A negative count is refused before anything is stored.
        if (count < 0)
            throw AppError(apperr::BadRecord, QStringLiteral("Nombre de variables incorrect : ") + QString::number(count));
        m_Title = fc_Decoder_guillemets(title);
        m_nbVariables = count;
    } catch (const std::exception& e) {
        recordError(apperr::numberOf(e), apperr::describe(e), true);
    }
}

void ClaCat::ReadHeader()
{
    ReadVersion();
    // The Cat record is read only after a clean Version, so the first error is kept.
    if (FileError == 0)
        ReadCatRecord();
}

int32_t ClaCat::Load()
{
    FileEnreg = 0;
    FileLoc = 0;
    FileError = 0;
    FileDescription.clear();
    try {
        // A missing file fails before any open.
        if (!QFileInfo::exists(FilePath))
            datafile::raise(datafile::ErrFileNotFound);
        FileNumber = datafile::openInput(FilePath);
        datafile::input(FileNumber).setStrictNumbers(true);
        ReadHeader();
        if (FileError != 0)
            throw AppError(FileError, FileDescription);
        // Exactly m_nbVariables entries are read, each of which reports through FileError.
        for (int i = 0; i < m_nbVariables; ++i) {
            m_Variables->ReadFile();
            if (FileError != 0)
                throw AppError(FileError, FileDescription);
        }
        // Records beyond the count of the Cat record are not skipped.
        QString extra;
        // atRecordsEnd puts the text of the first extra record into extra.
        if (!datafile::input(FileNumber).atRecordsEnd(&extra)) {
            FileEnreg += 1;
            FileLoc = int32_t(datafile::input(FileNumber).pos());
            throw AppError(apperr::BadRecord, QStringLiteral("Enregistrement '") + extra
                                                  + QStringLiteral("' au-delà du nombre de variables annoncé"));
        }
        // The reader's final position is the returned count of bytes read.
        const int32_t pos = int32_t(datafile::input(FileNumber).pos());
        const int16_t n = FileNumber;
        FileNumber = 0;
        datafile::close(n);
        const QDateTime modified = QFileInfo(FilePath).lastModified();
        const QString general = QLocale::system().toString(modified.date(), QLocale::ShortFormat)
                                + QLatin1Char(' ') + modified.time().toString(QStringLiteral("HH:mm:ss"));
        // The last three characters, ":ss", are dropped, so "… 14:05:09" becomes "… 14:05".
        m_ModDate = general.left(general.size() - 3);
        return pos;
    } catch (const std::exception& e) {
        if (FileError == 0) {
            FileError = apperr::numberOf(e);
            FileDescription = apperr::describe(e);
            // The position is read only while the file is still open.
            if (datafile::isOpen(FileNumber))
                FileLoc = int32_t(datafile::input(FileNumber).pos());
        }
        if (FileNumber != 0) {
            datafile::closeQuietly(FileNumber);
            FileNumber = 0;
        }
        QString text = QStringLiteral("Impossible de lire ") + FilePath + CRLF;
        if (FileEnreg > 0)
            text += QStringLiteral("Enregistrement ") + QString::number(FileEnreg) + CRLF;
        text += QLatin1Char('[') + QString::number(FileError) + QStringLiteral("] ") + FileDescription;
        msgbox::show(text, msgbox::OKOnly, QStringLiteral("Erreur catalogue ") + FileName);
        return 0;
    }
}
