#pragma once

#include <cstdint>

#include "terrain_engine/support/LinkedList.h"

// An entry of a CQRList is its value alone.
struct CQRListEntry {
    CQRListEntry(intptr_t entryValue) : value(entryValue) {}
    intptr_t value;
};

// A doubly linked list of pointer-sized values; it never owns the values.
// An iterator is a node pointer; null stands past the last node.
class CQRList : public LinkedList<CQRListEntry, &CQRListEntry::value>
{
public:
    CQRList() = default;
    virtual ~CQRList();

    virtual Value GetNodeAt(int index, Iterator* node) const;
    virtual Value GetAt(int index) const;
};
