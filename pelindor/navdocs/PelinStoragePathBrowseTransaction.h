// PelinStoragePathBrowseTransaction ("flst"), the listing of one of the
// application's data folders named by its storage-path kind: the initiator
// sends {"pathType"}; the responder lists that folder (entries whose names
// begin with "." left out, synchronised sub-folders carrying "sync_uuid"), or
// answers "Invalid path" for a kind outside 0 to 9. A peer's own "path" is
// never used.
#pragma once

#include "qlx/distant/DistantDirectoryContentTransaction.h"

class PelinStoragePathBrowseTransaction : public DistantDirectoryContentTransaction {
public:
    // StoragePathCodec::kNoKind for a responder.
    explicit PelinStoragePathBrowseTransaction(int32_t kind);

    int32_t pathType() const { return kind_; }

    void begin() override;
    void handleRequest(BaseDictionary* message) override;
    const char* className() const override;

private:
    int32_t kind_;
};
