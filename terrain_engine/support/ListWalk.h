#pragma once

// The node at index of a doubly linked list (next/prev links), walked from
// whichever end is nearer; null for an index outside 0 to count - 1.
template <typename Node>
Node* NodeAtIndex(Node* head, Node* tail, int count, int index)
{
    if (index < 0 || index >= count)
        return nullptr;
    Node* node;
    if (index < count / 2) {
        node = head;
        for (int i = 0; i < index; ++i)
            node = node->next;
    } else {
        node = tail;
        for (int i = count - 1; i > index; --i)
            node = node->prev;
    }
    return node;
}
