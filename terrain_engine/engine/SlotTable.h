#pragma once

#include <memory>
#include <vector>

// A fixed-capacity table of numbered objects: an id is a slot index, creation
// takes the lowest free slot, and the table never grows.
template <typename T>
class SlotTable
{
public:
    explicit SlotTable(int capacity) : m_slots(static_cast<size_t>(capacity > 0 ? capacity : 0)) {}

    int Capacity() const { return static_cast<int>(m_slots.size()); }
    int Count() const { return m_count; }
    bool IsFull() const { return m_count >= Capacity(); }

    // The object in slot id, or null for a rejected id.
    T* Get(int id) const
    {
        return id >= 0 && id < Capacity() ? m_slots[static_cast<size_t>(id)].get() : nullptr;
    }
    // The lowest free slot, or -1.
    int FreeSlot() const
    {
        for (int id = 0; id < Capacity(); ++id) {
            if (!m_slots[static_cast<size_t>(id)])
                return id;
        }
        return -1;
    }
    void Put(int id, std::unique_ptr<T> object)
    {
        m_slots[static_cast<size_t>(id)] = std::move(object);
        ++m_count;
    }
    bool Remove(int id)
    {
        if (!Get(id))
            return false;
        m_slots[static_cast<size_t>(id)].reset();
        --m_count;
        return true;
    }
    void Clear()
    {
        for (int id = 0; id < Capacity(); ++id)
            Remove(id);
    }

private:
    std::vector<std::unique_ptr<T>> m_slots;
    int m_count = 0;
};
