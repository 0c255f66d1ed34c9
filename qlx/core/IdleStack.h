// IdleStack, a stack that remembers how low it went since its idle items
// were last dropped: the items below that mark were not touched all along. BaseObjectAllocator's depot keeps its free magazines and blocks in
// such stacks, and gives back what stayed idle for a whole period.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

template <class Item>
class IdleStack {
public:
    bool empty() const { return items_.empty(); }
    std::size_t size() const { return items_.size(); }

    void push(Item item) { items_.push_back(item); }
    void push(const Item* items, std::size_t count) { items_.insert(items_.end(), items, items + count); }
    Item pop()
    {
        Item item = items_.back();
        drop(1);
        return item;
    }
    // The last `count` items, the top last, to be dropped once read.
    Item* top(std::size_t count) { return items_.data() + items_.size() - count; }
    void drop(std::size_t count)
    {
        items_.resize(items_.size() - count);
        lowWater_ = std::min(lowWater_, items_.size());
    }

    // The items untouched since the last dropIdle, the oldest first.
    std::span<Item> idle() { return {items_.data(), lowWater_}; }
    // Removes those items and starts a new period.
    void dropIdle()
    {
        // The rest moves to a vector of its own, so that no copy of an item
        // removed stays behind in the old room, and a stack much smaller than
        // its peak gives that room back.
        if (lowWater_ > 0 || items_.size() < items_.capacity() / 4) {
            std::vector<Item> rest(items_.begin() + static_cast<std::ptrdiff_t>(lowWater_), items_.end());
            items_.swap(rest);
        }
        lowWater_ = items_.size();
    }

private:
    std::vector<Item> items_;
    std::size_t lowWater_ = 0;
};
