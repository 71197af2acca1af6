#pragma once
// Writing a short reply to a connected TCP socket at once. Qt's socket
// buffers every write and switches its write notifier on and off around it,
// which costs the event loop two wake-ups per reply; when nothing waits in
// that buffer, the bytes go straight to the connection instead, and only
// what the system does not take at once goes through Qt.

#include <QByteArray>

class QTcpSocket;

namespace socketwrite {

// Writes all the bytes (what the system does not take goes into the socket's
// buffer and is flushed). False when the socket refused them (its error and
// its disconnection are then reported by the socket itself).
bool writeNow(QTcpSocket& socket, const QByteArray& bytes);

// The bytes that came on the connection and were not read yet: those the
// socket holds and those the system still holds for it.
qint64 unreadBytes(const QTcpSocket& socket);

} // namespace socketwrite
