// regularfile: the regular-file checks before and after opening a named file.

#include "platform/RegularFile.h"

#include <QFile>
#include <QImageReader>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace regularfile {
namespace {

// A file opened from a descriptor keeps no name of its own: this one answers
// the name it was opened by (picture readers go by its suffix).
class NamedFile : public QFile
{
public:
    explicit NamedFile(QString name) : m_name(std::move(name)) {}
    QString fileName() const override { return m_name; }

private:
    QString m_name;
};

bool isRegular(const QString& path, struct stat* st)
{
    if (path.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(path);
    if (native.contains('\0'))
        return false;
    return ::stat(native.constData(), st) == 0 && S_ISREG(st->st_mode);
}

} // namespace

bool exists(const QString& path)
{
    struct stat st {};
    return isRegular(path, &st);
}

std::unique_ptr<QFile> open(const QString& path)
{
    struct stat st {};
    if (!isRegular(path, &st))
        return nullptr;
    int fd;
    do
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return nullptr;
    auto file = std::make_unique<NamedFile>(path);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)
        || !file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return file;
}

bool readAll(const QString& path, QByteArray* bytes, qint64 maxBytes)
{
    const std::unique_ptr<QFile> f = open(path);
    if (!f)
        return false;
    *bytes = maxBytes < 0 ? f->readAll() : f->read(maxBytes);
    return f->error() == QFileDevice::NoError;
}

QImage readImage(const QString& path)
{
    const std::unique_ptr<QFile> f = open(path);
    if (!f)
        return QImage();
    QImageReader reader(f.get());
    return reader.read();
}

} // namespace regularfile
