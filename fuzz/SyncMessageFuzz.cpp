// Feeds decoded messages of the desktop synchronisation to the request
// handlers of the transactions the device answers with: the first byte picks
// the transaction, the rest is up to four objects of the binary object format. Peer
// paths must never reach outside the data folders: a file beside them must
// survive every input.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "pelindor/navdocs/DistantFileSystemOperationTransaction.h"
#include "pelindor/navdocs/DistantSynchronizationTransaction.h"
#include "pelindor/navdocs/PelinFileTransferTransaction.h"
#include "pelindor/navdocs/PelinFinalizeSyncTransaction.h"
#include "pelindor/navdocs/PelinStoragePathBrowseTransaction.h"
#include "pelindor/navdocs/PelinSyncHandshakeTransaction.h"
#include "pelindor/navdocs/PelinSyncTransaction.h"
#include "pelindor/navdocs/StoragePathCodec.h"
#include "pelindor/navdocs/SyncTransactionCodes.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/serializer/BaseSerializer.h"
#include "qlx/storage/StoragePaths.h"

namespace {

const std::string kRoot = "/tmp/pelindor-sync-message-fuzz";

// The data folders under the root's "Documents", a file beside them.
const std::string& sentinel()
{
    static const std::string path = [] {
        BaseAutoreleasePool pool;
        using Setter = void (*)(BaseString*);
        const Setter setters[StoragePathCodec::kKindCount] = {
            StoragePaths::setMapsPath,       StoragePaths::setAirspacesPath,
            StoragePaths::setWaypointsPath,  StoragePaths::setElevationPath,
            StoragePaths::setPackages3DPath, StoragePaths::setVisualApproachDocumentsPath,
            StoragePaths::setInstrumentApproachDocumentsPath, StoragePaths::setRoutesPath,
            StoragePaths::setProfilesPath,   StoragePaths::setBriefingsPath,
        };
        for (int kind = 0; kind < StoragePathCodec::kKindCount; ++kind) {
            const std::string folder = kRoot + "/Documents/kind" + std::to_string(kind);
            std::filesystem::create_directories(folder);
            setters[kind](new (0) BaseString(folder.c_str()));
        }
        std::ofstream(kRoot + "/outside.txt") << "keep";
        return kRoot + "/outside.txt";
    }();
    return path;
}

DistantObjectTransaction* newResponder(uint8_t choice)
{
    switch (choice % 10) {
    case 0: return new PelinSyncTransaction(StoragePathCodec::kNoKind);
    case 1: return new DistantSynchronizationTransaction(nullptr, nullptr);
    case 2: return new PelinStoragePathBrowseTransaction(StoragePathCodec::kNoKind);
    case 3: return new PelinSyncHandshakeTransaction();
    case 4: return new PelinFileTransferTransaction(kSyncUpload, nullptr, nullptr, {});
    case 5: return new PelinFileTransferTransaction(kSyncDownload, nullptr, nullptr, {});
    case 6: return new DistantFileSystemOperationTransaction(kSyncCreateFolders, {});
    case 7: return new DistantFileSystemOperationTransaction(kSyncCreateFiles, {});
    case 8: return new DistantFileSystemOperationTransaction(kSyncDelete, {});
    default: return new PelinFinalizeSyncTransaction();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& outside = sentinel();
    if (size < 1)
        return 0;
    BaseAutoreleasePool pool;
    auto buffer = BaseRef<BaseBuffer>::adopt(new BaseBuffer(data + 1, static_cast<uint32_t>(size - 1)));
    auto transaction = BaseRef<DistantObjectTransaction>::adopt(newResponder(data[0]));
    transaction->setResponder(true);
    // Its answers go nowhere: with its streams closed, a handler that ends the
    // transaction does not wait for them to be taken.
    transaction->closeStreams();
    // A few messages in a row, as one exchange brings them.
    for (int count = 0; count < 4; ++count) {
        BaseObject* message = BaseSerializer::readObjectFromStream(buffer.get());
        if (!message)
            break;
        transaction->didReceiveMessage(message);
    }
    if (!std::filesystem::exists(outside))
        std::abort();
    return 0;
}
