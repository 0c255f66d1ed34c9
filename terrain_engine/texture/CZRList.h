#pragma once

#include <cstdint>

// A doubly linked list of int32 items, each with a key of four int32 (for the
// texture pool: GL texture name; width, height, pixel layout, -1). The list
// owns its nodes, not what the items name.
class CZRList
{
public:
    struct Node {
        int32_t item;
        int32_t key[4];
        Node* next;
        Node* prev;
    };
    using Cursor = Node*;

    CZRList() = default;
    virtual ~CZRList();
    CZRList(const CZRList&) = delete;
    CZRList& operator=(const CZRList&) = delete;

    virtual int32_t GetAt(Cursor* cursor, int index) const;
    virtual int32_t ItemAt(int index) const;

    void Clear();
    int Count() const { return m_count; }
    Cursor Head() const { return m_head; }
    static int32_t Next(Cursor* cursor);
    void Append(int32_t item, const int32_t key[4]);
    // Unlinks the node; the cursor moves to the previous node (null at the head).
    void RemoveAt(Cursor* cursor);

private:
    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    int m_count = 0;
};
