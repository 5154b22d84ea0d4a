// SPDX-License-Identifier: GPL-3.0-or-later
#include "BusFixture.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <QtTest>

namespace {

// Runs a private D-Bus daemon in a temporary directory and starts python-dbusmock services on it,
// so tests never touch the machine's own system bus. start() must come first: it writes this
// configuration, launches the daemon and publishes its address through DBUS_SYSTEM_BUS_ADDRESS,
// which later children and connections use. Each mock counts as ready only once its bus name has
// an owner, and stopMock() waits for the reverse. The fixture owns every process it starts and
// kills those still running when it is destroyed.
const char kConfig[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=%1/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_type="method_return"/>
    <allow send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="signal"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
    <allow eavesdrop="true"/>
  </policy>
</busconfig>
)";

// An absolute path, so a different python3 found earlier in PATH, such as one in a virtual
// environment without dbusmock, is not picked up.
const char kPython[] = "/usr/bin/python3";

} // namespace

// Tears down in reverse order of dependence: first the mocks, then the fixture's own connection,
// and last the bus they all used.
BusFixture::~BusFixture()
{
    for (QProcess *mock : std::as_const(m_mocks)) {
        mock->kill();
        mock->waitForFinished(3000);
        delete mock;
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("tavik-test-fixture"));
    if (m_daemon) {
        m_daemon->kill();
        m_daemon->waitForFinished(3000);
        delete m_daemon;
    }
}

// Gives false as soon as a step fails. Anything that opens the system bus in this process must
// come after this call, since it changes the address they read.
bool BusFixture::start()
{
    if (!m_dir.isValid())
        return false;
    const QString configPath = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile config(configPath);
    if (!config.open(QIODevice::WriteOnly))
        return false;
    // Fills the only placeholder, the socket's directory, so each fixture listens in its own
    // temporary directory.
    config.write(QString::fromLatin1(kConfig).arg(m_dir.path()).toUtf8());
    config.close();

    m_daemon = new QProcess;
    m_daemon->setProgram(QStringLiteral("dbus-daemon"));
    // Without forking, the daemon stays the direct child that the destructor can kill. It prints
    // its address on descriptor 1, which is standard output.
    m_daemon->setArguments({QStringLiteral("--config-file=") + configPath, QStringLiteral("--nofork"),
                            QStringLiteral("--print-address=1"), QStringLiteral("--nopidfile")});
    // Keeps error messages out of standard output, where the first line is read as the address.
    m_daemon->setProcessChannelMode(QProcess::SeparateChannels);
    m_daemon->start();
    // A started process is not enough; the wait for output ends when the address has been printed.
    if (!m_daemon->waitForStarted(5000) || !m_daemon->waitForReadyRead(5000)) {
        qWarning("dbus-daemon did not start: %s", qPrintable(m_daemon->readAllStandardError()));
        return false;
    }
    m_address = QString::fromUtf8(m_daemon->readLine()).trimmed();
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.toUtf8());
    return !m_address.isEmpty();
}

// Qt keeps connections by name, so the first call opens this one and later calls get the same one
// back. It is separate from the connection that the code under test uses.
QDBusConnection BusFixture::connection()
{
    return QDBusConnection::connectToBus(m_address, QStringLiteral("tavik-test-fixture"));
}

QString BusFixture::simTemplate()
{
    return QStringLiteral(TAVIK_SOURCE_DIR "/sim/tavik_connectivity.py");
}

// The template itself decides which name it claims; busName only tells the fixture what to wait
// for. If the two differ, the start times out.
QProcess *BusFixture::startMock(const QString &templateName, const QString &busName, const QString &parameters)
{
    QStringList args{QStringLiteral("--template"), templateName};
    if (!parameters.isEmpty())
        args << QStringLiteral("-p") << parameters;
    return startDbusmock(args, busName);
}

// Without a template, dbusmock takes the name, path and interface as positional arguments.
QProcess *BusFixture::startMockObject(const QString &busName, const QString &path, const QString &interface)
{
    return startDbusmock({busName, path, interface}, busName);
}

QProcess *BusFixture::startDbusmock(const QStringList &mockArgs, const QString &busName)
{
    auto *mock = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_address);
    // Python would otherwise buffer its output to a pipe, and the warning below could miss the
    // text that explains a failure.
    env.insert(QStringLiteral("PYTHONUNBUFFERED"), QStringLiteral("1"));
    mock->setProcessEnvironment(env);
    const QStringList args = QStringList{QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--system")}
        + mockArgs;
    mock->setProgram(QString::fromLatin1(kPython));
    mock->setArguments(args);
    // The mock's log would interleave with the test's output; keep it for failures only.
    mock->setProcessChannelMode(QProcess::MergedChannels);
    mock->start();
    // Recorded before the readiness check, so a mock that fails to come up is still killed by the
    // destructor.
    m_mocks.append(mock);
    if (!mock->waitForStarted(5000) || !waitForOwner(busName, true, 15000)) {
        qWarning("mock %s did not come up: %s", qPrintable(mockArgs.join(u' ')), mock->readAll().constData());
        return nullptr;
    }
    return mock;
}

QProcess *BusFixture::startSim(const QString &parameters)
{
    return startMock(simTemplate(), QStringLiteral("com.Tavik.Connectivity.Manager"), parameters);
}

QProcess *BusFixture::startNetworkManager(const QString &parameters)
{
    return startMock(QStringLiteral("networkmanager"), QStringLiteral("org.freedesktop.NetworkManager"), parameters);
}

QProcess *BusFixture::startLogind()
{
    return startMock(QStringLiteral("logind"), QStringLiteral("org.freedesktop.login1"));
}

// The pointer is invalid afterwards. Waiting for the name to be released matters when the same
// service is started again: the new mock's readiness check could otherwise be satisfied by the old
// owner.
void BusFixture::stopMock(QProcess *mock, const QString &busName)
{
    if (!mock)
        return;
    mock->kill();
    mock->waitForFinished(5000);
    // Taken off the list before deletion, or the destructor would delete it a second time.
    m_mocks.removeAll(mock);
    delete mock;
    waitForOwner(busName, false, 10000);
}

// Polls the bus until the name's ownership matches owned, or gives false when the time is up.
bool BusFixture::waitForOwner(const QString &busName, bool owned, int timeoutMs)
{
    QDBusConnection bus = connection();
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (bus.interface()->isServiceRegistered(busName).value() == owned)
            return true;
        // Lets the test's own objects handle their D-Bus traffic during the wait; the short sleep
        // keeps the loop from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return false;
}

// Blocks for up to 10 seconds without running the event loop, so the service called must not live
// in this thread. Failures come back as an error message for the caller to inspect.
QDBusMessage BusFixture::call(const QString &service, const QString &path, const QString &interface,
                              const QString &method, const QVariantList &args)
{
    QDBusMessage msg = QDBusMessage::createMethodCall(service, path, interface, method);
    msg.setArguments(args);
    return connection().call(msg, QDBus::Block, 10000);
}

// Uses the control interface dbusmock adds to its objects, through which a test changes the mock
// instead of calling the mocked service.
QDBusMessage BusFixture::mockCall(const QString &service, const QString &path, const QString &method,
                                  const QVariantList &args)
{
    return call(service, path, QStringLiteral("org.freedesktop.DBus.Mock"), method, args);
}

QString BusFixture::addWifiDevice(const QString &interfaceName)
{
    const QString nm = QStringLiteral("org.freedesktop.NetworkManager");
    const QString root = QStringLiteral("/org/freedesktop");
    const QString wireless = QStringLiteral("org.freedesktop.NetworkManager.Device.Wireless");
    // Only prints a warning and passes the reply on, so set-up continues after a failed step.
    const auto checked = [](const QDBusMessage &reply) {
        if (reply.type() != QDBusMessage::ReplyMessage)
            qWarning("Wi-Fi device set-up failed: %s", qPrintable(reply.errorMessage()));
        return reply;
    };
    const QString device =
        checked(mockCall(nm, root, QStringLiteral("AddWiFiDevice"), {interfaceName, interfaceName, 30}))
            .arguments()
            .value(0)
            .toString();
    if (device.isEmpty())
        return {};
    // The mock's methods expect a D-Bus variant here. A plain QVariant would be sent as the type
    // it contains, so it is wrapped explicitly.
    const auto variant = [](const QVariant &value) { return QVariant::fromValue(QDBusVariant(value)); };
    // The property has to exist before the next call can set it, and it ends up at 1000. The cast
    // keeps it a 64-bit integer; a bare literal would be sent as 32 bits.
    checked(mockCall(nm, device, QStringLiteral("AddProperty"), {wireless, QStringLiteral("LastScan"), variant(qint64(-1))}));
    checked(mockCall(nm, root, QStringLiteral("SetProperty"),
                     {device, wireless, QStringLiteral("LastScan"), variant(qint64(1000))}));
    // D-Bus has no null object path, so NetworkManager uses "/" to say that no access point is
    // active.
    checked(mockCall(nm, device, QStringLiteral("AddProperty"),
                     {wireless, QStringLiteral("ActiveAccessPoint"), variant(QVariant::fromValue(QDBusObjectPath("/")))}));
    return device;
}
