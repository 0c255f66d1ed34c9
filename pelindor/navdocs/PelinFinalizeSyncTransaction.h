// PelinFinalizeSyncTransaction ("fnsn") closes a synchronisation exchange:
// the initiator sends an empty request, the responder answers success
// (without the end flag); nothing else changes on either side.
#pragma once

#include "qlx/distant/DistantObjectTransaction.h"

class PelinFinalizeSyncTransaction : public DistantObjectTransaction {
public:
    PelinFinalizeSyncTransaction();

    void begin() override;
    void handleRequest(BaseDictionary* message) override;
    const char* className() const override;
};
