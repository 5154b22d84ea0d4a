#include "network/NetworkManagerClient.h"

#include <QCoreApplication>
#include <QTimer>

NetworkManagerClient::NetworkManagerClient(QObject *parent)
    : QObject(parent)
{
}

NetworkManagerClient &NetworkManagerClient::instance()
{
    static NetworkManagerClient *client = new NetworkManagerClient(QCoreApplication::instance());
    return *client;
}

void NetworkManagerClient::connectToDaemon(QObject *context, std::function<void()> done)
{
    QTimer::singleShot(0, context ? context : this, std::move(done));
}

quint32 NetworkManagerClient::globalState() const
{
    return 0;
}
