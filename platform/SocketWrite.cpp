// Writing a reply to a connected TCP socket at once (see SocketWrite.h).

#include "platform/SocketWrite.h"

#include <QTcpSocket>

#include <cerrno>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/types.h>

namespace socketwrite {

bool writeNow(QTcpSocket& socket, const QByteArray& bytes)
{
    qint64 sent = 0;
    const qintptr fd = socket.socketDescriptor();
    if (fd >= 0 && socket.bytesToWrite() == 0 && socket.state() == QAbstractSocket::ConnectedState) {
        ssize_t n = 0;
        do
            n = ::send(int(fd), bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        while (n < 0 && errno == EINTR);
        if (n == bytes.size())
            return true;
        if (n > 0)
            sent = n;
        // On a refusal Qt's own write meets the same error and reports it.
    }
    if (socket.write(bytes.constData() + sent, bytes.size() - sent) < 0)
        return false;
    socket.flush();
    return true;
}

qint64 unreadBytes(const QTcpSocket& socket)
{
    int waiting = 0;
    const qintptr fd = socket.socketDescriptor();
    if (fd < 0 || ::ioctl(int(fd), FIONREAD, &waiting) < 0)
        waiting = 0;
    return socket.bytesAvailable() + waiting;
}

} // namespace socketwrite
