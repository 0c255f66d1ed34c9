#pragma once

#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

// The body of the engine's doubly linked lists. Each node carries an Entry;
// Field is the member of Entry that walks and indexed reads give out (0 past
// the end). The list owns its nodes, allocated with the C allocator, never
// what an entry names. An iterator is a node pointer; null stands past the
// last node.
template <typename Entry, auto Field>
class LinkedList
{
public:
    using Value = std::remove_cvref_t<decltype(std::declval<Entry&>().*Field)>;
    struct Node : Entry {
        Node* next;
        Node* prev;
    };
    using Iterator = Node*;
    // Nodes are freed without running a destructor.
    static_assert(std::is_trivially_destructible_v<Entry>);

    LinkedList(const LinkedList&) = delete;
    LinkedList& operator=(const LinkedList&) = delete;

    int Count() const { return m_count; }
    Iterator GetHead() const { return m_head; }

    // The iterator's value, the iterator moving on to the next node; 0 for a
    // null iterator.
    static Value Next(Iterator* iterator)
    {
        if (!iterator || !*iterator)
            return 0;
        Value value = (*iterator)->*Field;
        *iterator = (*iterator)->next;
        return value;
    }

    // The value at index (0 = head), walked from whichever end is nearer; the
    // node goes to `node` when asked. Outside 0 to count - 1: 0 and a null node.
    Value ValueAt(int index, Iterator* node) const
    {
        Node* found = NodeAt(index);
        if (node)
            *node = found;
        return found ? found->*Field : 0;
    }

    void PushFront(const Entry& entry) { Link(NewNode(entry), nullptr, m_head); }
    void PushBack(const Entry& entry) { Link(NewNode(entry), m_tail, nullptr); }

    // Nothing for a null iterator; before the head it is PushFront.
    void InsertBefore(const Entry& entry, Iterator iterator)
    {
        if (iterator)
            Link(NewNode(entry), iterator->prev, iterator);
    }

    // Unlinks and frees the iterator's node. The iterator moves to the
    // previous node (null when the head was removed), so a walk that removes
    // its current node and then calls Next goes on after the removed one.
    void Remove(Iterator* iterator)
    {
        if (!iterator || !*iterator)
            return;
        Node* node = *iterator;
        if (node->prev)
            node->prev->next = node->next;
        else
            m_head = node->next;
        if (node->next)
            node->next->prev = node->prev;
        else
            m_tail = node->prev;
        if (m_count > 0)
            --m_count;
        *iterator = node->prev;
        std::free(node);
    }

    void Clear()
    {
        while (m_head) {
            Node* next = m_head->next;
            std::free(m_head);
            m_head = next;
        }
        m_tail = nullptr;
        m_count = 0;
    }

protected:
    LinkedList() = default;
    ~LinkedList() { Clear(); }

private:
    static Node* NewNode(const Entry& entry)
    {
        void* memory = std::malloc(sizeof(Node));
        if (!memory)
            throw std::bad_alloc();
        return new (memory) Node{entry, nullptr, nullptr};
    }

    // Puts the node between prev and next, either of which may be an end.
    void Link(Node* node, Node* prev, Node* next)
    {
        node->prev = prev;
        node->next = next;
        if (prev)
            prev->next = node;
        else
            m_head = node;
        if (next)
            next->prev = node;
        else
            m_tail = node;
        ++m_count;
    }

    Node* NodeAt(int index) const
    {
        if (index < 0 || index >= m_count)
            return nullptr;
        Node* node;
        if (index < m_count / 2) {
            node = m_head;
            for (int i = 0; i < index; ++i)
                node = node->next;
        } else {
            node = m_tail;
            for (int i = m_count - 1; i > index; --i)
                node = node->prev;
        }
        return node;
    }

    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    int m_count = 0;
};
