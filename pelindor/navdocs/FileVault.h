// FileVault, the delegate of a file-sharing server: it makes the answering
// twin of each transaction a client opens from the transaction's code, tells
// when a finished transaction changed files ("dmak", "fmak", "fdlt",
// "fuld": `contentDidChange`), and answers the small command protocol of a
// connection whose delegate it is itself:
//   {"cmd": "get_files_list", "cmd_id", "path_object"}  -> "path_array"
//   {"cmd": "get_files", "cmd_id", "path_array", "fa_ctx"} -> "files_array"
//   {"cmd": "put_files", "cmd_id", "files_array"}  -> one answer per file
//   {"cmd": "delete_files", "cmd_id", "path_array"} -> one answer
// each answer being {..., "cmd_id": <echo>, "cmd": "rsp"}. Every path is
// relative to the root and never leaves it (no "..", no link leading out);
// a refused path is left out of a listing or a sending and not deleted.
//
// Threads: the hooks are called on the connections' and transactions'
// threads; the root is read under a lock.
#pragma once

#include <mutex>

#include "qlx/distant/DistantObjectDelegate.h"

class BaseString;

class FileVault : public DistantObjectDelegate {
public:
    FileVault();
    ~FileVault() override;
    const char* className() const override;

    // Empty at creation (paths then travel as absolute paths). Pool-owned.
    BaseString* rootPath();
    void setRootPath(BaseString* path);

    // The object a connection read: a command.
    void didReceiveObject(BaseObject* object, DistantObjectsCenter* center) override;
    // A transaction that changed files: `contentDidChange`.
    void transactionDidEnd(DistantObjectTransaction* transaction) override;
    // Answers through `sendCommandResponse`.
    void replyToCommand(BaseObject* value, BaseString* key, int32_t commandId, DistantObjectsCenter* center) override;

    // The command server (above); anything that is no dictionary with a
    // known "cmd" gets no answer.
    virtual void handleCommand(BaseObject* object, DistantObjectsCenter* center);
    // Sends {key: value (when both are given), "cmd_id": commandId, "cmd": "rsp"}.
    virtual void sendCommandResponse(BaseObject* value, BaseString* key, BaseObject* commandId,
                                     DistantObjectsCenter* center);
    // The answering twin for a peer's transaction of that code and id (owned
    // by the caller), on the vault's root; null for a code it does not serve.
    virtual DistantObjectTransaction* transactionForCode(int32_t code, int32_t transactionId);
    // Files changed through the vault. Nothing here.
    virtual void contentDidChange();

private:
    BaseString* pathUnderRoot(BaseString* relative);
    void listFolder(BaseDictionary* command, BaseObject* commandId, DistantObjectsCenter* center);
    void sendFiles(BaseDictionary* command, BaseObject* commandId, DistantObjectsCenter* center);
    void deleteFiles(BaseDictionary* command);

    std::mutex rootLock_;
    BaseString* rootPath_;
};
