// PelinSyncTransaction ("syn2"), the two-way synchronisation of one of the
// application's data folders, named on both sides by its storage-path kind
// (0 to 9) instead of a path. It announces, through the event loop, what
// the initiator received ("notifyReceivedFromSync", 2 s after the end: the
// full path of each file whose name does not begin with ".") and, for
// aircraft profiles, "notifyReloadProfileList"; and each progress update.
#pragma once

#include <string>
#include <vector>

#include "pelindor/navdocs/DistantSynchronizationTransaction.h"

class PelinSyncTransaction : public DistantSynchronizationTransaction {
public:
    static constexpr const char* kReceivedNotification = "notifyReceivedFromSync";
    static constexpr const char* kReloadProfilesNotification = "notifyReloadProfileList";
    static constexpr const char* kProgressNotification = "notifyTransactionProgress";
    static constexpr int32_t kProfilesKind = 8;

    // StoragePathCodec::kNoKind for a responder.
    explicit PelinSyncTransaction(int32_t kind);
    // An initiator whose own folder for the kind is `localFolder` (the
    // desktop edition keeps its copies elsewhere than the device).
    PelinSyncTransaction(int32_t kind, BaseString* localFolder);

    int32_t pathType() const { return kind_; }
    // A kind 0-9 makes its data folder the local folder.
    void setPathType(int32_t kind);
    // The received paths so far (folder and name).
    std::vector<std::string> receivedPaths();

    // Announces each update at once through the event loop:
    // "notifyTransactionProgress" {"notifyTransactionProgress": the progress}.
    void updateProgress(int64_t bytes) override;
    void finish() override;
    bool lingersAfterEnd() override;
    BaseString* toString(uint32_t formatWord) const override;
    const char* className() const override;

protected:
    BaseDictionary* newFirstRequest() override;
    BaseString* folderForRequest(BaseDictionary* message) override;
    void willCompare(BaseDictionary* message) override;
    void didReceiveFile(BaseFile* file) override;

private:
    int32_t kind_;
    std::mutex receivedLock_;
    std::vector<std::string> received_;
};
