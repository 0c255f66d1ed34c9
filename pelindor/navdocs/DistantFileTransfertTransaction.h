// DistantFileTransfertTransaction: "fuld" uploads files to the answering
// side, "fdld" downloads them from it. The answering side resolves each path
// the peer names, and each received file's context, through
// `resolveRequestedPath` (here: under the root, never through a ".." or a
// link leading out); a file sent to a place it refuses is answered with the
// refusal, and the transfer ends.
//
// Upload: the initiator first asks {"request": 0, "pathsList"} for the slice
// records of what an interrupted upload left on the device; the responder
// answers {"request": 1, "filesChecksums"}; the initiator then sends
// {"filesList"}, each file resuming after the last 10 MiB slice whose MD5
// still matches. Download: {"pathsList"} of the peer's paths; the responder
// answers {"itemsCount", "itemsSize"}, then {"filesList"} (a folder's files
// with contexts from the folder's own name, a single file without context).
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "qlx/distant/DistantObjectTransaction.h"

class BaseArray;
class BaseFile;

class DistantFileTransfertTransaction : public DistantObjectTransaction {
public:
    // Upload: local paths under the local base folder go below the peer's
    // destination folder. Download: the peer's paths go into the local
    // destination folder. The vault gives no folders or paths.
    DistantFileTransfertTransaction(int32_t code, BaseString* localBase, BaseString* destination,
                                    std::vector<std::string> paths);
    ~DistantFileTransfertTransaction() override;

    // Upload: bytes that were not sent again thanks to earlier slices.
    int64_t resumedBytes() const { return resumedBytes_.load(); }

    void begin() override;
    void handleRequest(BaseDictionary* message) override;
    void handleResponse(BaseDictionary* message) override;
    BaseString* folderForIncomingFile(BaseDictionary* attributes) override;
    // A file whose place was refused ends the reading: the peer is told
    // "Unable to write file at path : <context>/<name>" as it named it.
    void serializerDidStopReading() override;
    // "Upload a.txt", "Download 3 items", ...
    BaseString* toString(uint32_t formatWord) const override;
    // "In progress <done>/<total>", "Failed", "Cancelled", "Complete (<s>
    // sec- <rate>/sec)" (whole seconds, at least 1), else empty.
    BaseString* statusText() override;
    // Kept 20 s after its end, for its status to be read.
    bool lingersAfterEnd() override;

    // The local path of a path the peer names (a requested file or folder, a
    // received file's context), pool-owned; null when refused. Here: under
    // the root, through `absolutePath`.
    virtual BaseString* resolveRequestedPath(BaseString* requested);

private:
    // The upload's files, each with its context (coded) and resumable.
    BaseArray* uploadItems();
    void sendUpload(BaseDictionary* checksums);
    void answerChecksums(BaseDictionary* message);
    void answerDownload(BaseDictionary* message);

    BaseString* localBase_;
    BaseString* destination_;
    std::vector<std::string> paths_;
    // The peer's path of the file whose place was refused (its reading
    // thread only).
    std::string refusedPath_;
    std::atomic<int64_t> resumedBytes_ {0};
};
