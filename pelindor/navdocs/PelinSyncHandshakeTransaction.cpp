#include "pelindor/navdocs/PelinSyncHandshakeTransaction.h"

#include <atomic>

#include "pelindor/navdocs/SyncTransactionCodes.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"

namespace {

std::atomic<PelinSyncHandshakeTransaction::SignedInUserReader> signedInUserReader {nullptr};

}  // namespace

void PelinSyncHandshakeTransaction::setSignedInUserReader(SignedInUserReader reader)
{
    signedInUserReader.store(reader);
}

BaseString* PelinSyncHandshakeTransaction::signedInUser() const
{
    const SignedInUserReader reader = reader_ ? reader_ : signedInUserReader.load();
    BaseString* user = reader ? reader() : nullptr;
    return user && !user->isEmpty() ? user : nullptr;
}

PelinSyncHandshakeTransaction::PelinSyncHandshakeTransaction(SignedInUserReader reader)
    : DistantObjectTransaction(kSyncHandshake), reader_(reader)
{
}

PelinSyncHandshakeTransaction::~PelinSyncHandshakeTransaction() = default;

const char* PelinSyncHandshakeTransaction::className() const
{
    return "PelinSyncHandshakeTransaction";
}

void PelinSyncHandshakeTransaction::setOnAdmitted(std::function<void()> admitted)
{
    admitted_ = std::move(admitted);
}

void PelinSyncHandshakeTransaction::begin()
{
    DistantObjectTransaction::begin();
    BaseString* user = signedInUser();
    if (!user) {
        // Fails here without a word to the peer.
        DistantObjectTransaction::handleResponse(newResponseMessage(false));
        return;
    }
    BaseDictionary* request = newRequestMessage();
    request->setObjectForCStringKey(user, "username");
    (void)sendMessage(request);  // refused only once the transaction is closed
}

void PelinSyncHandshakeTransaction::handleRequest(BaseDictionary* message)
{
    BaseString* peerUser = message->stringForCStringKey("username", nullptr);
    BaseString* user = signedInUser();
    if (user && peerUser && user->isEqual(peerUser)) {
        if (admitted_)
            admitted_();
        (void)sendSuccessResponse(false);
    } else {
        (void)sendFailureResponse(BaseString::stringWithCString("Username mismatch"), true);
    }
    finish();
}
