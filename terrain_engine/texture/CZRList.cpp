#include "terrain_engine/texture/CZRList.h"

#include "terrain_engine/support/ListWalk.h"

CZRList::~CZRList()
{
    Clear();
}

int32_t CZRList::GetAt(Cursor* cursor, int index) const
{
    Node* node = NodeAtIndex(m_head, m_tail, m_count, index);
    if (cursor)
        *cursor = node;
    return node ? node->item : 0;
}

int32_t CZRList::ItemAt(int index) const
{
    return GetAt(nullptr, index);
}

void CZRList::Clear()
{
    while (m_head) {
        Node* next = m_head->next;
        delete m_head;
        m_head = next;
    }
    m_tail = nullptr;
    m_count = 0;
}

int32_t CZRList::Next(Cursor* cursor)
{
    if (!cursor || !*cursor)
        return 0;
    int32_t item = (*cursor)->item;
    *cursor = (*cursor)->next;
    return item;
}

void CZRList::Append(int32_t item, const int32_t key[4])
{
    Node* node = new Node{item, {key[0], key[1], key[2], key[3]}, nullptr, m_tail};
    if (m_tail)
        m_tail->next = node;
    else
        m_head = node;
    m_tail = node;
    ++m_count;
}

void CZRList::RemoveAt(Cursor* cursor)
{
    if (!cursor || !*cursor)
        return;
    Node* node = *cursor;
    if (node->prev)
        node->prev->next = node->next;
    else
        m_head = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        m_tail = node->prev;
    *cursor = node->prev;
    --m_count;
    delete node;
}
