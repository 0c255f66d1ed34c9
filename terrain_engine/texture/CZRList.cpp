/*
 * Implements the list's lookups through ValueAt, with or without a cursor, and appends entries
 * with a copied key.
 */
#include "terrain_engine/texture/CZRList.h"

CZRList::~CZRList() = default;

int32_t CZRList::GetAt(Cursor* cursor, int index) const
{
    return ValueAt(index, cursor);
}

int32_t CZRList::ItemAt(int index) const
{
    return ValueAt(index, nullptr);
}

void CZRList::Append(int32_t item, const int32_t key[4])
{
    PushBack({item, {key[0], key[1], key[2], key[3]}});
}
