// VSPrinter, the PDF file: where a print on the built-in "PDF" printer
// goes, and how its file is written whole before it takes its name.

#include "platform/print/VSPrinter.h"
#include "platform/print/VSPrinter_p.h"

#include "platform/AppError.h"
#include "platform/DataFile.h"
#include "platform/FileFault.h"
#include "platform/FileNames.h"
#include "platform/MsgBox.h"
#include "platform/SafeSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPdfWriter>
#include <QStandardPaths>
#include <cerrno>

bool VSPrinter::isPlainFileName(const QString& name)
{
    return filenames::isPlainName(name);
}

std::function<QString()>& VSPrinter::pdfFolderSource()
{
    static std::function<QString()> source;
    return source;
}

void VSPrinter::setPdfFolder(std::function<QString()> source)
{
    pdfFolderSource() = std::move(source);
}

QString VSPrinter::PdfPath() const
{
    if (!isPlainFileName(m_DocName))
        return QString();
    QString folder = pdfFolderSource() ? pdfFolderSource()() : QString();
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (folder.isEmpty())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(folder).filePath(m_DocName + QStringLiteral(".pdf"));
}

namespace {

// The file a PDF is written into. Qt's PDF writer does not look at what its
// writes return: the first one that fails (a full disk, a failing device)
// is kept here, and so is a failure of the last writes and of the close.
class PdfFile : public QFile
{
public:
    explicit PdfFile(const QString& name) : QFile(name), m_name(name) {}
    // 0 while every write went through; else the run-time error of the
    // first failure (61 for a full disk).
    int failure() const { return m_failure; }
    // Writes out what is buffered and closes the file.
    void finish()
    {
        if (!isOpen())
            return;
        errno = 0;
        if (!flush())
            note();
        close();
        if (error() != QFileDevice::NoError)
            note();
    }

protected:
    qint64 writeData(const char* data, qint64 len) override
    {
        if (!filefault::writeAllowed(m_name, m_written, len)) {
            if (m_failure == 0)
                m_failure = datafile::ErrDiskFull;
            return -1;
        }
        errno = 0;
        const qint64 n = QFile::writeData(data, len);
        if (n != len)
            note();
        if (n > 0)
            m_written += n;
        return n;
    }

private:
    void note()
    {
        if (m_failure == 0)
            m_failure = datafile::writeErrorOf(*this);
    }
    int m_failure = 0;
    // What is written so far, and where (the file may be opened through a
    // descriptor, which leaves fileName() empty).
    qint64 m_written = 0;
    QString m_name;
};

} // namespace

bool VSPrinter::printToPdf(const QString& path, const PrintRun& run)
{
    QString failure;
    QList<Notice> said;
    if (path.isEmpty()) {
        msgbox::log(QStringLiteral("Impression PDF refusée : nom de document incorrect \"%1\"").arg(m_DocName));
        m_ErrorDevice = PdfDevice();
        m_ErrorReason = QStringLiteral("le nom de document \"%1\" ne peut pas être un nom de fichier").arg(m_DocName);
        RaiseError(errDisk);
        return false;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Written whole beside its name, then put in its place: a file that
    // could not be written whole (a full disk) leaves the one of that
    // name as it was.
    try {
        safesave::checkTarget(path);
        safesave::removeStaleTemps(path);
        safesave::TempFile temp(path);
        PdfFile file(temp.path());
        if (!safesave::openForWriting(file, QIODevice::WriteOnly))
            datafile::raise(datafile::writeErrorOf(file));
        bool ok = false;
        {
            QPdfWriter writer(&file);
            writer.setResolution(1440);
            writer.setCreator(QStringLiteral("Brivalin"));
            writer.setTitle(m_DocName);
            // A PDF file has no number of copies or page order that every
            // reader prints: the copies are pages of the file, in the order
            // asked.
            QList<int> pages;
            for (int c = 1; c <= (run.collate ? run.copies : 1); ++c)
                for (int i = 0; i <= run.to - run.from; ++i)
                    for (int k = 1; k <= (run.collate ? 1 : run.copies); ++k)
                        pages << (run.lastPageFirst ? run.to - i : run.from + i);
            ok = renderTo(writer, PdfDevice(), pages, failure, said);
        }
        file.finish();
        if (file.failure() != 0)
            datafile::raise(file.failure());
        if (!ok)
            throw AppError(datafile::ErrDevice, failure);
        safesave::commit(temp, path, QString());
    } catch (const std::exception& e) {
        const QString why = apperr::describe(e);
        msgbox::log(QStringLiteral("Impression PDF impossible : %1 (%2)").arg(path, why));
        // What the user reads: the file, and why (a full disk: "disque plein").
        m_ErrorDevice = PdfDevice();
        m_ErrorReason = QStringLiteral("le fichier %1 n'a pas pu être écrit (%2)")
                            .arg(QDir::toNativeSeparators(path), why.left(1).toLower() + why.mid(1));
        RaiseError(errDisk);
        return false;
    }
    for (const Notice& n : said) {
        msgbox::log(n.text);
        m_Notices << n;
    }
    return true;
}
