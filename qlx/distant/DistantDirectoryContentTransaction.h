// DistantDirectoryContentTransaction ("flst"), the listing of a folder of the
// answering side: the requester sends {"type": rqst, "path"}; the answer is
// a success with "pathsList", the attribute dictionaries of the folder's
// entries (names beginning with "." left out), each sub-folder that holds a
// synchronisation-state database carrying its identifier as "sync_uuid"; or
// the failure "Invalid path" with the end flag. The requester copies
// "pathsList" into its own entries and finishes either way.
//
// The identifier is read by the documents area, above this library: it
// registers its reader here (none: no "sync_uuid").
#pragma once

#include "qlx/distant/DistantObjectTransaction.h"

class DistantDirectoryContentTransaction : public DistantObjectTransaction {
public:
    // The identifier of the synchronisation-state database of a folder, a
    // pool-owned text, or null when it holds none.
    using FolderIdentifierReader = BaseString* (*)(BaseString* folder);
    static void setFolderIdentifierReader(FolderIdentifierReader reader);

    // The folder to list, relative to the answering side's root (may be
    // null on the answering side, which takes it from the request).
    explicit DistantDirectoryContentTransaction(BaseString* path);
    ~DistantDirectoryContentTransaction() override;

    BaseString* path() const { return path_; }

    void begin() override;
    void handleRequest(BaseDictionary* message) override;
    void handleResponse(BaseDictionary* message) override;
    BaseString* toString(uint32_t formatWord) const override;
    const char* className() const override;

private:
    // The reply to a request for that relative path; it is sent.
    void answer(BaseString* relative);

    BaseString* path_;
};
