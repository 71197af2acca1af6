#pragma once
// Opening files that a model, an edition or a host names (pictures, text
// imports, bitmap headers, the model and catalogue files themselves).
//
// Such a name may point anywhere: at a FIFO, whose opening waits for a
// writer for ever, at /dev/stdin or a terminal, at a device that never ends.
// These files are opened only when they are regular files: the name is
// checked first (stat, links followed), the file is then opened without
// waiting (O_NONBLOCK, which also keeps a read of a kernel file from
// blocking) and checked again on what was opened (fstat), so a name changed
// in between is caught too. Anything else reads as a file that is not there.

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>

#include <memory>

namespace regularfile {

// True when path names a regular file (symbolic links followed). Nothing is
// opened.
bool exists(const QString& path);

// The regular file path, open for reading (its fileName() is path), or
// none when path names no regular file or it cannot be opened.
std::unique_ptr<QFile> open(const QString& path);

// The whole content of the regular file path, at most maxBytes when maxBytes
// is not negative. False when path names no regular file or cannot be read.
bool readAll(const QString& path, QByteArray* bytes, qint64 maxBytes = -1);

// The picture stored in the regular file path (its format told by the name's
// suffix, else by its content, as QImage(path) does); a null picture when
// path names no regular file or no picture.
QImage readImage(const QString& path);

} // namespace regularfile
