/*
 * Writes and skips the section markers that sit between a file's text part and its frames'
 * rich-text blocks. The writer opens the file for appending, builds the bytes, checks the space,
 * writes and flushes, and turns any failure into one message box and a return of 0. The skipper
 * only moves a read offset.
 */
#include "document/ModFichier.h"

#include "platform/AppError.h"
#include "platform/DataFile.h"
#include "platform/FileFault.h"
#include "platform/MsgBox.h"
#include "platform/SafeSave.h"

#include <QFile>

#include <cerrno>
#include <limits>

int32_t fa_Fic_Ecrire_Marqueur_Section(const QString& p_Path, const QString& p_Section, bool p_CrLf, bool p_Marqueur,
                                       const QString& p_Document)
{
    QFile f(p_Path);
    try {
        if (!safesave::openForWriting(f, QIODevice::WriteOnly | QIODevice::Append))
            datafile::raise(datafile::ErrPathAccess);
        QByteArray bytes;
        if (p_CrLf)
            bytes += "\r\n";
        if (p_Marqueur)
            bytes += '[' + p_Section.toLatin1() + "]\r\n";
        if (!filefault::writeAllowed(p_Path, f.size(), bytes.size()))
            datafile::raise(datafile::ErrDiskFull);
        errno = 0;
        if (f.write(bytes) != bytes.size() || !f.flush())
            datafile::raise(datafile::writeErrorOf(f));
        const qint64 size = f.size();
        f.close();
        // A length past the int32_t range raises an overflow error instead of being truncated into
        // the return value.
        if (size > std::numeric_limits<int32_t>::max())
            datafile::raise(datafile::ErrOverflow);
        return int32_t(size);
    } catch (const std::exception& e) {
        f.close();
        msgbox::show(QStringLiteral("Impossible de sauvegarder ") + (p_Document.isEmpty() ? p_Path : p_Document)
                         + QStringLiteral(".\r\n")
                         + QStringLiteral("Erreur ecriture Marqueur Section ") + p_Section + QStringLiteral("\r\n")
                         + QString::number(apperr::numberOf(e)) + QLatin1Char(' ') + apperr::describe(e),
                     msgbox::OKOnly);
        return 0;
    }
}

void fa_Fic_Sauter_Marqueur_Section(int32_t& p_Offset, const QString& p_Section, int16_t p_Index)
{
    // The 2 extra for later frames match the CR LF written before every block but the first.
    if (p_Section == QLatin1String("Cadre"))
        p_Offset += p_Index == 1 ? 12 : 14;
}
