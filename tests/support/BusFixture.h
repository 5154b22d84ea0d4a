// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantList>

// A private dbus-daemon standing in for the system bus, and the mock services on it.
//
// Start it once per test executable (initTestCase): the shell's bus handles are opened once per
// process, and DBUS_SYSTEM_BUS_ADDRESS is exported before any of them is created. Mocks may be
// started and stopped (killed) as often as a test needs.
class BusFixture
{
public:
    BusFixture() = default;
    ~BusFixture();
    BusFixture(const BusFixture &) = delete;
    BusFixture &operator=(const BusFixture &) = delete;

    // Starts dbus-daemon and exports DBUS_SYSTEM_BUS_ADDRESS. False (with a warning) on failure.
    bool start();
    QString address() const { return m_address; }

    // A test-side connection to the private bus (blocking calls are fine in tests).
    QDBusConnection connection();

    // Starts python-dbusmock with a template ("networkmanager", "logind", or a file path such
    // as simTemplate()) and waits until busName has an owner. Parameters are a JSON object text.
    QProcess *startMock(const QString &templateName, const QString &busName, const QString &parameters = {});
    // The simulated connectivity service shipped in sim/.
    QProcess *startSim(const QString &parameters = {});
    // A bare dbusmock object (no template) owning busName with one object and interface; a test
    // scripts it with AddMethod/AddProperty/EmitSignal through mockCall().
    QProcess *startMockObject(const QString &busName, const QString &path, const QString &interface);
    QProcess *startNetworkManager(const QString &parameters = {});
    QProcess *startLogind();
    // Kills a mock (SIGKILL: as a crash would) and waits until its bus name is gone.
    void stopMock(QProcess *mock, const QString &busName);

    bool waitForOwner(const QString &busName, bool owned, int timeoutMs = 10000);

    // Blocking method call for scripting a mock: returns the reply (an error reply on failure).
    QDBusMessage call(const QString &service, const QString &path, const QString &interface,
                      const QString &method, const QVariantList &args = {});
    // dbusmock's own interface (org.freedesktop.DBus.Mock) on a mock object.
    QDBusMessage mockCall(const QString &service, const QString &path, const QString &method,
                          const QVariantList &args = {});

    // On a mock started by startNetworkManager(): dbusmock's AddWiFiDevice, plus the wireless
    // properties its template lacks and the shell reads ("LastScan" at 1000, no
    // "ActiveAccessPoint"). Returns the device's path, empty (with a warning) on failure.
    QString addWifiDevice(const QString &interfaceName);

    static QString simTemplate();

private:
    QProcess *startDbusmock(const QStringList &mockArgs, const QString &busName);

    QTemporaryDir m_dir;
    QProcess *m_daemon = nullptr;
    QString m_address;
    QList<QProcess *> m_mocks;
};
