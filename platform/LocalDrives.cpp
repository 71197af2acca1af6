/*
 * Sorts the mounted volumes into local and network ones by their file-system type, and finds the
 * volume that holds a path. For a path that does not exist yet, it climbs to the nearest existing
 * ancestor before asking QStorageInfo.
 */
#include "platform/LocalDrives.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace localdrives {

bool isNetworkType(const QByteArray& fsType)
{
    const QByteArray t = fsType.toLower();
    static const char* const prefixes[] = {"nfs", "cifs", "smb", "sshfs", "9p", "fuse.", "ceph", "glusterfs",
                                           "afs", "davfs", "ncpfs", "lustre"};
    // Plain "fuse" counts as network, but "fuseblk" does not, since it lacks the "fuse." prefix.
    if (t == "fuse") return true;
    for (const char* p : prefixes)
        if (t.startsWith(p)) return true;
    return false;
}

QStringList localMountPoints()
{
    QStringList out;
    const auto volumes = QStorageInfo::mountedVolumes();
    for (const QStorageInfo& v : volumes) {
        if (!v.isValid() || !v.isReady()) continue;
        if (isNetworkType(v.fileSystemType())) continue;
        const QString root = v.rootPath();
        // A root already listed, such as a path mounted twice, is kept only once.
        if (root.startsWith(QLatin1String("//")) || out.contains(root)) continue;
        out << root;
    }
    return out;
}

QString mountPointOf(const QString& path)
{
    if (path.isEmpty()) return QString();
    QString p = QFileInfo(path).absoluteFilePath();
    while (!QFileInfo::exists(p)) {
        const QString parent = QFileInfo(p).absolutePath();
        // At the file-system root the parent equals the path, so the climb ends with "" instead of
        // looping forever.
        if (parent == p) return QString();
        p = parent;
    }
    const QStorageInfo si(p);
    return si.isValid() ? si.rootPath() : QString();
}

} // namespace localdrives
