#include "pelindor/navdocs/SyncDecision.h"

namespace {

struct Rule {
    int32_t sharedLocal;
    int32_t sharedRemote;
    int32_t localRemote;
    int32_t code;
};

// Every triple that has a code of its own; any other gives code 0.
constexpr Rule kRules[] = {
    {0, 0, 0, 1},  {0, 1, 1, 3},  {0, 2, 2, 8},  {0, 3, 3, 11}, {0, 3, 4, 43}, {0, 4, 3, 43}, {0, 4, 4, 43},
    {1, 0, 2, 2},  {1, 1, 0, 4},  {1, 1, 3, 6},  {1, 1, 4, 5},  {2, 0, 1, 7},  {2, 2, 0, 9},  {2, 3, 1, 15},
    {2, 4, 1, 47}, {3, 0, 3, 42}, {3, 0, 4, 10}, {3, 2, 2, 16}, {3, 3, 0, 12}, {3, 3, 3, 14}, {3, 3, 4, 13},
    {3, 4, 0, 44}, {3, 4, 4, 45}, {4, 0, 3, 42}, {4, 0, 4, 42}, {4, 2, 2, 48}, {4, 3, 0, 44}, {4, 3, 3, 46},
    {4, 4, 0, 44}, {4, 4, 3, 46}, {4, 4, 4, 45},
};

struct Outcome {
    SyncDecision::Action action;
    bool both;
};

// By the code without its dates mark (0 to 31).
Outcome outcomeOfCode(int32_t code)
{
    using A = SyncDecision::Action;
    switch (code) {
    case 1: case 4: case 9: case 12: return {A::none, false};
    case 2: case 10: return {A::send, false};
    case 3: case 11: return {A::receive, false};
    case 5: case 13: case 16: return {A::send, true};
    case 6: case 14: case 15: return {A::receive, true};
    case 7: return {A::deleteRemotely, false};
    case 8: return {A::deleteLocally, false};
    default: return {A::none, true};
    }
}

}  // namespace

int32_t SyncDecision::compareVersions(const SyncFileVersion& first, const SyncFileVersion& second)
{
    if (!first.present)
        return second.present ? 1 : 0;
    if (!second.present)
        return 2;
    if (first.md5 == second.md5)
        return 0;
    return second.modificationDate > first.modificationDate ? 3 : 4;
}

int32_t SyncDecision::status(const SyncFileVersion& shared, const SyncFileVersion& local, const SyncFileVersion& remote)
{
    return statusForComparisons(compareVersions(shared, local), compareVersions(shared, remote),
                                compareVersions(local, remote));
}

int32_t SyncDecision::statusForComparisons(int32_t sharedLocal, int32_t sharedRemote, int32_t localRemote)
{
    int32_t code = 0;
    for (const Rule& rule : kRules) {
        if (rule.sharedLocal == sharedLocal && rule.sharedRemote == sharedRemote && rule.localRemote == localRemote)
            code = rule.code;
    }
    const Outcome outcome = outcomeOfCode(code & (kDatesMark - 1));
    return code | (outcome.both ? kBothMark : 0) | (static_cast<int32_t>(outcome.action) << 8);
}
