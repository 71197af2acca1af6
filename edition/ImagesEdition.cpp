// ImagesEdition: the pictures of an edition's image fields, read once per
// file and kept while the file stays the same.

#include "edition/ImagesEdition.h"

#include "platform/RegularFile.h"
#include "services/ModBMP.h"

#include <QFileInfo>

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
    // only a regular file: a FIFO or a device named as a picture would never answer
    QByteArray octets;
    if (taille >= 0 && regularfile::readAll(path, &octets)) {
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
