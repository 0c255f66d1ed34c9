// DistantFileSystemOperationTransaction: "dmak" creates folders, "fmak" empty
// files, "fdlt" deletes items (folders with their contents), for the paths
// the initiator sends as {"pathsList"}. On the device every path is a coded
// storage path or a path inside a data folder; the responder stops at the
// first path it refuses or fails on, with the failure text of that
// operation, and answers success with the end flag when all went well.
#pragma once

#include <string>
#include <vector>

#include "qlx/distant/DistantObjectTransaction.h"

class DistantFileSystemOperationTransaction : public DistantObjectTransaction {
public:
    // `paths` (initiator) are the peer's; the vault gives none.
    DistantFileSystemOperationTransaction(int32_t code, std::vector<std::string> paths);

    void begin() override;
    void handleRequest(BaseDictionary* message) override;
    BaseString* toString(uint32_t formatWord) const override;
    const char* className() const override;

private:
    // Null when done, else the failure text.
    BaseString* apply(BaseString* requested);

    std::vector<std::string> paths_;
};
