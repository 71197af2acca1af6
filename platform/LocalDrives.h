#pragma once
// Local file systems of the machine: the stand-in for the list of fixed
// drives. A volume is local unless its file-system type is a network one
// (nfs, cifs, smb, sshfs, 9p, fuse.*...).

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace localdrives {

// True for a network or user-space file-system type.
bool isNetworkType(const QByteArray& fsType);
// Mount points of the mounted, ready, local volumes, in the system's order.
QStringList localMountPoints();
// The mount point of the volume holding the path (its nearest existing
// ancestor when the path does not exist yet); "" when none is found.
QString mountPointOf(const QString& path);

} // namespace localdrives
