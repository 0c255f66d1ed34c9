#include "qlx/core/BaseTextWriter.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <utility>

#include "qlx/core/BaseString.h"

namespace {
// Items of a level on one line may be at most this wide (each counted with
// its separator and a space).
constexpr size_t kOneLineWidth = 60;
}  // namespace

BaseString* BaseTextWriter::describe(const BaseObject* object, uint32_t formatWord)
{
    BaseTextWriter writer(formatWord);
    writer.appendObject(object);
    return writer.takeString();
}

BaseTextWriter::BaseTextWriter(uint32_t formatWord) : formatWord_(formatWord), text_(new BaseString()) {}

BaseTextWriter::~BaseTextWriter()
{
    BaseObject::release(text_);
}

BaseString* BaseTextWriter::takeString()
{
    // The room holds the terminating NUL beyond the capacity.
    if (data_)
        data_[size_] = 0;
    text_->length_ = static_cast<uint32_t>(size_);
    return BaseObject::autorelease(std::exchange(text_, nullptr));
}

void BaseTextWriter::makeRoom(size_t count)
{
    // Doubled, so that appending stays linear; the string's room keeps the
    // written bytes and leaves the rest as it finds it.
    size_t capacity = std::max({2 * capacity_, size_ + count, size_t {32}});
    if (capacity >= std::numeric_limits<uint32_t>::max())
        throw std::length_error("text too long for a string");
    text_->reserve(static_cast<uint32_t>(capacity));
    data_ = text_->bytes_;
    capacity_ = capacity;
}

void BaseTextWriter::appendSpaces(size_t count)
{
    std::memset(extend(count), ' ', count);
}

void BaseTextWriter::appendIndentation()
{
    appendSpaces(indentation_);
}

void BaseTextWriter::appendLines(std::string_view text)
{
    while (!text.empty()) {
        const void* lineBreak = std::memchr(text.data(), '\n', text.size());
        if (!lineBreak) {
            append(text);
            return;
        }
        size_t length = static_cast<size_t>(static_cast<const char*>(lineBreak) - text.data()) + 1;
        append(text.substr(0, length));
        ++lineBreaks_;
        appendIndentation();
        text.remove_prefix(length);
    }
}

void BaseTextWriter::appendObject(const BaseObject* object)
{
    if (object)
        object->appendDescription(*this);
}

void BaseTextWriter::appendHeaderLine(const BaseObject* object, int entryCount, const BaseLockableCollection* lock)
{
    BaseString nothing;
    const BaseString* line = BaseObject::describeHeader(object, formatWord_, &nothing, entryCount, lock);
    appendLines(line->view());
}

void BaseTextWriter::beginItems(std::string_view open, std::string_view separator, bool sorted)
{
    append(open);
    levels_.push_back(Level {separator, isCompact() && !sorted, size_, items_.size(), 0, 0, false, sorted, 0, 0});
    if (!isCompact())
        indentation_ += 2;
}

size_t BaseTextWriter::severalLinesPrefixSize(const Level& level, uint32_t index) const
{
    return (index ? level.separator.size() : 0) + 1 + indentation_;
}

void BaseTextWriter::appendSeveralLinesPrefix(const Level& level, uint32_t index)
{
    if (index)
        append(level.separator);
    append('\n');
    ++lineBreaks_;
    appendIndentation();
}

void BaseTextWriter::beginLaidOutItem(Level& level)
{
    if (level.sorted) {
        // Written side by side; laid out once they are in order.
    } else if (level.severalLines) {
        appendSeveralLinesPrefix(level, level.count);
    } else {
        // Room for the several-lines prefix, filled or closed up later.
        appendSpaces(severalLinesPrefixSize(level, level.count));
    }
    level.itemStart = size_;
    level.lineBreaksAtItemStart = lineBreaks_;
}

void BaseTextWriter::endLaidOutItem(Level& level)
{
    ++level.count;
    if (!level.sorted && level.severalLines)
        return;
    items_.push_back(Item {level.itemStart, size_});
    level.width += level.separator.size() + 1 + (size_ - level.itemStart);
    bool severalLines = lineBreaks_ != level.lineBreaksAtItemStart || level.width > kOneLineWidth;
    if (level.sorted)
        level.severalLines = level.severalLines || severalLines;
    else if (severalLines)
        spreadOverLines(level);
}

void BaseTextWriter::spreadOverLines(Level& level)
{
    for (uint32_t index = 0; index < level.count; ++index) {
        const Item& item = items_[level.firstItem + index];
        char* room = data_ + item.start - severalLinesPrefixSize(level, index);
        if (index) {
            std::memcpy(room, level.separator.data(), level.separator.size());
            room += level.separator.size();
        }
        *room = '\n';
        ++lineBreaks_;
    }
    items_.resize(level.firstItem);
    level.severalLines = true;
}

void BaseTextWriter::closeUp(const Level& level)
{
    if (level.count == 0) {
        append("  ");
        return;
    }
    // The first item's room holds at least the leading space.
    char* target = data_ + level.start;
    *target++ = ' ';
    for (uint32_t index = 0; index < level.count; ++index) {
        const Item& item = items_[level.firstItem + index];
        if (index) {
            std::memcpy(target, level.separator.data(), level.separator.size());
            target += level.separator.size();
            *target++ = ' ';
        }
        std::memmove(target, data_ + item.start, item.end - item.start);
        target += item.end - item.start;
    }
    size_ = static_cast<size_t>(target - data_);
    append(' ');
}

void BaseTextWriter::writeSorted(Level& level)
{
    std::vector<Item> sorted(items_.begin() + static_cast<std::ptrdiff_t>(level.firstItem), items_.end());
    std::string written(data_ + level.start, size_ - level.start);
    for (Item& item : sorted) {
        item.start -= level.start;
        item.end -= level.start;
    }
    std::stable_sort(sorted.begin(), sorted.end(), [&written](const Item& a, const Item& b) {
        return std::string_view(written).substr(a.start, a.end - a.start) <
               std::string_view(written).substr(b.start, b.end - b.start);
    });
    size_ = level.start;
    bool oneLine = !isCompact() && !level.severalLines;
    if (oneLine)
        append(' ');
    for (uint32_t index = 0; index < level.count; ++index) {
        if (level.severalLines && !isCompact()) {
            appendSeveralLinesPrefix(level, index);
        } else if (index) {
            append(level.separator);
            if (oneLine)
                append(' ');
        }
        append(std::string_view(written).substr(sorted[index].start, sorted[index].end - sorted[index].start));
    }
    if (oneLine)
        append(' ');
}

void BaseTextWriter::endItems(std::string_view close)
{
    Level& level = levels_.back();
    if (level.sorted)
        writeSorted(level);
    else if (!isCompact() && !level.severalLines)
        closeUp(level);
    if (!isCompact()) {
        indentation_ -= 2;
        if (level.severalLines) {
            append('\n');
            ++lineBreaks_;
            appendIndentation();
        }
    }
    append(close);
    items_.resize(level.firstItem);
    levels_.pop_back();
}
