#include "pelindor/navdocs/DistantSynchronizationTransaction.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "pelindor/navdocs/StoragePathCodec.h"
#include "pelindor/navdocs/SyncTransactionCodes.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/eventloop/BaseEventLoop.h"
#include "qlx/files/BaseFile.h"
#include "qlx/notification/NotificationCenter.h"

namespace {

std::atomic<int32_t> confirmationSeconds {DistantSynchronizationTransaction::kDefaultConfirmationTimeout};

struct Band {
    double from;
    double to;
};

// The band of each step; the sending ones hang on the send share.
Band bandOfStep(int32_t step, double sendShare)
{
    const double sendingStart = 0.2 + 0.76 * sendShare;
    switch (step) {
    case 1: return {0, 0.05};
    case 2: return {0.05, 0.15};
    case 3: return {0.15, 0.18};
    case 4: return {0.18, 0.19};
    case 5: return {0.19, 0.2};
    case 6: return {0.2, sendingStart};
    case 7: return {sendingStart, sendingStart + 0.02};
    case 8: return {sendingStart + 0.02, 0.98};
    case 9: return {0.98, 1.0};
    case 10: return {1.0, 1.0};
    case 11: return {1.0, 0};
    default: return {0, 0};
    }
}

BaseNumber* number(int64_t value)
{
    return new (0) BaseNumber(static_cast<long long>(value));
}

BaseArray* textArray(const std::vector<std::string>& paths)
{
    auto* array = new (0) BaseArray();
    for (const std::string& path : paths)
        array->addObject(new (0) BaseString(path.c_str()));
    return array;
}

// A context as the peer wrote it, relative: leading slashes dropped.
std::string relativeContext(BaseObject* context)
{
    auto* text = dynamic_cast<BaseString*>(context);
    std::string relative = text ? std::string(text->view()) : std::string();
    while (!relative.empty() && relative.front() == '/')
        relative.erase(relative.begin());
    while (!relative.empty() && relative.back() == '/')
        relative.pop_back();
    return relative;
}

// A context no received file may have: the stream refuses the file.
constexpr const char* kRefusedContext = "..";

}  // namespace

void DistantSynchronizationTransaction::setConfirmationTimeout(int32_t seconds)
{
    confirmationSeconds.store(seconds);
}

int32_t DistantSynchronizationTransaction::confirmationTimeout()
{
    return confirmationSeconds.load();
}

DistantSynchronizationTransaction::DistantSynchronizationTransaction(BaseString* localFolder, BaseString* remotePath)
    : DistantSynchronizationTransaction(kSyncFolder, localFolder, remotePath)
{
}

DistantSynchronizationTransaction::DistantSynchronizationTransaction(int32_t code, BaseString* localFolder,
                                                                     BaseString* remotePath)
    : DistantObjectTransaction(code), localFolder_(nullptr), remotePath_(retain(remotePath))
{
    if (localFolder)
        (void)setFolder(localFolder);
}

DistantSynchronizationTransaction::~DistantSynchronizationTransaction()
{
    NotificationCenter::defaultCenter()->removeObserverFromAllNames(this);
    release(database_);
    release(localFolder_);
    release(remotePath_);
    if (!peerFolder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(peerFolder_, ignored);
    }
}

const char* DistantSynchronizationTransaction::className() const
{
    return "DistantSynchronizationTransaction";
}

BaseString* DistantSynchronizationTransaction::toString(uint32_t) const
{
    BaseString* remote = remotePath_ ? remotePath_->lastPathComponent(1) : BaseString::stringWithCString("");
    BaseString* local = localFolder() ? localFolder()->lastPathComponent(1) : BaseString::stringWithCString("");
    return BaseString::stringWithFormat("Synchronize %S with %S", remote, local);
}

BaseString* DistantSynchronizationTransaction::localFolder() const
{
    std::lock_guard<std::mutex> guard(const_cast<std::mutex&>(lock_));
    return localFolder_ ? BaseString::stringWithString(localFolder_) : nullptr;
}

bool DistantSynchronizationTransaction::setFolder(BaseString* folder)
{
    auto* database = new SynchroDataBase(folder, nullptr);
    std::lock_guard<std::mutex> guard(lock_);
    setRetained(localFolder_, folder);
    release(database_);
    database_ = database;
    return database_->isUsable();
}

bool DistantSynchronizationTransaction::lingersAfterEnd()
{
    return true;
}

double DistantSynchronizationTransaction::progressOfStep(int32_t step, double sendShare, double fraction)
{
    const Band band = bandOfStep(step, sendShare);
    return band.from + fraction * (band.to - band.from);
}

void DistantSynchronizationTransaction::setStep(int32_t step)
{
    int32_t unset = 0;
    startedAt_.compare_exchange_strong(unset, now());
    stepStartBytes_.store(bytesDone());
    stepStartItems_.store(files_.load());
    itemsDone_.store(0);
    step_.store(step);
    {
        std::unique_lock<std::mutex> guard(lock_);
        confirmed_.notify_all();
    }
    updateProgress(bytesDone());
}

void DistantSynchronizationTransaction::serializerProgress(int64_t files, int64_t filesAgain, int64_t bytes)
{
    files_.store(files);
    DistantObjectTransaction::serializerProgress(files, filesAgain, bytes);
}

void DistantSynchronizationTransaction::updateProgress(int64_t bytes)
{
    DistantObjectTransaction::updateProgress(bytes);
    itemsDone_.store(std::max<int64_t>(0, files_.load() - stepStartItems_.load()));
    const int64_t total = totalBytes();
    const int32_t count = itemCount_.load();
    double fraction = 0;
    if (total > 0)
        fraction = static_cast<double>(bytes - stepStartBytes_.load()) / static_cast<double>(total);
    else if (count != 0)
        fraction = static_cast<double>(itemsDone_.load()) / count;
    syncProgress_.store(progressOfStep(step(), sendShare_.load(), fraction));
}

void DistantSynchronizationTransaction::finish()
{
    endedAt_.store(now());
    DistantObjectTransaction::finish();
}

BaseString* DistantSynchronizationTransaction::statusText()
{
    switch (state()) {
    case Failed: return BaseString::stringWithCString("Failed");
    case Cancelled: return BaseString::stringWithCString("Cancelled");
    case Complete: {
        const long long seconds = std::max<long long>(1, static_cast<long long>(endedAt_.load()) - startedAt_.load());
        const long long rate = std::llround(static_cast<double>(bytesDone()) / static_cast<double>(seconds));
        return BaseString::stringWithFormat("Complete (%lli sec- %S/sec)", seconds, BaseFile::formatByteSize(rate));
    }
    default: break;
    }
    const int32_t current = step();
    if (current >= sending && current <= 10 && itemCount_.load() == 0)
        return BaseString::stringWithCString("");
    switch (current) {
    case listingLocal: {
        const int32_t count = database_ ? database_->fileCount() : 0;
        return BaseString::stringWithFormat("Listing local directory (%d file%s)", count, count == 1 ? "" : "s");
    }
    case listingRemote: return BaseString::stringWithCString("Listing remote directory");
    case comparing: return BaseString::stringWithCString("Comparing listings");
    case sending:
        return BaseString::stringWithFormat("Sending files (%i / %i)", static_cast<int32_t>(itemsDone()), itemCount());
    case receiving:
        return BaseString::stringWithFormat("Receiving files (%i / %i)", static_cast<int32_t>(itemsDone()),
                                            itemCount());
    case removingLocal: return BaseString::stringWithCString("Removing local files");
    case finished: return BaseString::stringWithCString("Finished");
    default: return BaseString::stringWithCString("");
    }
}

void DistantSynchronizationTransaction::failWith(const char* text)
{
    BaseString* error = BaseString::stringWithCString(text);
    (void)sendFailureResponse(error, true);  // refused only once the transaction is closed
    BaseDictionary* failure = newResponseMessage(false);
    failure->setObjectForCStringKey(error, "errt");
    DistantObjectTransaction::handleResponse(failure);
}

// ---- initiator ------------------------------------------------------------------------

BaseDictionary* DistantSynchronizationTransaction::newFirstRequest()
{
    BaseDictionary* request = newRequestMessage();
    request->setObjectForCStringKey(number(0), "request");
    if (remotePath_)
        request->setObjectForCStringKey(remotePath_, "path");
    return request;
}

void DistantSynchronizationTransaction::begin()
{
    DistantObjectTransaction::begin();
    BaseDictionary* request = newFirstRequest();
    setStep(listingLocal);
    if (!database_ || !database_->recordLocalSnapshot(BaseString::stringWithCString(""))) {
        failWith("Local synchronization update error");
        return;
    }
    setStep(listingRemote);
    (void)sendMessage(request);  // refused only once the transaction is closed
}

void DistantSynchronizationTransaction::willCompare(BaseDictionary*) {}

void DistantSynchronizationTransaction::compareAndSend(BaseDictionary* message)
{
    willCompare(message);
    setStep(comparing);
    auto* peerDatabase = dynamic_cast<BaseFile*>(message->objectForCStringKey("path"));
    if (peerDatabase && database_)
        database_->setPeer(peerDatabase->path(), BaseString::stringWithCString(""), BaseString::stringWithCString(""));
    comparison_ = peerDatabase && database_ ? database_->compareListings() : std::nullopt;
    if (!comparison_) {
        failWith("Synchronization comparison error");
        return;
    }
    const SynchroDataBase::Split split = SynchroDataBase::splitComparison(*comparison_);
    if ((!split.deleteLocally.empty() || !split.deleteRemotely.empty()) && !confirmDeletions(split, message)) {
        // Refused: nothing moves, and the peer is told the exchange is over.
        comparison_.reset();
        (void)sendSuccessResponse(true);
        finish();
        return;
    }
    setStep(comparing);
    sendShare_.store(static_cast<double>(split.bytesToSend) /
                     static_cast<double>(split.bytesToSend + split.bytesToReceive + 1));
    itemCount_.store(static_cast<int32_t>(split.send.size()));
    setTotalBytes(split.bytesToSend);
    setStep(sending);
    BaseArray* items = fileItems(split.send);
    if (!items) {
        failWith("Sync engine internal error path");
        return;
    }
    BaseDictionary* request = newRequestMessage();
    request->setObjectForCStringKey(number(2), "request");
    request->setObjectForCStringKey(textArray(split.receive), "receiveList");
    request->setObjectForCStringKey(textArray(split.deleteRemotely), "deleteList");
    request->setObjectForCStringKey(items, "sendList");
    (void)sendMessage(request);
    itemCount_.store(static_cast<int32_t>(split.deleteLocally.size()));
    setTotalBytes(0);
    setStep(removingLocal);
    for (const std::string& path : split.deleteLocally)
        (void)removeInside(new (0) BaseString(path.c_str()));  // a file already gone is no failure
    itemCount_.store(static_cast<int32_t>(split.receive.size()));
    setTotalBytes(split.bytesToReceive);
    setStep(receiving);
}

void DistantSynchronizationTransaction::addConfirmationDetails(BaseDictionary*) {}

bool DistantSynchronizationTransaction::confirmDeletions(const SynchroDataBase::Split& split, BaseDictionary* message)
{
    BaseAutoreleasePool pool;
    NotificationCenter::defaultCenter()->addObserver(this, BaseString::stringWithCString(kDeletionsConfirmationResponse));
    setStep(confirmingDeletions);
    auto* details = new (0) BaseDictionary();
    details->setObjectForCStringKey(textArray(split.deleteRemotely), "remoteDeletions");
    details->setObjectForCStringKey(textArray(split.deleteLocally), "localDeletions");
    details->setObjectForCStringKey(number(static_cast<int64_t>(split.send.size())), "numberOfFilesToSend");
    details->setObjectForCStringKey(number(static_cast<int64_t>(split.receive.size())), "numberOfFilesToReceive");
    if (BaseObject* category = message->objectForCStringKey("cat"))
        details->setObjectForCStringKey(category, "cat");
    addConfirmationDetails(details);
    // The time allowed counts from the request: the user may answer (or the
    // clock move) before this thread looks at the clock again.
    const int32_t deadline = now() + confirmationTimeout();
    BaseEventLoop::mainLoop()->postMessage(BaseString::stringWithCString(kConfirmDeletionsRequest), details, this, 0);

    {
        std::unique_lock<std::mutex> guard(lock_);
        // The transactions' clock may be a test's: look at it every 100 ms.
        while (step_.load() == confirmingDeletions && now() < deadline && state() != Cancelled)
            confirmed_.wait_for(guard, std::chrono::milliseconds(100));
    }
    int32_t expected = confirmingDeletions;
    step_.compare_exchange_strong(expected, deletionsRefused);
    NotificationCenter::defaultCenter()->removeObserver(this, BaseString::stringWithCString(kDeletionsConfirmationResponse));
    return step_.load() == deletionsConfirmed;
}

BaseObject* DistantSynchronizationTransaction::handleRequest(BaseString* name, BaseObject* data, BaseObject* sender)
{
    if (sender != this || !name || name->view() != kDeletionsConfirmationResponse)
        return nullptr;
    auto* answer = dynamic_cast<BaseDictionary*>(data);
    const bool confirmed = answer && answer->doubleForCStringKey("confirmed", 0) != 0;
    int32_t expected = confirmingDeletions;
    if (step_.compare_exchange_strong(expected, confirmed ? deletionsConfirmed : deletionsRefused)) {
        std::lock_guard<std::mutex> guard(lock_);
        confirmed_.notify_all();
    }
    return nullptr;
}

void DistantSynchronizationTransaction::recordAgreement(BaseDictionary* message)
{
    if (auto* received = dynamic_cast<BaseArray*>(message->objectForCStringKey("sendList"))) {
        for (BaseArray::ConstIterator it(received); it; it.next()) {
            if (auto* file = dynamic_cast<BaseFile*>(it.object()))
                didReceiveFile(file);
        }
    }
    setStep(finished);
    if (!comparison_ || !database_->recordSharedSnapshot(*comparison_)) {
        failWith("Synchronization databse commit error");
        return;
    }
    comparison_.reset();
    auto* peerDatabase = new (0) BaseFile(BaseString::stringWithFormat("%s/%s", peerFolder_.c_str(),
                                                                        SynchroDataBase::kDatabaseName),
                                          BaseFileModeExisting);
    peerDatabase->setContext(BaseString::stringWithCString("/"));
    BaseDictionary* request = newRequestMessage();
    request->setObjectForCStringKey(number(4), "request");
    request->setObjectForCStringKey(peerDatabase, "dbFile");
    (void)sendMessage(request);
    finish();
}

void DistantSynchronizationTransaction::didReceiveFile(BaseFile*) {}

// ---- responder -------------------------------------------------------------------------

BaseString* DistantSynchronizationTransaction::folderForRequest(BaseDictionary* message)
{
    return StoragePathCodec::resolvePeerPath(message->stringForCStringKey("path", nullptr));
}

void DistantSynchronizationTransaction::answerFirstRequest(BaseDictionary* message)
{
    BaseString* folder = folderForRequest(message);
    if (!folder) {
        failWith("Sync engine internal error path");
        return;
    }
    if (!setFolder(folder) || !database_->recordLocalSnapshot(BaseString::stringWithCString(""))) {
        failWith("Remote synchronization update error");
        return;
    }
    BaseDictionary* answer = newRequestMessage();
    answer->setObjectForCStringKey(number(1), "request");
    answer->setObjectForCStringKey(new (0) BaseFile(database_->databasePath(), BaseFileModeExisting), "path");
    (void)sendMessage(answer);
}

void DistantSynchronizationTransaction::answerTransfer(BaseDictionary* message)
{
    BaseArray* items = database_ ? fileItems(pathsOf(message->objectForCStringKey("receiveList"))) : nullptr;
    if (!items) {
        failWith("Sync engine internal error path");
        return;
    }
    BaseDictionary* answer = newRequestMessage();
    answer->setObjectForCStringKey(number(3), "request");
    answer->setObjectForCStringKey(items, "sendList");
    (void)sendMessage(answer);
    for (const std::string& path : pathsOf(message->objectForCStringKey("deleteList"))) {
        if (!removeInside(new (0) BaseString(path.c_str()))) {
            failWith("Sync engine internal error path");
            return;
        }
    }
}

void DistantSynchronizationTransaction::takeDatabase()
{
    setStep(finished);
    finish();
}

void DistantSynchronizationTransaction::handleRequest(BaseDictionary* message)
{
    BaseAutoreleasePool pool;
    int32_t unset = 0;
    startedAt_.compare_exchange_strong(unset, now());
    // Each side takes only the requests of its role, in order.
    const int32_t request = message->intForKey(BaseString::stringWithCString("request"), -1);
    const int32_t current = step();
    if (isResponder() && request == 0 && current == created && !database_)
        answerFirstRequest(message);
    else if (isResponder() && request == 2 && database_ && current == created)
        answerTransfer(message);
    else if (isResponder() && request == 4 && database_ && current == created)
        takeDatabase();
    else if (!isResponder() && request == 1 && current == listingRemote)
        compareAndSend(message);
    else if (!isResponder() && request == 3 && current == receiving)
        recordAgreement(message);
    else
        failWith("Sync engine internal error path");
}

// ---- files --------------------------------------------------------------------------------

std::vector<std::string> DistantSynchronizationTransaction::pathsOf(BaseObject* list)
{
    std::vector<std::string> paths;
    if (auto* array = dynamic_cast<BaseArray*>(list)) {
        for (BaseArray::ConstIterator it(array); it; it.next()) {
            if (auto* path = dynamic_cast<BaseString*>(it.object()))
                paths.emplace_back(path->view());
        }
    }
    return paths;
}

BaseArray* DistantSynchronizationTransaction::fileItems(const std::vector<std::string>& paths)
{
    BaseString* folder = localFolder();
    auto* items = new (0) BaseArray();
    for (const std::string& path : paths) {
        BaseString* full = folder ? StoragePathCodec::resolveInFolder(folder, new (0) BaseString(path.c_str())) : nullptr;
        if (!full || full->view() == folder->view())
            return nullptr;
        BaseFile* file = BaseFile::openFile(full, BaseFileModeExisting);
        if (!file || !file->isRegularFile())
            continue;  // gone since the listing
        BaseString* context = full->stringByDeletingLastPathComponent();
        context = context->view().size() > folder->view().size()
                      ? new (0) BaseString(std::string(context->view().substr(folder->view().size() + 1)).c_str())
                      : BaseString::stringWithCString("");
        file->setContext(context);
        items->addObject(file);
    }
    return items;
}

bool DistantSynchronizationTransaction::removeInside(const BaseString* relative)
{
    BaseString* folder = localFolder();
    BaseString* full = folder ? StoragePathCodec::resolveInFolder(folder, relative) : nullptr;
    if (!full || full->view() == folder->view())
        return false;
    std::error_code ignored;
    std::filesystem::path path(std::string(full->view()));
    std::filesystem::remove_all(path, ignored);
    // Folders the deletion left empty go too, up to the synchronised folder.
    for (path = path.parent_path(); path.string().size() > folder->view().size(); path = path.parent_path()) {
        if (!std::filesystem::is_empty(path, ignored) || !std::filesystem::remove(path, ignored))
            break;
    }
    return true;
}

BaseString* DistantSynchronizationTransaction::folderForIncomingFile(BaseDictionary* attributes)
{
    BaseString* contextKey = BaseString::stringWithCString("fa_ctx");
    // The initiator's first file is the peer's database: kept apart.
    if (!isResponder() && step() < comparing) {
        if (peerFolder_.empty()) {
            std::string pattern = std::string(BaseFile::temporaryDirectory()->view()) + "/pelindor-sync-peer-XXXXXX";
            if (::mkdtemp(pattern.data()))
                peerFolder_ = pattern;
        }
        attributes->setObjectForKey(BaseString::stringWithCString(peerFolder_.empty() ? kRefusedContext : ""),
                                    contextKey);
        return new (0) BaseString(peerFolder_.c_str());
    }
    BaseString* folder = localFolder();
    const std::string relative = relativeContext(attributes->objectForKey(contextKey));
    const bool inside =
        folder && (relative.empty() || StoragePathCodec::resolveInFolder(folder, new (0) BaseString(relative.c_str())));
    attributes->setObjectForKey(BaseString::stringWithCString(inside ? relative.c_str() : kRefusedContext), contextKey);
    return folder ? folder : BaseString::stringWithCString("/nonexistent");
}
