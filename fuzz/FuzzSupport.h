// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// Shared set-up of the fuzz targets: one application object for the process, and a way to run
// the event loop until an asynchronous completion has arrived.
namespace fuzz {

inline QCoreApplication &app()
{
    static int argc = 1;
    static char name[] = "tavik-fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *instance = [] {
        // The shell's diagnostic lines would bury the fuzzer's own output.
        if (!std::freopen("/dev/null", "w", stdout))
            abort();
        return new QCoreApplication(argc, argv);
    }();
    return *instance;
}

// Runs the event loop until *done is true (bounded, so that a lost completion fails loudly).
inline void runUntil(const bool *done)
{
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    guard.start(5000);
    while (!*done && guard.isActive())
        loop.processEvents(QEventLoop::AllEvents, 10);
    if (!*done)
        abort();
}

// A scratch directory for the process, on a memory file system where there is one (the store
// syncs every write); removed at exit.
inline QTemporaryDir &scratchDir()
{
    static QTemporaryDir dir(QFile::exists(QStringLiteral("/dev/shm")) ? QStringLiteral("/dev/shm/tavik-fuzz-XXXXXX")
                                                                       : QDir::tempPath() + QStringLiteral("/tavik-fuzz-XXXXXX"));
    return dir;
}

// Consumes bytes of the input as small numbers, for sequences of operations.
class Reader
{
public:
    Reader(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    bool empty() const { return m_pos >= m_size; }
    uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    std::string rest()
    {
        std::string s(reinterpret_cast<const char *>(m_data + m_pos), m_size - m_pos);
        m_pos = m_size;
        return s;
    }
    std::string take(size_t n)
    {
        n = std::min(n, m_size - m_pos);
        std::string s(reinterpret_cast<const char *>(m_data + m_pos), n);
        m_pos += n;
        return s;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};

} // namespace fuzz
