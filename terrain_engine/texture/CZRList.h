#pragma once

#include <cstdint>

#include "terrain_engine/support/LinkedList.h"

// An entry of the texture pool: a GL texture name and its key (width,
// height, pixel layout, -1).
struct CZRListEntry {
    int32_t item;
    int32_t key[4];
};

// A doubly linked list of int32 items, each with a key of four int32. The
// list owns its nodes, not what the items name.
class CZRList : private LinkedList<CZRListEntry, &CZRListEntry::item>
{
public:
    using Node = LinkedList::Node;
    using Cursor = Iterator;

    CZRList() = default;
    virtual ~CZRList();

    // The item at index, the cursor set to its node.
    virtual int32_t GetAt(Cursor* cursor, int index) const;
    virtual int32_t ItemAt(int index) const;

    using LinkedList::Clear;
    using LinkedList::Count;
    using LinkedList::Next;
    Cursor Head() const { return GetHead(); }
    void Append(int32_t item, const int32_t key[4]);
    // Unlinks the node; the cursor moves to the previous node (null at the head).
    void RemoveAt(Cursor* cursor) { Remove(cursor); }
};
