#include "pelindor/navdocs/SyncDecision.h"

#include <gtest/gtest.h>

namespace {

// Versions of one file: a content letter and a date; '-' is absent.
SyncFileVersion version(char content, int64_t date = 100)
{
    if (content == '-')
        return {};
    return {true, std::string(32, content), date, 10};
}

TEST(SyncDecisionTest, EveryStateOfAFileGivesItsActionAndMarks)
{
    using A = SyncDecision::Action;
    struct Case {
        const char* what;
        SyncFileVersion shared, local, remote;
        int32_t code;
        A action;
        bool both;
    } cases[] = {
        {"unchanged", version('a'), version('a'), version('a'), 1, A::none, false},
        {"new remotely", version('-'), version('-'), version('b'), 3, A::receive, false},
        {"deleted remotely, kept locally", version('a'), version('a'), version('-'), 8, A::deleteLocally, false},
        {"changed remotely", version('a'), version('a'), version('b', 200), 11, A::receive, false},
        {"changed remotely with an older date", version('a'), version('a'), version('b', 50), 43, A::receive, false},
        {"new locally", version('-'), version('b'), version('-'), 2, A::send, false},
        {"new on both sides alike", version('-'), version('b'), version('b'), 4, A::none, false},
        {"new on both sides, remote later", version('-'), version('b'), version('c', 200), 6, A::receive, true},
        {"new on both sides, same date", version('-'), version('b'), version('c'), 5, A::send, true},
        {"deleted locally, unchanged remotely", version('a'), version('-'), version('a'), 7, A::deleteRemotely, false},
        {"deleted on both sides", version('a'), version('-'), version('-'), 9, A::none, false},
        {"deleted locally, changed remotely", version('a'), version('-'), version('b', 200), 15, A::receive, true},
        {"deleted locally, changed remotely with an older date", version('a'), version('-'), version('b', 50), 47,
         A::receive, true},
        {"changed locally", version('a'), version('b', 200), version('a'), 10, A::send, false},
        {"changed locally with an older date", version('a'), version('b', 50), version('a'), 42, A::send, false},
        {"changed locally, deleted remotely", version('a'), version('b', 200), version('-'), 16, A::send, true},
        {"changed locally with an older date, deleted remotely", version('a'), version('b', 50), version('-'), 48,
         A::send, true},
        {"changed alike on both sides", version('a'), version('b', 200), version('b', 200), 12, A::none, false},
        {"changed on both sides, remote later", version('a'), version('b', 200), version('c', 300), 14, A::receive,
         true},
        {"changed on both sides, local later", version('a'), version('b', 300), version('c', 200), 13, A::send, true},
        {"changed on both sides, same date", version('a'), version('b', 200), version('c', 200), 13, A::send, true},
        {"changed alike, remote dated earlier than shared", version('a', 100), version('b', 200), version('b', 50), 44,
         A::none, false},
        {"changed on both sides, both dated earlier", version('a', 300), version('b', 200), version('c', 100), 45,
         A::send, true},
        {"changed on both sides, both dated earlier, remote later", version('a', 300), version('b', 100),
         version('c', 200), 46, A::receive, true},
    };
    for (const Case& c : cases) {
        const int32_t status = SyncDecision::status(c.shared, c.local, c.remote);
        EXPECT_EQ(SyncDecision::codeOfStatus(status), c.code) << c.what;
        EXPECT_EQ(SyncDecision::actionOfStatus(status), c.action) << c.what;
        EXPECT_EQ(SyncDecision::isChangedOnBothSides(status), c.both) << c.what;
    }
}

// Triples no consistent history makes (dates contradict each other, or a
// file absent and present at once) fall to the catch-all: nothing is done
// and the file counts as changed on both sides.
TEST(SyncDecisionTest, TriplesWithoutARuleDoNothing)
{
    const int32_t triples[][3] = {{4, 3, 4}, {3, 4, 3}, {1, 2, 0}, {2, 1, 1}, {0, 0, 3}, {4, 0, 0}};
    for (const auto& triple : triples) {
        const int32_t status = SyncDecision::statusForComparisons(triple[0], triple[1], triple[2]);
        EXPECT_EQ(status, SyncDecision::kBothMark) << triple[0] << triple[1] << triple[2];
    }
}

}  // namespace
