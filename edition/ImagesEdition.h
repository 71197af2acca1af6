#pragma once
// The pictures of an edition's image fields, each file read once. The window
// that prints the edition keeps one ImagesEdition: a picture file is read the
// first time a sheet places it and again only when its size or modification
// time has changed (a host may write a new picture under the same name
// between two documents). A bitmap's header resolution comes from the same
// bytes. Every picture file that an edition prints is opened here and
// nowhere else, so a check on picture files belongs in lire().
//
// At most kMaxFichiers files and about kMaxOctets bytes of pictures are kept;
// the least recently used go first.

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QString>
#include <cstdint>

class ImagesEdition
{
public:
    static constexpr int kMaxFichiers = 32;
    static constexpr qint64 kMaxOctets = 64LL * 1024 * 1024;

    struct Image {
        QImage picture;            // null when the file cannot be read as a picture
        int32_t resolutionY = 0;   // a bitmap header's vertical pixels per metre
        bool entete = false;       // the file is long enough to hold that header
    };

    // The picture of a file, read now or kept from an earlier read. A file
    // that cannot be read gives a null picture.
    const Image& lire(const QString& path);
    // Forgets every picture.
    void vider();
    // Files read so far (tests).
    int lectures() const { return m_lectures; }

private:
    struct Entree {
        Image image;
        qint64 taille = -1;
        QDateTime modifie;
        quint64 usage = 0;
    };
    void limiter(const QString& garder);

    QHash<QString, Entree> m_fichiers;
    quint64 m_usage = 0;
    int m_lectures = 0;
};
