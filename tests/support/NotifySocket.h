// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <cstring>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

// The service manager's side of systemd's notify protocol for a test: a bound unix datagram
// socket whose path goes into NOTIFY_SOCKET; take() returns what arrived.
class NotifySocket
{
public:
    explicit NotifySocket(const QString &path)
    {
        m_fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        if (m_fd >= 0 && size_t(name.size()) < sizeof addr.sun_path) {
            std::memcpy(addr.sun_path, name.constData(), size_t(name.size()));
            m_bound = ::bind(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
        }
    }
    ~NotifySocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    NotifySocket(const NotifySocket &) = delete;
    NotifySocket &operator=(const NotifySocket &) = delete;

    bool isBound() const { return m_bound; }

    // Every message received since the last call, one per datagram.
    QList<QByteArray> take()
    {
        QList<QByteArray> out;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n < 0)
                break;
            out << QByteArray(buffer, int(n));
        }
        return out;
    }

private:
    int m_fd = -1;
    bool m_bound = false;
};
