#pragma once

#include <cstdint>

// A doubly linked list of pointer-sized values; it never owns the values.
// An iterator is a node pointer; null stands past the last node.
class CQRList
{
public:
    using Value = intptr_t;
    struct Node {
        Value value;
        Node* next;
        Node* prev;
    };
    using Iterator = Node*;

    CQRList() = default;
    virtual ~CQRList();
    CQRList(const CQRList&) = delete;
    CQRList& operator=(const CQRList&) = delete;

    virtual Value GetNodeAt(int index, Iterator* node) const;
    virtual Value GetAt(int index) const;

    int Count() const { return m_count; }
    Iterator GetHead() const { return m_head; }
    static Value Next(Iterator* iterator);
    void PushFront(Value value);
    void PushBack(Value value);
    void InsertBefore(Value value, Iterator iterator);
    void Remove(Iterator* iterator);
    void Clear();

private:
    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    int m_count = 0;
};
