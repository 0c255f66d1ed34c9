#include "terrain_engine/support/CQRList.h"

#include <cstdlib>
#include <new>

#include "terrain_engine/support/ListWalk.h"

namespace {
CQRList::Node* NewNode(CQRList::Value value)
{
    auto* node = static_cast<CQRList::Node*>(std::malloc(sizeof(CQRList::Node)));
    if (!node)
        throw std::bad_alloc();
    node->value = value;
    node->next = nullptr;
    node->prev = nullptr;
    return node;
}
}  // namespace

CQRList::~CQRList()
{
    Clear();
}

CQRList::Value CQRList::GetNodeAt(int index, Iterator* node) const
{
    Iterator found = NodeAtIndex(m_head, m_tail, m_count, index);
    if (node)
        *node = found;
    return found ? found->value : 0;
}

CQRList::Value CQRList::GetAt(int index) const
{
    return GetNodeAt(index, nullptr);
}

CQRList::Value CQRList::Next(Iterator* iterator)
{
    if (!iterator || !*iterator)
        return 0;
    Value value = (*iterator)->value;
    *iterator = (*iterator)->next;
    return value;
}

void CQRList::PushFront(Value value)
{
    Node* node = NewNode(value);
    node->next = m_head;
    if (m_head)
        m_head->prev = node;
    else
        m_tail = node;
    m_head = node;
    ++m_count;
}

void CQRList::PushBack(Value value)
{
    Node* node = NewNode(value);
    node->prev = m_tail;
    if (m_tail)
        m_tail->next = node;
    else
        m_head = node;
    m_tail = node;
    ++m_count;
}

void CQRList::InsertBefore(Value value, Iterator iterator)
{
    if (!iterator)
        return;
    if (iterator == m_head) {
        PushFront(value);
        return;
    }
    Node* node = NewNode(value);
    node->next = iterator;
    node->prev = iterator->prev;
    iterator->prev->next = node;
    iterator->prev = node;
    ++m_count;
}

void CQRList::Remove(Iterator* iterator)
{
    if (!iterator || !*iterator)
        return;
    Node* node = *iterator;
    if (node == m_head) {
        m_head = node->next;
        if (m_head)
            m_head->prev = nullptr;
        if (m_count > 0)
            --m_count;
        if (m_count == 0)
            m_tail = nullptr;
        *iterator = nullptr;
    } else {
        node->prev->next = node->next;
        if (node->next)
            node->next->prev = node->prev;
        if (node == m_tail)
            m_tail = node->prev;
        if (m_count > 0)
            --m_count;
        *iterator = node->prev;
    }
    std::free(node);
}

void CQRList::Clear()
{
    Node* node = m_head;
    while (node) {
        Node* next = node->next;
        std::free(node);
        node = next;
    }
    m_head = m_tail = nullptr;
    m_count = 0;
}
