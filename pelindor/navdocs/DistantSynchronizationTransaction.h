// DistantSynchronizationTransaction ("syn1"), the two-way synchronisation of
// one folder with a folder of the peer. Each side keeps a SynchroDataBase in
// its folder; the initiator compares its snapshots with the responder's
// database and decides, file by file, what is sent, received or deleted:
//   0 initiator {"request": 0, "path"}     responder records its snapshot
//   1 responder {"path": its database}     initiator compares (and asks the
//                                          user to confirm deletions)
//   2 initiator {"sendList", "receiveList", "deleteList"}
//   3 responder {"sendList": the files asked for}
//   4 initiator {"dbFile": the responder's database, updated}
// Every message is a request; a failure answer ends both sides.
//
// Peer paths never leave the synchronised folder: the responder's folder is
// resolved inside the data folders, and every listed path and received
// file's context inside that folder; anything else ends the exchange with
// "Sync engine internal error path" (or a refused file).
//
// Deletions wait for "DELETIONS_CONFIRMATION_RESPONSE" {"confirmed"} with this
// transaction as sender, after "CONFIRM_DELETIONS_REQUEST" went out through
// the event loop; without an answer within the confirmation time-out (on the
// transactions' clock) they count as refused, and nothing is transferred.
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "pelindor/navdocs/SynchroDataBase.h"
#include "qlx/distant/DistantObjectTransaction.h"

class BaseFile;

class DistantSynchronizationTransaction : public DistantObjectTransaction {
public:
    static constexpr const char* kConfirmDeletionsRequest = "CONFIRM_DELETIONS_REQUEST";
    static constexpr const char* kDeletionsConfirmationResponse = "DELETIONS_CONFIRMATION_RESPONSE";
    static constexpr int32_t kDefaultConfirmationTimeout = 120;
    enum Step : int32_t {
        created = 0,
        listingLocal = 1,
        listingRemote = 2,
        comparing = 3,
        confirmingDeletions = 4,
        deletionsConfirmed = 5,
        deletionsRefused = 6,
        sending = 7,
        removingLocal = 8,
        receiving = 9,
        finished = 11,
    };

    // Seconds the initiator waits for the confirmation of deletions.
    static void setConfirmationTimeout(int32_t seconds);
    static int32_t confirmationTimeout();

    // Initiator: the local folder and the peer's folder (a storage path).
    // Responder (from the vault): both null.
    DistantSynchronizationTransaction(BaseString* localFolder, BaseString* remotePath);
    ~DistantSynchronizationTransaction() override;

    int32_t step() const { return step_.load(); }
    // Sets the step: its items and bytes count from there, and its progress
    // is updated.
    void setStep(int32_t step);
    BaseString* localFolder() const;

    // The progress within the step's band: from + fraction x (to - from),
    // not clamped. The sending band starts at 0.2 + 0.76 x the send share.
    static double progressOfStep(int32_t step, double sendShare, double fraction);
    // The synchronisation's progress (the step's band), as last updated.
    double syncProgress() const { return syncProgress_.load(); }
    // The items (files) and bytes done in this step, and its item count.
    int64_t itemsDone() const { return itemsDone_.load(); }
    int32_t itemCount() const { return itemCount_.load(); }

    void begin() override;
    void handleRequest(BaseDictionary* message) override;
    // The deletion confirmation, delivered as a notification.
    BaseObject* handleRequest(BaseString* name, BaseObject* data, BaseObject* sender) override;
    // Bytes done in the step: the progress of the step's band by bytes
    // when the step has a total, else by items.
    void updateProgress(int64_t bytes) override;
    void serializerProgress(int64_t files, int64_t filesAgain, int64_t bytes) override;
    void finish() override;
    BaseString* statusText() override;
    bool lingersAfterEnd() override;
    BaseString* folderForIncomingFile(BaseDictionary* attributes) override;
    BaseString* toString(uint32_t formatWord) const override;
    const char* className() const override;

protected:
    DistantSynchronizationTransaction(int32_t code, BaseString* localFolder, BaseString* remotePath);
    // The initiator's request 0.
    virtual BaseDictionary* newFirstRequest();
    // The responder's folder for request 0 (pool-owned), or null to refuse.
    virtual BaseString* folderForRequest(BaseDictionary* message);
    // Request 1 as the initiator received it (before comparing).
    virtual void willCompare(BaseDictionary* message);
    // A file of the peer written into the folder (request 3, initiator).
    virtual void didReceiveFile(BaseFile* file);
    // Extra entries of "CONFIRM_DELETIONS_REQUEST".
    virtual void addConfirmationDetails(BaseDictionary* details);
    // Opens the folder's database; false when it cannot be used.
    bool setFolder(BaseString* folder);
    // Sends the failure with the end flag and fails this side too.
    void failWith(const char* text);

private:
    void answerFirstRequest(BaseDictionary* message);
    void compareAndSend(BaseDictionary* message);
    bool confirmDeletions(const SynchroDataBase::Split& split, BaseDictionary* message);
    void answerTransfer(BaseDictionary* message);
    void recordAgreement(BaseDictionary* message);
    void takeDatabase();
    // The file items of the paths (relative to the folder), each with its
    // folder below the synchronised folder as context; null when a path
    // leaves the folder.
    BaseArray* fileItems(const std::vector<std::string>& paths);
    // Deletes the path inside the folder and the parents it left empty;
    // false when the path leaves the folder.
    bool removeInside(const BaseString* relative);
    static std::vector<std::string> pathsOf(BaseObject* list);

    std::mutex lock_;
    std::condition_variable confirmed_;
    std::atomic<int32_t> step_ {created};
    BaseString* localFolder_;
    BaseString* remotePath_;
    SynchroDataBase* database_ = nullptr;
    // Where the initiator receives the peer's database.
    std::string peerFolder_;
    std::optional<SynchroDataBase::Comparison> comparison_;
    // Progress: the step's starting points, its count, the send share.
    std::atomic<int64_t> stepStartBytes_ {0};
    std::atomic<int64_t> stepStartItems_ {0};
    std::atomic<int64_t> files_ {0};
    std::atomic<int64_t> itemsDone_ {0};
    std::atomic<int32_t> itemCount_ {0};
    std::atomic<double> sendShare_ {0.5};
    std::atomic<double> syncProgress_ {0};
    // Seconds since 1970 (the transactions' clock) of the first step and of the end.
    std::atomic<int32_t> startedAt_ {0};
    std::atomic<int32_t> endedAt_ {0};
};
