#include "terrain_engine/support/LinkedList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "terrain_engine/support/CQRList.h"

namespace {

// The values head to tail; the walk back from the tail through the previous
// links must give the same values, or the links disagree.
std::vector<int> Values(const CQRList& list)
{
    std::vector<int> values;
    for (CQRList::Iterator it = list.GetHead(); it;)
        values.push_back(static_cast<int>(CQRList::Next(&it)));
    std::vector<int> backwards;
    CQRList::Iterator tail = nullptr;
    list.GetNodeAt(list.Count() - 1, &tail);
    for (CQRList::Iterator it = tail; it; it = it->prev)
        backwards.push_back(static_cast<int>(it->value));
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(backwards, values) << "previous links";
    EXPECT_EQ(list.Count(), static_cast<int>(values.size()));
    return values;
}

TEST(LinkedList, RemovingTheOnlyNodeLeavesAnEmptyListAndNullIterator)
{
    CQRList list;
    list.PushBack(7);
    CQRList::Iterator it = list.GetHead();
    list.Remove(&it);
    EXPECT_EQ(it, nullptr);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.GetHead(), nullptr);
    list.PushBack(8);  // the tail was cleared too
    EXPECT_EQ(Values(list), std::vector<int>{8});
}

TEST(LinkedList, RemovingTheHeadNullsTheIteratorAndTheNextNodeLeads)
{
    CQRList list;
    for (int v : {10, 20, 30})
        list.PushBack(v);
    CQRList::Iterator it = list.GetHead();
    list.Remove(&it);
    EXPECT_EQ(it, nullptr);
    EXPECT_EQ(list.GetHead()->prev, nullptr);
    EXPECT_EQ(Values(list), (std::vector<int>{20, 30}));
    list.PushFront(5);
    list.InsertBefore(1, list.GetHead());  // before the head: a new head
    EXPECT_EQ(Values(list), (std::vector<int>{1, 5, 20, 30}));
    list.InsertBefore(9, nullptr);  // nowhere: nothing
    list.Remove(nullptr);
    EXPECT_EQ(Values(list), (std::vector<int>{1, 5, 20, 30}));
    list.Clear();
    EXPECT_EQ(list.GetHead(), nullptr);
    EXPECT_EQ(Values(list), std::vector<int>{});
}

TEST(LinkedList, IndexedAccessInsertionAndRemovalKeepTheWalkGoing)
{
    CQRList list;
    for (int v : {1, 2, 4})
        list.PushBack(v);
    list.PushFront(0);
    CQRList::Iterator four = nullptr;
    EXPECT_EQ(list.GetNodeAt(3, &four), 4);
    list.InsertBefore(3, four);
    EXPECT_EQ(Values(list), (std::vector<int>{0, 1, 2, 3, 4}));

    CQRList::Iterator node = reinterpret_cast<CQRList::Iterator>(1);
    EXPECT_EQ(list.GetNodeAt(5, &node), 0);
    EXPECT_EQ(node, nullptr);
    EXPECT_EQ(list.GetNodeAt(4, &node), 4);
    EXPECT_EQ(node->next, nullptr);  // the tail
    EXPECT_EQ(list.GetAt(1), 1);
    EXPECT_EQ(list.GetAt(-1), 0);
    EXPECT_EQ(CQRList::Next(nullptr), 0);

    // Removing a middle node leaves the iterator on its predecessor, so Next goes on after it.
    CQRList::Iterator it = nullptr;
    list.GetNodeAt(2, &it);
    list.Remove(&it);
    EXPECT_EQ(CQRList::Next(&it), 1);
    EXPECT_EQ(CQRList::Next(&it), 3);
    CQRList::Iterator tail = nullptr;
    list.GetNodeAt(list.Count() - 1, &tail);
    list.Remove(&tail);
    EXPECT_EQ(tail->value, 3);  // the predecessor of the tail
    list.PushBack(9);           // the tail followed the removal
    EXPECT_EQ(Values(list), (std::vector<int>{0, 1, 3, 9}));
}

}  // namespace
