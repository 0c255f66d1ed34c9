#include "pelindor/navdocs/DistantFileTransfertTransaction.h"

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "pelindor/navdocs/StoragePathCodec.h"
#include "pelindor/navdocs/SyncTransactionCodes.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/core/BaseStringFromText.h"
#include "qlx/files/BaseFile.h"

namespace {

constexpr const char* kRefusedContext = "..";

// The regular files under the path (itself when it is one), names beginning
// with "." left out, each with its folder relative to `base`.
void collectFiles(const std::filesystem::path& path, const std::filesystem::path& base,
                  std::vector<std::pair<std::string, std::string>>& files)
{
    std::error_code error;
    const auto status = std::filesystem::symlink_status(path, error);
    if (error)
        return;
    if (std::filesystem::is_regular_file(status)) {
        files.emplace_back(path.string(), path.parent_path().lexically_relative(base).string());
        return;
    }
    if (!std::filesystem::is_directory(status))
        return;
    for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
        if (entry.path().filename().string().rfind('.', 0) != 0)
            collectFiles(entry.path(), base, files);
    }
}

std::string joinedContext(const std::string& first, const std::string& second)
{
    if (second.empty() || second == ".")
        return first;
    return first.empty() ? second : first + "/" + second;
}

}  // namespace

DistantFileTransfertTransaction::DistantFileTransfertTransaction(int32_t code, BaseString* localBase,
                                                                 BaseString* destination, std::vector<std::string> paths)
    : DistantObjectTransaction(code), localBase_(retain(localBase)), destination_(retain(destination)),
      paths_(std::move(paths))
{
}

DistantFileTransfertTransaction::~DistantFileTransfertTransaction()
{
    release(localBase_);
    release(destination_);
}

BaseString* DistantFileTransfertTransaction::toString(uint32_t) const
{
    const char* verb = type() == kSyncUpload ? "Upload" : "Download";
    if (paths_.size() == 1)
        return BaseString::stringWithFormat("%s %s", verb,
                                            std::filesystem::path(paths_[0]).filename().string().c_str());
    return BaseString::stringWithFormat("%s %i items", verb, static_cast<int>(paths_.size()));
}

// ---- initiator ----------------------------------------------------------------------------

BaseArray* DistantFileTransfertTransaction::uploadItems()
{
    const std::string base = localBase_ ? std::string(localBase_->view()) : std::string();
    const std::string destination = destination_ ? std::string(destination_->view()) : std::string();
    auto* items = new (0) BaseArray();
    int64_t total = 0;
    for (const std::string& path : paths_) {
        std::vector<std::pair<std::string, std::string>> files;
        collectFiles(path, base, files);
        for (const auto& [file, folder] : files) {
            BaseFile* item = BaseFile::openFile(baseString(file), BaseFileModeExisting);
            if (!item)
                continue;
            item->markResumableIfLarge();
            item->setContext(baseString(joinedContext(destination, folder)));
            total += item->size();
            items->addObject(item);
        }
    }
    setTotalBytes(total);
    return items;
}

void DistantFileTransfertTransaction::begin()
{
    DistantObjectTransaction::begin();
    BaseDictionary* request = newRequestMessage();
    auto* paths = new (0) BaseArray();
    if (type() == kSyncUpload) {
        // The device's paths of the files, for the slices already there.
        for (BaseArray::ConstIterator it(uploadItems()); it; it.next()) {
            auto* item = static_cast<BaseFile*>(it.object());
            paths->addObject(BaseString::stringWithFormat("%S/%S", item->context(), item->name()));
        }
        request->setObjectForCStringKey(new (0) BaseNumber(0), "request");
    } else {
        for (const std::string& path : paths_)
            paths->addObject(baseString(path));
    }
    request->setObjectForCStringKey(paths, "pathsList");
    (void)sendMessage(request);  // refused only once the transaction is closed
}

void DistantFileTransfertTransaction::sendUpload(BaseDictionary* checksums)
{
    BaseArray* items = uploadItems();
    for (BaseArray::ConstIterator it(items); it; it.next()) {
        auto* item = static_cast<BaseFile*>(it.object());
        auto* slices = dynamic_cast<BaseArray*>(
            checksums ? checksums->objectForKey(BaseString::stringWithFormat("%S/%S", item->context(), item->name()))
                      : nullptr);
        if (slices) {
            item->resumeOffsetFromSlices(slices);
            resumedBytes_.fetch_add(item->transferred());
        }
    }
    BaseDictionary* request = newRequestMessage();
    request->setObjectForCStringKey(items, "filesList");
    (void)sendMessage(request);  // refused only once the transaction is closed
}

void DistantFileTransfertTransaction::handleResponse(BaseDictionary* message)
{
    if (message->objectForCStringKey("itemsCount") || message->objectForCStringKey("itemsSize")) {
        setTotalBytes(message->longLongForKey(BaseString::stringWithCString("itemsSize"), 0));
        return;
    }
    DistantObjectTransaction::handleResponse(message);
}

// ---- responder ---------------------------------------------------------------------------

void DistantFileTransfertTransaction::answerChecksums(BaseDictionary* message)
{
    auto* checksums = new (0) BaseDictionary();
    if (auto* paths = dynamic_cast<BaseArray*>(message->objectForCStringKey("pathsList"))) {
        for (BaseArray::ConstIterator it(paths); it; it.next()) {
            auto* requested = dynamic_cast<BaseString*>(it.object());
            BaseString* path = requested ? resolveRequestedPath(requested) : nullptr;
            if (BaseFile* partial = path ? BaseFile::existingPartialFile(path) : nullptr)
                checksums->setObjectForKey(partial->sliceChecksums(), requested);
        }
    }
    BaseDictionary* answer = newRequestMessage();
    answer->setObjectForCStringKey(new (0) BaseNumber(1), "request");
    answer->setObjectForCStringKey(checksums, "filesChecksums");
    (void)sendMessage(answer);  // refused only once the transaction is closed
}

void DistantFileTransfertTransaction::answerDownload(BaseDictionary* message)
{
    auto* paths = dynamic_cast<BaseArray*>(message->objectForCStringKey("pathsList"));
    if (!paths) {
        (void)sendFailureResponse(BaseString::stringWithCString("Missing paths"), true);
        finish();
        return;
    }
    auto* items = new (0) BaseArray();
    int64_t total = 0;
    for (BaseArray::ConstIterator it(paths); it; it.next()) {
        auto* requested = dynamic_cast<BaseString*>(it.object());
        BaseString* path = requested ? resolveRequestedPath(requested) : nullptr;
        if (!path)
            continue;  // refused like a missing path
        const std::filesystem::path full(std::string(path->view()));
        // A folder's files keep its own name at the head of their context.
        std::vector<std::pair<std::string, std::string>> files;
        collectFiles(full, full.parent_path(), files);
        for (const auto& [file, folder] : files) {
            BaseFile* item = BaseFile::openFile(baseString(file), BaseFileModeExisting);
            if (!item)
                continue;
            item->setContext(baseString(folder == "." ? "" : folder));
            total += item->size();
            items->addObject(item);
        }
    }
    BaseDictionary* counts = newResponseMessage(true);
    counts->setObjectForCStringKey(new (0) BaseNumber(static_cast<int>(items->count())), "itemsCount");
    counts->setObjectForCStringKey(new (0) BaseNumber(static_cast<long long>(total)), "itemsSize");
    (void)sendMessage(counts);
    BaseDictionary* files = newResponseMessage(true);
    files->setObjectForCStringKey(items, "filesList");
    (void)sendMessage(files);
    finish();
}

void DistantFileTransfertTransaction::handleRequest(BaseDictionary* message)
{
    if (type() == kSyncDownload) {
        answerDownload(message);
        return;
    }
    if (!isResponder()) {
        // The device's slices: now the files go.
        sendUpload(dynamic_cast<BaseDictionary*>(message->objectForCStringKey("filesChecksums")));
        return;
    }
    if (message->objectForCStringKey("request")) {
        answerChecksums(message);
        return;
    }
    // The files are written already.
    (void)sendSuccessResponse(true);
    finish();
}

BaseString* DistantFileTransfertTransaction::folderForIncomingFile(BaseDictionary* attributes)
{
    BaseString* contextKey = BaseString::stringWithCString("fa_ctx");
    auto* context = dynamic_cast<BaseString*>(attributes->objectForKey(contextKey));
    BaseString* folder = nullptr;
    std::string relative;
    if (isResponder()) {
        folder = context ? resolveRequestedPath(context) : nullptr;
        if (!folder && refusedPath_.empty()) {
            auto* name = dynamic_cast<BaseString*>(attributes->objectForKey(BaseString::stringWithCString("fa_name")));
            refusedPath_ = std::string(context ? context->view() : "") + "/" + std::string(name ? name->view() : "");
        }
    } else if (destination_) {
        relative = context ? std::string(context->view()) : std::string();
        folder = relative.empty() || StoragePathCodec::resolveInFolder(destination_, baseString(relative)) ? destination_
                                                                                                            : nullptr;
    }
    attributes->setObjectForKey(baseString(folder ? relative : kRefusedContext), contextKey);
    return folder ? folder : BaseString::stringWithCString("/nonexistent");
}

void DistantFileTransfertTransaction::serializerDidStopReading()
{
    if (refusedPath_.empty()) {
        DistantObjectTransaction::serializerDidStopReading();
        return;
    }
    refuseMessage(BaseString::stringWithFormat("Unable to write file at path : %s", refusedPath_.c_str()));
}

BaseString* DistantFileTransfertTransaction::resolveRequestedPath(BaseString* requested)
{
    return absolutePath(requested);
}

BaseString* DistantFileTransfertTransaction::statusText()
{
    switch (state()) {
    case Running:
        return BaseString::stringWithFormat("In progress %S/%S", BaseFile::formatByteSize(bytesDone()),
                                            BaseFile::formatByteSize(totalBytes()));
    case Failed:
        return BaseString::stringWithCString("Failed");
    case Cancelled:
        return BaseString::stringWithCString("Cancelled");
    case Complete: {
        const time_t seconds = std::max<time_t>(1, endTime() - startTime());
        return BaseString::stringWithFormat("Complete (%t sec- %S/sec)", seconds,
                                            BaseFile::formatByteSize(totalBytes() / seconds));
    }
    default:
        return BaseString::stringWithCString("");
    }
}

bool DistantFileTransfertTransaction::lingersAfterEnd()
{
    return true;
}
