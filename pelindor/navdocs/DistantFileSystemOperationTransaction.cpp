#include "pelindor/navdocs/DistantFileSystemOperationTransaction.h"

#include <filesystem>
#include <fstream>

#include "pelindor/navdocs/StoragePathCodec.h"
#include "pelindor/navdocs/SyncTransactionCodes.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/files/BaseFile.h"

DistantFileSystemOperationTransaction::DistantFileSystemOperationTransaction(int32_t code, std::vector<std::string> paths)
    : DistantObjectTransaction(code), paths_(std::move(paths))
{
}

const char* DistantFileSystemOperationTransaction::className() const
{
    return "DistantFileSystemOperationTransaction";
}

BaseString* DistantFileSystemOperationTransaction::toString(uint32_t) const
{
    const bool one = paths_.size() == 1;
    const std::string name = one ? std::filesystem::path(paths_[0]).filename().string() : std::string();
    const int count = static_cast<int>(paths_.size());
    if (type() == kSyncCreateFolders)
        return one ? BaseString::stringWithFormat("Create folder %s", name.c_str())
                   : BaseString::stringWithFormat("Create %i folders", count);
    if (type() == kSyncCreateFiles)
        return one ? BaseString::stringWithFormat("Create file %s", name.c_str())
                   : BaseString::stringWithFormat("Create %i files", count);
    return one ? BaseString::stringWithFormat("Delete %s", name.c_str())
               : BaseString::stringWithFormat("Delete %i items", count);
}

void DistantFileSystemOperationTransaction::begin()
{
    DistantObjectTransaction::begin();
    auto* paths = new (0) BaseArray();
    for (const std::string& path : paths_)
        paths->addObject(new (0) BaseString(path.c_str()));
    BaseDictionary* request = newRequestMessage();
    request->setObjectForCStringKey(paths, "pathsList");
    (void)sendMessage(request);  // refused only once the transaction is closed
}

BaseString* DistantFileSystemOperationTransaction::apply(BaseString* requested)
{
    BaseString* path = StoragePathCodec::resolvePeerPath(requested);
    // A data folder itself is never created, emptied or removed.
    const bool usable = path && StoragePathCodec::folderForKind(StoragePathCodec::kindOfPath(path))->view() != path->view();
    if (type() == kSyncCreateFolders) {
        if (!usable || !BaseFile::createDirectoryAtPath(path, false))
            return BaseString::stringWithFormat("Unable to create directory at path : %S", requested);
        return nullptr;
    }
    if (type() == kSyncCreateFiles) {
        if (usable && BaseFile::existsAtPath(path))
            return BaseString::stringWithFormat("Unable to create file at path : %S (%s)", requested,
                                                "File exists with same name");
        if (usable)
            std::ofstream(std::string(path->view()), std::ios::app);
        if (!usable || !BaseFile::existsAtPath(path))
            return BaseString::stringWithFormat("Unable to create file at path : %S (%s)", requested, "Unknown error");
        return nullptr;
    }
    if (!usable || !BaseFile::removeItemAtPath(path, BaseFileRemoveRecursive))
        return BaseString::stringWithFormat("Unable to delete item at path : %S", requested);
    return nullptr;
}

void DistantFileSystemOperationTransaction::handleRequest(BaseDictionary* message)
{
    auto* paths = dynamic_cast<BaseArray*>(message->objectForCStringKey("pathsList"));
    BaseString* failure = !paths || paths->count() == 0 ? BaseString::stringWithCString("Missing path") : nullptr;
    for (uint32_t i = 0; !failure && i < paths->count(); ++i) {
        auto* path = dynamic_cast<BaseString*>(paths->objectAtIndex(i));
        failure = path ? apply(path) : BaseString::stringWithCString("Missing path");
    }
    if (failure)
        (void)sendFailureResponse(failure, true);  // refused only once the transaction is closed
    else
        (void)sendSuccessResponse(true);
    finish();
}
