// SyncDecision, what the two-way synchronisation does with one path given its
// version in the last shared snapshot (S), locally (L) and remotely (R).
//
// Two versions compare as: 0 both absent or same content, 1 only the second
// present, 2 only the first present, 3 different content with the second's
// date later, 4 different content otherwise. The triple (S/L, S/R, L/R)
// gives a code; the code without its "dates" mark (32: dates that contradict
// the contents) decides the action and the "both" mark (changed on both
// sides). The status packs the code in bits 0-5, "both" as 0x40 and the
// action in bits 8-10.
#pragma once

#include <cstdint>

#include "pelindor/navdocs/SyncFileVersion.h"

class SyncDecision {
public:
    enum Action : int32_t {
        none = 0,
        send = 1,
        receive = 2,
        deleteLocally = 3,
        deleteRemotely = 4,
    };
    static constexpr int32_t kBothMark = 0x40;
    static constexpr int32_t kDatesMark = 32;

    static int32_t compareVersions(const SyncFileVersion& first, const SyncFileVersion& second);
    static int32_t status(const SyncFileVersion& shared, const SyncFileVersion& local, const SyncFileVersion& remote);
    // The status of the triple of comparisons (S/L, S/R, L/R).
    static int32_t statusForComparisons(int32_t sharedLocal, int32_t sharedRemote, int32_t localRemote);
    static Action actionOfStatus(int32_t status) { return static_cast<Action>((status >> 8) & 0x7); }
    static int32_t codeOfStatus(int32_t status) { return status & 0x3F; }
    static bool isChangedOnBothSides(int32_t status) { return (status & kBothMark) != 0; }
};
