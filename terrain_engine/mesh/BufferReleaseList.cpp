/*
 * Keeps a first-in, first-out queue of buffer names under one lock; Pop holds it through both the
 * read and the removal, so two callers can't take the same name.
 */
#include "terrain_engine/mesh/BufferReleaseList.h"

void BufferReleaseList::Push(uint32_t name)
{
    CQRLock hold(m_lock);
    m_names.PushBack(static_cast<CQRList::Value>(name));
}

bool BufferReleaseList::Pop(uint32_t* name)
{
    CQRLock hold(m_lock);
    CQRList::Iterator head = m_names.GetHead();
    if (!head)
        return false;
    *name = static_cast<uint32_t>(head->value);
    m_names.Remove(&head);
    return true;
}

int BufferReleaseList::Count()
{
    CQRLock hold(m_lock);
    return m_names.Count();
}

void BufferReleaseList::Clear()
{
    CQRLock hold(m_lock);
    m_names.Clear();
}
