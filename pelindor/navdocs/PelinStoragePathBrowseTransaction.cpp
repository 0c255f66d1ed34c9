#include "pelindor/navdocs/PelinStoragePathBrowseTransaction.h"

#include "pelindor/navdocs/StoragePathCodec.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"

PelinStoragePathBrowseTransaction::PelinStoragePathBrowseTransaction(int32_t kind)
    : DistantDirectoryContentTransaction(nullptr), kind_(kind)
{
}

const char* PelinStoragePathBrowseTransaction::className() const
{
    return "PelinStoragePathBrowseTransaction";
}

void PelinStoragePathBrowseTransaction::begin()
{
    DistantObjectTransaction::begin();
    if (!StoragePathCodec::folderForKind(kind_))
        return;
    BaseDictionary* request = newRequestMessage();
    request->setObjectForCStringKey(new (0) BaseNumber(kind_), "pathType");
    (void)sendMessage(request);  // refused only once the transaction is closed
}

void PelinStoragePathBrowseTransaction::handleRequest(BaseDictionary* message)
{
    const double kind = message->doubleForCStringKey("pathType", -1);
    BaseString* folder = kind >= 0 && kind < StoragePathCodec::kKindCount
                             ? StoragePathCodec::folderForKind(static_cast<int32_t>(kind))
                             : nullptr;
    // The listing resolves "path" under the root: the folder itself, or
    // nothing at all.
    if (folder) {
        setRootPath(folder);
        message->setObjectForCStringKey(BaseString::stringWithCString(""), "path");
    } else {
        message->removeObjectForKey(BaseString::stringWithCString("path"));
    }
    DistantDirectoryContentTransaction::handleRequest(message);
}
