#include "pelindor/navdocs/PelinSyncTransaction.h"

#include "pelindor/navdocs/StoragePathCodec.h"
#include "pelindor/navdocs/SyncTransactionCodes.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/eventloop/BaseEventLoop.h"
#include "qlx/files/BaseFile.h"

namespace {

constexpr double kAnnouncementDelay = 2.0;

}  // namespace

PelinSyncTransaction::PelinSyncTransaction(int32_t kind)
    : DistantSynchronizationTransaction(kSyncStorageFolder, nullptr, nullptr), kind_(StoragePathCodec::kNoKind)
{
    setPathType(kind);
}

PelinSyncTransaction::PelinSyncTransaction(int32_t kind, BaseString* localFolder)
    : DistantSynchronizationTransaction(kSyncStorageFolder, localFolder, nullptr), kind_(kind)
{
}

const char* PelinSyncTransaction::className() const
{
    return "PelinSyncTransaction";
}

BaseString* PelinSyncTransaction::toString(uint32_t) const
{
    const char* category = StoragePathCodec::categoryName(kind_);
    return BaseString::stringWithFormat("Synchronizing %s", category ? category : "");
}

void PelinSyncTransaction::setPathType(int32_t kind)
{
    kind_ = kind;
    if (BaseString* folder = StoragePathCodec::folderForKind(kind))
        (void)setFolder(folder);  // an unusable database fails the first step
}

bool PelinSyncTransaction::lingersAfterEnd()
{
    return false;
}

BaseDictionary* PelinSyncTransaction::newFirstRequest()
{
    BaseDictionary* request = newRequestMessage();
    request->setObjectForCStringKey(new (0) BaseNumber(kind_), "pathType");
    request->setObjectForCStringKey(new (0) BaseNumber(0), "request");
    return request;
}

BaseString* PelinSyncTransaction::folderForRequest(BaseDictionary* message)
{
    const double kind = message->doubleForCStringKey("pathType", -1);
    if (kind < 0 || kind >= StoragePathCodec::kKindCount)
        return nullptr;
    return StoragePathCodec::folderForKind(static_cast<int32_t>(kind));
}

void PelinSyncTransaction::willCompare(BaseDictionary* message)
{
    if (const char* category = StoragePathCodec::categoryName(kind_))
        message->setObjectForCStringKey(BaseString::stringWithCString(category), "cat");
}

void PelinSyncTransaction::didReceiveFile(BaseFile* file)
{
    BaseString* name = file->path()->lastPathComponent(1);
    if (name->view().empty() || name->view()[0] == '.')
        return;
    std::lock_guard<std::mutex> guard(receivedLock_);
    received_.emplace_back(file->path()->view());
}

std::vector<std::string> PelinSyncTransaction::receivedPaths()
{
    std::lock_guard<std::mutex> guard(receivedLock_);
    return received_;
}

void PelinSyncTransaction::updateProgress(int64_t bytes)
{
    DistantSynchronizationTransaction::updateProgress(bytes);
    BaseAutoreleasePool pool;
    auto* data = new (0) BaseDictionary();
    data->setObjectForCStringKey(new (0) BaseNumber(syncProgress()), kProgressNotification);
    BaseEventLoop::mainLoop()->postMessage(BaseString::stringWithCString(kProgressNotification), data, this, 0);
}

void PelinSyncTransaction::finish()
{
    const std::vector<std::string> received = receivedPaths();
    BaseEventLoop* loop = BaseEventLoop::mainLoop();
    if (!received.empty()) {
        auto* paths = new (0) BaseArray();
        for (const std::string& path : received)
            paths->addObject(new (0) BaseString(path.c_str()));
        auto* data = new (0) BaseDictionary();
        data->setObjectForCStringKey(paths, kReceivedNotification);
        loop->postMessageAfterDelay(BaseString::stringWithCString(kReceivedNotification), data, this,
                                    kAnnouncementDelay);
    }
    if (kind_ == kProfilesKind)
        loop->postMessageAfterDelay(BaseString::stringWithCString(kReloadProfilesNotification), nullptr, this,
                                    kAnnouncementDelay);
    DistantSynchronizationTransaction::finish();
}
