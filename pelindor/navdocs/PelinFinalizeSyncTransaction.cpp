#include "pelindor/navdocs/PelinFinalizeSyncTransaction.h"

#include "pelindor/navdocs/SyncTransactionCodes.h"

PelinFinalizeSyncTransaction::PelinFinalizeSyncTransaction() : DistantObjectTransaction(kSyncFinalize) {}

const char* PelinFinalizeSyncTransaction::className() const
{
    return "PelinFinalizeSyncTransaction";
}

void PelinFinalizeSyncTransaction::begin()
{
    DistantObjectTransaction::begin();
    (void)sendMessage(newRequestMessage());  // refused only once the transaction is closed
}

void PelinFinalizeSyncTransaction::handleRequest(BaseDictionary*)
{
    (void)sendSuccessResponse(false);
    finish();
}
