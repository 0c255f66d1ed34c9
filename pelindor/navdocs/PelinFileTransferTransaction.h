// PelinFileTransferTransaction: the application's file transfer with the
// desktop edition. The device names its places by coded storage paths
// ("/8/Sub" is the folder Sub of the aircraft profiles) and never lets a
// requested path or a received file's context leave the data folders. It
// is let go as soon as it ends.
#pragma once

#include "pelindor/navdocs/DistantFileTransfertTransaction.h"

class PelinFileTransferTransaction : public DistantFileTransfertTransaction {
public:
    using DistantFileTransfertTransaction::DistantFileTransfertTransaction;

    bool lingersAfterEnd() override;
    // A coded path, or a path inside a data folder, made plain.
    BaseString* resolveRequestedPath(BaseString* requested) override;
    const char* className() const override;
};
