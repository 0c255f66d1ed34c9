#include "pelindor/navdocs/PelinSyncDistantObjectDelegate.h"

#include "pelindor/navdocs/PelinSyncConnection.h"

PelinSyncDistantObjectDelegate::PelinSyncDistantObjectDelegate(bool severalClients) : severalClients_(severalClients) {}

PelinSyncDistantObjectDelegate::~PelinSyncDistantObjectDelegate()
{
    closeAll();
}

const char* PelinSyncDistantObjectDelegate::className() const
{
    return "PelinSyncDistantObjectDelegate";
}

size_t PelinSyncDistantObjectDelegate::connectionCount()
{
    dropClosed();
    std::lock_guard<std::mutex> guard(lock_);
    return connections_.size();
}

void PelinSyncDistantObjectDelegate::closeAll()
{
    std::vector<PelinSyncConnection*> connections;
    {
        std::lock_guard<std::mutex> guard(lock_);
        connections.swap(connections_);
    }
    for (PelinSyncConnection* connection : connections) {
        connection->close();
        release(connection);
    }
}

bool PelinSyncDistantObjectDelegate::acceptConnection(DistantObjectsCenter*)
{
    return severalClients_ || connectionCount() == 0;
}

void PelinSyncDistantObjectDelegate::didConnect(DistantObjectsCenter* center)
{
    dropClosed();
    auto* connection = new PelinSyncConnection(center);
    std::lock_guard<std::mutex> guard(lock_);
    connections_.push_back(connection);
}

void PelinSyncDistantObjectDelegate::dropClosed()
{
    std::vector<PelinSyncConnection*> closed;
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (auto it = connections_.begin(); it != connections_.end();) {
            if ((*it)->isClosed()) {
                closed.push_back(*it);
                it = connections_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (PelinSyncConnection* connection : closed) {
        connection->close();
        release(connection);
    }
}
