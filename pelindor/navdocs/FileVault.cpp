#include "pelindor/navdocs/FileVault.h"

#include <filesystem>
#include <string>

#include "pelindor/navdocs/DistantFileSystemOperationTransaction.h"
#include "pelindor/navdocs/DistantFileTransfertTransaction.h"
#include "pelindor/navdocs/DistantSynchronizationTransaction.h"
#include "pelindor/navdocs/SyncTransactionCodes.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/distant/DistantDirectoryContentTransaction.h"
#include "qlx/distant/DistantObjectTransaction.h"
#include "qlx/distant/DistantObjectsCenter.h"
#include "qlx/files/BaseFile.h"

namespace {

bool changesFiles(int32_t code)
{
    return code == kSyncCreateFolders || code == kSyncCreateFiles || code == kSyncDelete || code == kSyncUpload;
}

// The path without "." components, repeated or trailing slashes.
std::string normalPath(const std::string& path)
{
    std::string normal = std::filesystem::path(path).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/')
        normal.pop_back();
    return normal;
}

bool isCommand(BaseString* command, const char* name)
{
    return command->view() == name;
}

}  // namespace

FileVault::FileVault() : rootPath_(new BaseString("")) {}

FileVault::~FileVault()
{
    release(rootPath_);
}

const char* FileVault::className() const
{
    return "FileVault";
}

BaseString* FileVault::rootPath()
{
    std::lock_guard<std::mutex> guard(rootLock_);
    return autorelease(retain(rootPath_));
}

void FileVault::setRootPath(BaseString* path)
{
    BaseString* copy = path ? path->copy(0) : new BaseString("");
    std::lock_guard<std::mutex> guard(rootLock_);
    release(rootPath_);
    rootPath_ = copy;
}

BaseString* FileVault::pathUnderRoot(BaseString* relative)
{
    return DistantObjectTransaction::pathUnderRoot(rootPath(), relative);
}

// ---- transactions ------------------------------------------------------------------------

DistantObjectTransaction* FileVault::transactionForCode(int32_t code, int32_t transactionId)
{
    DistantObjectTransaction* twin = nullptr;
    if (code == kSyncCreateFolders || code == kSyncCreateFiles || code == kSyncDelete)
        twin = new DistantFileSystemOperationTransaction(code, {});
    else if (code == kSyncDownload || code == kSyncUpload)
        twin = new DistantFileTransfertTransaction(code, nullptr, nullptr, {});
    else if (code == kDistantFolderListing)
        twin = new DistantDirectoryContentTransaction(nullptr);
    else if (code == kSyncFolder)
        twin = new DistantSynchronizationTransaction(nullptr, nullptr);
    if (!twin)
        return nullptr;
    BaseAutoreleasePool pool;
    twin->setTransactionId(transactionId);
    twin->setRootPath(rootPath());
    return twin;
}

void FileVault::transactionDidEnd(DistantObjectTransaction* transaction)
{
    if (transaction && changesFiles(transaction->type()))
        contentDidChange();
}

void FileVault::contentDidChange() {}

// ---- commands ------------------------------------------------------------------------------

void FileVault::didReceiveObject(BaseObject* object, DistantObjectsCenter* center)
{
    handleCommand(object, center);
}

void FileVault::replyToCommand(BaseObject* value, BaseString* key, int32_t commandId, DistantObjectsCenter* center)
{
    BaseAutoreleasePool pool;
    sendCommandResponse(value, key, new (0) BaseNumber(commandId), center);
}

void FileVault::sendCommandResponse(BaseObject* value, BaseString* key, BaseObject* commandId,
                                    DistantObjectsCenter* center)
{
    if (!center)
        return;
    BaseAutoreleasePool pool;
    auto* answer = new (0) BaseDictionary();
    if (value && key)
        answer->setObjectForKey(value, key);
    if (commandId)
        answer->setObjectForCStringKey(commandId, "cmd_id");
    answer->setObjectForCStringKey(BaseString::stringWithCString("rsp"), "cmd");
    center->sendObject(answer);
}

void FileVault::handleCommand(BaseObject* object, DistantObjectsCenter* center)
{
    auto* command = dynamic_cast<BaseDictionary*>(object);
    BaseString* name = command ? command->stringForCStringKey("cmd", nullptr) : nullptr;
    if (!name)
        return;
    BaseAutoreleasePool pool;
    BaseObject* commandId = command->objectForCStringKey("cmd_id");
    if (isCommand(name, "get_files_list")) {
        listFolder(command, commandId, center);
    } else if (isCommand(name, "get_files")) {
        sendFiles(command, commandId, center);
    } else if (isCommand(name, "put_files")) {
        // The files were written as the message was read.
        auto* files = dynamic_cast<BaseArray*>(command->objectForCStringKey("files_array"));
        for (uint32_t i = 0; files && i < files->count(); ++i)
            sendCommandResponse(nullptr, nullptr, commandId, center);
        contentDidChange();
    } else if (isCommand(name, "delete_files")) {
        deleteFiles(command);
        sendCommandResponse(nullptr, nullptr, commandId, center);
        contentDidChange();
    }
}

void FileVault::listFolder(BaseDictionary* command, BaseObject* commandId, DistantObjectsCenter* center)
{
    BaseString* relative = command->stringForCStringKey("path_object", nullptr);
    BaseString* folder = pathUnderRoot(relative ? relative : BaseString::stringWithCString(""));
    // Inspected without opening; a refused or missing folder lists nothing.
    auto* entry = folder ? new (0) BaseFile(folder, BaseFileModeAny) : nullptr;
    auto* listing = new (0) BaseArray();
    // Hidden entries too, but not the folder's "." and "..".
    for (BaseArray::ConstIterator it(entry && entry->isDirectory() ? entry->contentsAttributes(0) : nullptr); it;
         it.next()) {
        BaseString* name = static_cast<BaseDictionary*>(it.object())->stringForKey(&kFileAttributeName, nullptr);
        if (name && name->view() != "." && name->view() != "..")
            listing->addObject(it.object());
    }
    sendCommandResponse(listing, BaseString::stringWithCString("path_array"), commandId, center);
}

void FileVault::sendFiles(BaseDictionary* command, BaseObject* commandId, DistantObjectsCenter* center)
{
    auto* paths = dynamic_cast<BaseArray*>(command->objectForCStringKey("path_array"));
    BaseObject* context = command->objectForCStringKey("fa_ctx");
    auto* files = new (0) BaseArray();
    for (uint32_t i = 0; paths && i < paths->count(); ++i) {
        BaseString* path = pathUnderRoot(dynamic_cast<BaseString*>(paths->objectAtIndex(i)));
        BaseFile* file = path ? BaseFile::openFile(path, BaseFileModeExisting) : nullptr;
        // Files only: a folder is listed, not sent.
        if (!file || !file->isRegularFile())
            continue;
        if (context)
            file->setContext(context);
        files->addObject(file);
    }
    sendCommandResponse(files, BaseString::stringWithCString("files_array"), commandId, center);
}

void FileVault::deleteFiles(BaseDictionary* command)
{
    auto* paths = dynamic_cast<BaseArray*>(command->objectForCStringKey("path_array"));
    BaseString* root = rootPath();
    const std::string rootNormal = normalPath(root->isEmpty() ? "/" : std::string(root->view()));
    for (uint32_t i = 0; paths && i < paths->count(); ++i) {
        BaseString* path = pathUnderRoot(dynamic_cast<BaseString*>(paths->objectAtIndex(i)));
        // The root itself is never removed; errors are not reported.
        if (path && normalPath(std::string(path->view())) != rootNormal)
            (void)BaseFile::removeItemAtPath(path, BaseFileRemoveRecursive);
    }
}
