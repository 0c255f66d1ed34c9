// DistantEnvelope, one packet of a transaction's stream as it travels on a
// distant-object connection: the dictionary {"i": id, "t": type, "d": packet},
// id and type as decimal texts. Envelopes written by the answering side of a
// transaction also carry "r" = "1", so that the two directions keep separate
// identifier spaces on a connection where both peers start transactions (a
// peer that does not know the key routes by "i" alone, as before).
#pragma once

#include <cstdint>

class BaseBuffer;
class BaseDictionary;
class BaseObject;

class DistantEnvelope {
public:
    // The largest packet an envelope carries.
    static constexpr uint32_t kPacketSize = 16384;

    int32_t transactionId = 0;
    int32_t type = 0;
    // Borrowed from the envelope read.
    BaseBuffer* packet = nullptr;
    bool fromResponder = false;

    // A new pool-owned envelope.
    static BaseDictionary* newEnvelope(int32_t transactionId, int32_t type, BaseBuffer* packet, bool fromResponder);
    // Reads an object received from the peer: false for anything but a
    // dictionary with a decimal "i" and "t" within 32 bits and a "d" buffer of
    // at most kPacketSize bytes.
    [[nodiscard]] static bool read(BaseObject* object, DistantEnvelope& envelope);
    // A code or id: a decimal text (optional "-", digits) or a number, within
    // the signed 32-bit range. False for anything else.
    [[nodiscard]] static bool readCode(const BaseObject* object, int32_t& value);
};
