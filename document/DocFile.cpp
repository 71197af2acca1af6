/*
 * Reads and writes the rich-text block of each active frame around the text part that ClaDoc saves
 * and loads, with TXStore handing these calls to a frame's TXTextControl. saveDocument gives
 * ClaDoc::Save a callback that writes a section marker before each active frame's block in the
 * temporary file, preferring bytes kept from an unreadable block over the store's content, and a
 * closing marker after the last. loadFrameBlocks walks the markers in frame order and tries each
 * store twice. On a failure it finds where the damaged block ends, so the following frames still
 * load, and keeps its bytes for the next save.
 */
#include "document/DocFile.h"

#include "document/ClaCadre.h"
#include "document/ClaDoc.h"
#include "document/ColCadres.h"
#include "document/ModFichier.h"
#include "platform/AppError.h"
#include "platform/DataFile.h"
#include "platform/MsgBox.h"
#include "platform/RegularFile.h"
#include "platform/SafeSave.h"
#include "platform/richtext/TXContentBlock.h"
#include "platform/richtext/TXTextControl.h"
#include "services/ModApplication.h"
#include "services/ModComOutils1.h"

#include <QFile>

#include <algorithm>
#include <limits>

namespace docfile {

// ---------------------------------------------------------------- stores

qint64 TXStore::saveContent(const QString& path, qint64 offset)
{
    return m_tx->Save(path, offset);
}

qint64 TXStore::loadContent(const QString& path, qint64 offset)
{
    return m_tx->Load(path, offset);
}

void TXStore::setRetry(bool on)
{
    m_tx->setLoadRetry(on);
}

bool TXStore::keptDespiteChecksum() const
{
    return m_tx->LoadedDespiteChecksum();
}

bool TXStore::isEmpty() const
{
    return m_tx->document()->isEmpty();
}

// ---------------------------------------------------------------- names

namespace {

bool isEditionFile(const QString& path)
{
    // Exact, case-sensitive comparison with ".ebn", so a path ending ".EBN" gets a model's backup
    // name.
    return fc_Extraire_chemin(path, 4) == QLatin1String(".ebn");
}

AppError noStore()
{
    return apperr::error(91);
}

// Where the block that starts at offset ends: its header tells its length;
// when the header cannot be read, the next marker line (with its leading
// CR LF) is looked for; the end of the file when there is none.
qint64 blockEnd(const QString& path, qint64 offset)
{
    const std::unique_ptr<QFile> opened = regularfile::open(path);
    // An unopenable file gives offset itself as the end, which blockBytes turns into empty bytes.
    if (!opened)
        return offset;
    QFile& f = *opened;
    const qint64 size = f.size();
    if (offset < 0 || offset >= size)
        return size;
    f.seek(offset);
    quint32 len = 0;
    // The header is trusted only when it reads Ok and the file holds the header plus len bytes;
    // comparing as quint64 keeps a huge len from overflowing the sum.
    if (txblock::readHeader(f.read(txblock::HeaderSize), &len, nullptr, nullptr) == txblock::Status::Ok
        && quint64(size - offset) >= quint64(txblock::HeaderSize) + len) {
        const qint64 end = offset + txblock::HeaderSize + qint64(len);
        f.seek(end);
        const QByteArray next = f.read(4);
        // The declared end must be followed by the end of the file or a CR LF, as a following
        // marker line begins with one; otherwise the marker search below runs.
        if (next.isEmpty() || next.startsWith("\r\n"))
            return end;
    }
    const QByteArray marker = "\r\n[" + kSectionCadre.toLatin1() + "]\r\n";
    // Looked for chunk by chunk, so that a file with many damaged blocks is
    // not read again whole for each of them.
    constexpr qint64 chunk = 1 << 16;
    // Starting one byte past offset puts any end found after offset, so blockBytes gets at least
    // one byte.
    qint64 from = offset + 1;
    QByteArray window;
    while (from < size) {
        f.seek(from);
        // Each read is the marker length minus 1 bytes longer than the step, so windows overlap
        // and a marker split across two steps is still found.
        window = f.read(chunk + marker.size() - 1);
        if (window.isEmpty())
            break;
        const qsizetype at = window.indexOf(marker);
        // The end is the marker's leading CR, leaving the CR LF with the next marker line.
        if (at >= 0)
            return from + at;
        from += chunk;
    }
    return size;
}

// The bytes of the block that starts at offset and ends at end; the line
// end that closes the file is not the block's.
QByteArray blockBytes(const QString& path, qint64 offset, qint64 end)
{
    const std::unique_ptr<QFile> opened = regularfile::open(path);
    if (!opened || offset < 0 || end <= offset)
        return {};
    QFile& f = *opened;
    // Only a block that reaches the file's end loses a trailing CR LF; inside the file blockEnd
    // already stopped before the next marker's.
    const bool last = end >= f.size();
    if (!f.seek(offset))
        return {};
    QByteArray bytes = f.read(end - offset);
    if (last && bytes.endsWith("\r\n"))
        bytes.chop(2);
    return bytes;
}

// Writes a kept block into the file at the offset, as a control saves its own.
void writeBlock(const QString& path, qint64 offset, const QByteArray& block)
{
    QFile f(path);
    // Any of the three steps failing raises one AppError with datafile::ErrDevice naming the path.
    if (!safesave::openForWriting(f, QIODevice::ReadWrite) || !f.seek(offset) || !datafile::writeBlockAt(f, path, offset, block))
        throw AppError(datafile::ErrDevice, QStringLiteral("Impossible d'écrire dans le fichier ") + path);
}

} // namespace

QString backupPath(const QString& path)
{
    // An edition file keeps its extension and gains ".bak": "Facture.ebn" gives "Facture.ebn.bak".
    if (isEditionFile(path))
        return path + QStringLiteral(".bak");
    const QString bak = fc_Changer_extension(path, QStringLiteral(".bak"));
    // When changing the extension leaves the path as it was, ".bak" is appended: "Facture.bak"
    // gives "Facture.bak.bak".
    return bak == path ? path + QStringLiteral(".bak") : bak;
}

QString versionBackupPath(const QString& path)
{
    // The current version goes into the name: kVersionMajeure 1 and kVersionMineure 8 give " avant
    // maj v1.8.bak".
    const QString suffix = QStringLiteral(" avant maj v") + QString::number(kVersionMajeure) + QLatin1Char('.')
                           + QString::number(kVersionMineure) + QStringLiteral(".bak");
    if (isEditionFile(path))
        return path + suffix;
    return fc_Changer_extension(path, suffix);
}

// ---------------------------------------------------------------- saving

bool saveDocument(ClaDoc& doc, const StoreOf& storeOf)
{
    doc.setLocked(true);
    // Run by ClaDoc::Save with the temporary file; its int32_t argument is not used, and returning
    // false ends the save.
    auto writeBlocks = [&doc, &storeOf](const QString& temp, int32_t) -> bool {
        const ColCadres& cadres = doc.Cadres();
        // A frame whose block could not be read and that received content
        // since: its block cannot be written back, and the content would
        // take its place.
        for (int i = 1; i <= cadres.Count(); ++i) {
            ClaCadre* cadre = cadres.Item(i);
            if (!cadre->IsActive() || cadre->UnreadBlock().isEmpty())
                continue;
            // A frame with no store, or an empty one, passes this check; its kept block is written
            // back below.
            ContentStore* store = storeOf ? storeOf(i) : nullptr;
            if (store && !store->isEmpty()) {
                msgbox::show(QStringLiteral("Impossible de sauvegarder ") + doc.FilePath + QStringLiteral("\r\n")
                                 + QStringLiteral("Le texte du cadre ") + cadre->Key()
                                 + QStringLiteral(" n'a pas pu être lu à l'ouverture du fichier et ce cadre a été "
                                                  "modifié depuis : videz-le pour que la sauvegarde garde son texte "
                                                  "d'origine."),
                             msgbox::OKOnly | msgbox::Exclamation, QStringLiteral("Fonction : fm_Ecrire_document"));
                return false;
            }
        }
        // The third argument of the marker call is false only for the first frame's marker.
        bool first = true;
        for (int i = 1; i <= cadres.Count(); ++i) {
            if (!cadres.Item(i)->IsActive())
                continue;
            // Messages name the document, not its temporary file.
            const int32_t offset = fa_Fic_Ecrire_Marqueur_Section(temp, kSectionCadre, !first, true, doc.FilePath);
            if (offset == 0)
                return false;
            first = false;
            try {
                const QByteArray& unread = cadres.Item(i)->UnreadBlock();
                ContentStore* store = storeOf ? storeOf(i) : nullptr;
                // Kept bytes win over the store, so an unread block is saved byte for byte; with
                // neither, error 91 is raised and shown like any other.
                if (!unread.isEmpty())
                    writeBlock(temp, offset, unread);
                else if (!store)
                    throw noStore();
                else
                    store->saveContent(temp, offset);
            } catch (const std::exception& e) {
                const int n = apperr::numberOf(e);
                // Errors numbered 31001 to 31039 get their own wording; every other one names the
                // document.
                const QString text = (n >= 31001 && n <= 31039)
                                         ? QStringLiteral("Erreur de sauvegarde d'un composant OLE: ") + apperr::describe(e)
                                         : QStringLiteral("Impossible de sauvegarder ") + doc.FilePath
                                               + QStringLiteral("\r\n") + apperr::describe(e);
                msgbox::show(text, msgbox::OKOnly, QStringLiteral("Fonction : fm_Ecrire_document"));
                return false;
            }
        }
        // The closing marker follows only when a block was written: with no active frames the
        // callback adds no marker.
        if (!first && fa_Fic_Ecrire_Marqueur_Section(temp, kSectionCadre, true, false, doc.FilePath) == 0)
            return false;
        return true;
    };
    const bool ok = doc.Save(writeBlocks) != 0;
    // Only a successful save turns edition 1 into 4; Locked is released either way.
    if (ok && doc.Edition() == 1)
        doc.setEdition(4);
    doc.setLocked(false);
    return ok;
}

// ---------------------------------------------------------------- loading

int loadFrameBlocks(ClaDoc& doc, const QString& path, qint64& offset, const StoreOf& storeOf)
{
    struct Report {
        QString key;
        int number = 0;
        QString text;
        bool kept = false; // read on the second attempt despite its check sum
    };
    QList<Report> reports;
    int failures = 0;
    const ColCadres& cadres = doc.Cadres();
    for (int i = 1; i <= cadres.Count(); ++i) {
        // Clamped to fit the int32_t the section skipper works on: a negative offset becomes 0.
        int32_t skipped = int32_t(std::clamp<qint64>(offset, 0, std::numeric_limits<int32_t>::max() - 14));
        fa_Fic_Sauter_Marqueur_Section(skipped, QStringLiteral("Cadre"), int16_t(i == 1 ? 1 : 2));
        const qint64 start = skipped;
        ContentStore* store = storeOf ? storeOf(i) : nullptr;
        if (store) {
            // First attempt with retry off; success clears any kept bytes so a save writes the
            // store's content, and a failure is swallowed to try again.
            try {
                offset = store->loadContent(path, start);
                cadres.Item(i)->setUnreadBlock({});
                continue;
            } catch (const std::exception&) {
            }
        }
        try {
            if (!store)
                throw noStore();
            // Retry is switched off after the second attempt, on success or failure, so later
            // loads start without it.
            store->setRetry(true);
            offset = store->loadContent(path, start);
            store->setRetry(false);
            cadres.Item(i)->setUnreadBlock({});
            // A block kept despite its check sum is reported but not counted as a failure.
            if (store->keptDespiteChecksum())
                reports.append({cadres.Item(i)->Key(), 0, QString(), true});
            continue;
        } catch (const std::exception& e) {
            if (store)
                store->setRetry(false);
            // Both attempts failed, or there is no store (error 91): counted, and reported with
            // its number and text.
            ++failures;
            reports.append({cadres.Item(i)->Key(), apperr::numberOf(e), apperr::describe(e), false});
        }
        // The frame keeps its fields and the block's bytes, which a save
        // writes back; the next block is looked for where this one ends.
        offset = blockEnd(path, start);
        cadres.Item(i)->setUnreadBlock(blockBytes(path, start, offset));
    }
    if (reports.isEmpty())
        return failures;

    const QString title = QStringLiteral("Erreur fichier ") + doc.FileName;
    const QString crlf = QStringLiteral("\r\n");
    const QString keptText = QStringLiteral("somme de contrôle incorrecte : le texte relu a été gardé, vérifiez-le");
    if (reports.size() == 1) {
        const Report& r = reports.first();
        // A single kept block gets a warning; a single failure gets the error icon with its number
        // and text.
        if (r.kept)
            msgbox::show(QStringLiteral("Fonction fm_Charger_Cadres : Erreur Chargement ") + r.key + crlf
                             + QStringLiteral("à partir du fichier : ") + path + crlf + keptText,
                         msgbox::OKOnly | msgbox::Exclamation, title);
        else
            msgbox::show(QStringLiteral("Fonction fm_Charger_Cadres : Erreur Chargement ") + r.key + crlf
                             + QStringLiteral("à partir du fichier : ") + path + crlf + QStringLiteral("[")
                             + QString::number(r.number) + QStringLiteral("] ") + r.text,
                         msgbox::OKOnly | msgbox::Critical, title);
        return failures;
    }
    // One message for the whole file, however many frames it names.
    constexpr int kListed = 20;
    QString text = QStringLiteral("Fonction fm_Charger_Cadres : Erreur Chargement de ") + QString::number(reports.size())
                   + QStringLiteral(" cadres") + crlf + QStringLiteral("à partir du fichier : ") + path;
    for (int k = 0; k < reports.size() && k < kListed; ++k) {
        const Report& r = reports[k];
        text += crlf + r.key + QStringLiteral(" : ")
                + (r.kept ? keptText
                          : QStringLiteral("[") + QString::number(r.number) + QStringLiteral("] ") + r.text);
    }
    if (reports.size() > kListed)
        text += crlf + QStringLiteral("... et ") + QString::number(reports.size() - kListed)
                + QStringLiteral(" autres cadres");
    // The error icon shows when at least one block failed; a list of kept blocks alone gets the
    // warning icon.
    msgbox::show(text, msgbox::OKOnly | (failures > 0 ? msgbox::Critical : msgbox::Exclamation), title);
    return failures;
}

} // namespace docfile
