// ImagesEdition: the pictures of an edition's image fields, read once per
// file and kept while the file stays the same.

#include "edition/ImagesEdition.h"

#include "platform/RegularFile.h"
#include "services/ModBMP.h"

#include <QFileInfo>
#include <QImageReader>

#include <memory>

namespace {

// A picture file larger than this is refused before it is read.
constexpr qint64 kMaxOctetsFichier = 256LL * 1024 * 1024;

// The picture file, open, when its size is within the bound and its first
// bytes are those of a picture format the program reads (told by content
// alone, as QImage::fromData tells it); none otherwise. Only what the
// format's header needs is read.
std::unique_ptr<QFile> ouvrirImage(const QString& path)
{
    std::unique_ptr<QFile> f = regularfile::open(path);
    if (!f || f->size() > kMaxOctetsFichier)
        return nullptr;
    QImageReader lecteur(f.get());
    lecteur.setDecideFormatFromContent(true);
    if (!lecteur.canRead() || !f->seek(0))
        return nullptr;
    return f;
}

} // namespace

const ImagesEdition::Image& ImagesEdition::lire(const QString& path)
{
    const QFileInfo info(path);
    const qint64 taille = info.exists() ? info.size() : -1;
    const QDateTime modifie = info.exists() ? info.lastModified() : QDateTime();
    auto it = m_fichiers.find(path);
    if (it != m_fichiers.end() && it->taille == taille && it->modifie == modifie) {
        it->usage = ++m_usage;
        return it->image;
    }
    Entree e;
    e.taille = taille;
    e.modifie = modifie;
    e.usage = ++m_usage;
    // Only a regular file (a FIFO or a device named as a picture would never
    // answer), within the size bound, whose header is a picture's: anything
    // else is refused before it is read, as an unreadable picture.
    QByteArray octets;
    std::unique_ptr<QFile> f = taille >= 0 && taille <= kMaxOctetsFichier ? ouvrirImage(path) : nullptr;
    if (f) {
        octets = f->read(kMaxOctetsFichier);
        if (f->error() != QFileDevice::NoError)
            octets.clear();
        f.reset();
        ++m_lectures;
        e.image.picture = QImage::fromData(octets);
        e.image.entete = octets.size() >= 46;
        if (e.image.entete)
            e.image.resolutionY = fc_BMP_Lire_entete(octets);
    }
    m_fichiers.insert(path, std::move(e));
    limiter(path);
    return m_fichiers.find(path)->image;
}

void ImagesEdition::vider()
{
    m_fichiers.clear();
}

void ImagesEdition::limiter(const QString& garder)
{
    for (;;) {
        qint64 octets = 0;
        auto plusAncien = m_fichiers.end();
        for (auto it = m_fichiers.begin(); it != m_fichiers.end(); ++it) {
            octets += it->image.picture.sizeInBytes();
            if (it.key() != garder && (plusAncien == m_fichiers.end() || it->usage < plusAncien->usage))
                plusAncien = it;
        }
        if ((m_fichiers.size() <= kMaxFichiers && octets <= kMaxOctets) || plusAncien == m_fichiers.end())
            return;
        m_fichiers.erase(plusAncien);
    }
}
