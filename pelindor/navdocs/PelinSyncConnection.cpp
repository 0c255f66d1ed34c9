#include "pelindor/navdocs/PelinSyncConnection.h"

#include "pelindor/navdocs/DistantFileSystemOperationTransaction.h"
#include "pelindor/navdocs/DistantSynchronizationTransaction.h"
#include "pelindor/navdocs/PelinFileTransferTransaction.h"
#include "pelindor/navdocs/PelinFinalizeSyncTransaction.h"
#include "pelindor/navdocs/PelinStoragePathBrowseTransaction.h"
#include "pelindor/navdocs/PelinSyncHandshakeTransaction.h"
#include "pelindor/navdocs/PelinSyncTransaction.h"
#include "pelindor/navdocs/StoragePathCodec.h"
#include "pelindor/navdocs/SyncTransactionCodes.h"
#include "qlx/distant/ConcurrentTransactionsCenter.h"

PelinSyncConnection::PelinSyncConnection(DistantObjectsCenter* center)
    : multiplexer_(new ConcurrentTransactionsCenter(center, this)), admitted_(std::make_shared<std::atomic<bool>>(false))
{
}

PelinSyncConnection::~PelinSyncConnection()
{
    close();
    release(multiplexer_);
}

const char* PelinSyncConnection::className() const
{
    return "PelinSyncConnection";
}

bool PelinSyncConnection::isOnCenter(DistantObjectsCenter* center) const
{
    return multiplexer_->isOnCenter(center);
}

void PelinSyncConnection::close()
{
    multiplexer_->setDelegate(nullptr);
    (void)multiplexer_->stop();  // false only when it never ran
}

DistantObjectTransaction* PelinSyncConnection::transactionForCode(int32_t type, int32_t transactionId)
{
    DistantObjectTransaction* twin = nullptr;
    if (type == kSyncHandshake) {
        auto* handshake = new PelinSyncHandshakeTransaction();
        handshake->setOnAdmitted([admitted = admitted_] { admitted->store(true); });
        twin = handshake;
    } else if (!admitted_->load()) {
        return nullptr;
    } else if (type == kSyncStorageFolder) {
        twin = new PelinSyncTransaction(StoragePathCodec::kNoKind);
    } else if (type == kSyncFolder) {
        twin = new DistantSynchronizationTransaction(nullptr, nullptr);
    } else if (type == kSyncUpload || type == kSyncDownload) {
        twin = new PelinFileTransferTransaction(type, nullptr, nullptr, {});
    } else if (type == kSyncCreateFolders || type == kSyncCreateFiles || type == kSyncDelete) {
        twin = new DistantFileSystemOperationTransaction(type, {});
    } else if (type == kDistantFolderListing) {
        twin = new PelinStoragePathBrowseTransaction(StoragePathCodec::kNoKind);
    } else if (type == kSyncFinalize) {
        twin = new PelinFinalizeSyncTransaction();
    }
    if (twin)
        twin->setTransactionId(transactionId);
    return twin;
}

void PelinSyncConnection::centerDidClose(DistantObjectsCenter*)
{
    closed_.store(true);
}
