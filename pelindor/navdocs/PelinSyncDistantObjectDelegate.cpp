#include "pelindor/navdocs/PelinSyncDistantObjectDelegate.h"

#include "pelindor/navdocs/PelinFileTransferTransaction.h"
#include "pelindor/navdocs/PelinFinalizeSyncTransaction.h"
#include "pelindor/navdocs/PelinStoragePathBrowseTransaction.h"
#include "pelindor/navdocs/PelinSyncConnection.h"
#include "pelindor/navdocs/PelinSyncTransaction.h"
#include "pelindor/navdocs/StoragePathCodec.h"
#include "pelindor/navdocs/SyncTransactionCodes.h"
#include "qlx/distant/DistantCodes.h"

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
    auto* connection = new PelinSyncConnection(center, this);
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

DistantObjectTransaction* PelinSyncDistantObjectDelegate::transactionForCode(int32_t code, int32_t transactionId)
{
    DistantObjectTransaction* twin = nullptr;
    if (code == kSyncUpload || code == kSyncDownload)
        twin = new PelinFileTransferTransaction(code, nullptr, nullptr, {});
    else if (code == kDistantFolderListing)
        twin = new PelinStoragePathBrowseTransaction(StoragePathCodec::kNoKind);
    else if (code == kSyncStorageFolder)
        twin = new PelinSyncTransaction(StoragePathCodec::kNoKind);
    else if (code == kSyncFinalize)
        twin = new PelinFinalizeSyncTransaction();
    if (!twin)
        return FileVault::transactionForCode(code, transactionId);
    twin->setTransactionId(transactionId);
    return twin;
}
