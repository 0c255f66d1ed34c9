/*
 * Fetches the listing of a folder on the peer's side, or answers such a request, depending on
 * which handler the incoming message reaches. The requester's begin sends the path; on the
 * answering side handleRequest replies through answer and finishes; back at the requester,
 * handleResponse stores the list and finishes. The registered folder identifier reader is shared
 * by all instances.
 */
#include "qlx/distant/DistantDirectoryContentTransaction.h"

#include <atomic>

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseString.h"
#include "qlx/distant/DistantCodes.h"
#include "qlx/files/BaseFile.h"

namespace {

// Atomic, as it can be registered while a transaction is loading it on another thread.
std::atomic<DistantDirectoryContentTransaction::FolderIdentifierReader> folderIdentifierReader {nullptr};

}  // namespace

void DistantDirectoryContentTransaction::setFolderIdentifierReader(FolderIdentifierReader reader)
{
    folderIdentifierReader.store(reader);
}

DistantDirectoryContentTransaction::DistantDirectoryContentTransaction(BaseString* path)
    : DistantObjectTransaction(kDistantFolderListing), path_(retain(path))
{
}

DistantDirectoryContentTransaction::~DistantDirectoryContentTransaction()
{
    release(path_);
}

const char* DistantDirectoryContentTransaction::className() const
{
    return "DistantDirectoryContentTransaction";
}

BaseString* DistantDirectoryContentTransaction::toString(uint32_t) const
{
    return BaseString::stringWithFormat("Get files list at %S", path_);
}

void DistantDirectoryContentTransaction::begin()
{
    // Goes first so that the state is Running before the request leaves: a quick answer ends in
    // finish, and setting Running after that would undo its Complete.
    DistantObjectTransaction::begin();
    BaseDictionary* request = newRequestMessage();
    request->setObjectForCStringKey(path_, "path");
    (void)sendMessage(request);  // fails only once the transaction is closed
}

void DistantDirectoryContentTransaction::handleRequest(BaseDictionary* message)
{
    answer(message->stringForCStringKey("path", nullptr));
    finish();
}

void DistantDirectoryContentTransaction::answer(BaseString* relative)
{
    // Null for a missing path, a ".." component or a place outside the root; it gets the same
    // failure reply as something that is not a folder.
    BaseString* folder = absolutePath(relative);
    // Inspected without opening.
    auto* entry = folder ? new (0) BaseFile(folder, BaseFileModeAny) : nullptr;
    if (!entry || !entry->isDirectory()) {
        (void)sendFailureResponse(BaseString::stringWithCString("Invalid path"), true);
        return;
    }
    BaseArray* entries = entry->contentsAttributes(1);
    // Loaded once, so that one listing uses the same reader throughout. With none registered the
    // loop ends at once and the entries go out as they are.
    const FolderIdentifierReader reader = folderIdentifierReader.load();
    for (BaseArray::ConstIterator it(entries); reader && it; it.next()) {
        auto* attributes = static_cast<BaseDictionary*>(it.object());
        BaseString* type = attributes->stringForKey(&kFileAttributeType, nullptr);
        BaseString* name = attributes->stringForKey(&kFileAttributeName, nullptr);
        if (!type || !name || !type->isEqual(&kFileTypeDirectory))
            continue;
        // The attributes are changed in place, so the identifier travels inside the entries sent
        // below.
        if (BaseString* identifier = reader(BaseString::stringWithFormat("%S%P", folder, name)))
            attributes->setObjectForCStringKey(identifier, "sync_uuid");
    }
    BaseDictionary* reply = newResponseMessage(true);
    reply->setObjectForCStringKey(entries, "pathsList");
    (void)sendMessage(reply);
}

void DistantDirectoryContentTransaction::handleResponse(BaseDictionary* message)
{
    // A failure reply has no list, so the requester then ends Complete without a "pathsList"
    // entry; the base handling, which would set Failed, is not used here.
    if (BaseObject* list = message->objectForCStringKey("pathsList"))
        setObjectForCStringKey(list, "pathsList");
    finish();
}
