#include "pelindor/navdocs/PelinSyncConnection.h"

#include "pelindor/navdocs/FileVault.h"
#include "pelindor/navdocs/PelinSyncHandshakeTransaction.h"
#include "pelindor/navdocs/SyncTransactionCodes.h"
#include "qlx/distant/ConcurrentTransactionsCenter.h"

PelinSyncConnection::PelinSyncConnection(DistantObjectsCenter* center, FileVault* vault)
    : vault_(vault), multiplexer_(new ConcurrentTransactionsCenter(center, this)), admitted_(std::make_shared<std::atomic<bool>>(false))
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
    if (type == kSyncHandshake) {
        auto* handshake = new PelinSyncHandshakeTransaction();
        handshake->setOnAdmitted([admitted = admitted_] { admitted->store(true); });
        handshake->setTransactionId(transactionId);
        return handshake;
    }
    return admitted_->load() ? vault_->transactionForCode(type, transactionId) : nullptr;
}

void PelinSyncConnection::transactionDidEnd(DistantObjectTransaction* transaction)
{
    vault_->transactionDidEnd(transaction);
}

void PelinSyncConnection::centerDidClose(DistantObjectsCenter*)
{
    closed_.store(true);
}
