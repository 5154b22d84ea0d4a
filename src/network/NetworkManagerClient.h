#pragma once

#include <QObject>
#include <functional>

// A local mirror of NetworkManager's objects and properties on a bus connection of its own;
// reads answer from the mirror, only methods go to NetworkManager.
class NetworkManagerClient : public QObject
{
    Q_OBJECT
public:
    static NetworkManagerClient &instance();

    // Completes once the first load has finished, or at once when NetworkManager is absent
    // (the mirror then loads when NetworkManager's name gets an owner).
    void connectToDaemon(QObject *context, std::function<void()> done);

    // NetworkManager's global State; 0 (unknown) without a manager object.
    quint32 globalState() const;

private:
    explicit NetworkManagerClient(QObject *parent = nullptr);
};

inline NetworkManagerClient &nmClient() { return NetworkManagerClient::instance(); }
