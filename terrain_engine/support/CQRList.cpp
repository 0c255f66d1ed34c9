/*
 * Virtual indexed reads that forward to ValueAt; GetAt asks for no node.
 */
#include "terrain_engine/support/CQRList.h"

CQRList::~CQRList() = default;

CQRList::Value CQRList::GetNodeAt(int index, Iterator* node) const
{
    return ValueAt(index, node);
}

CQRList::Value CQRList::GetAt(int index) const
{
    return ValueAt(index, nullptr);
}
