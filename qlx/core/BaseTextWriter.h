// BaseTextWriter, the one growing output a value's text is written into.
//
// A value writes itself (BaseObject::appendDescription) and its items into
// the same buffer, so nested texts are neither built apart nor copied again
// at every level. The layout rule of arrays and dictionaries (one line or
// several, nested lines indented by two more spaces) is applied while the
// items are written: each item of a level still on one line is preceded by
// room for its several-lines prefix; when the level turns out to need
// several lines the rooms are filled in place, otherwise the level (never
// more than 60 bytes of items) is closed up. Compact levels that are not
// sorted need no layout: their items go straight to the output.
//
// The output grows by doubling, and only its written bytes are ever touched:
// a large document costs no more than one copy of its text on the way.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "qlx/core/BaseObject.h"

class BaseLockableCollection;

class BaseTextWriter {
public:
    explicit BaseTextWriter(uint32_t formatWord);
    ~BaseTextWriter();
    BaseTextWriter(const BaseTextWriter&) = delete;
    BaseTextWriter& operator=(const BaseTextWriter&) = delete;

    // The object's text in the format word: a new string owned by the
    // current pool.
    static BaseString* describe(const BaseObject* object, uint32_t formatWord);

    uint32_t formatWord() const { return formatWord_; }
    // The low three bits: the format.
    uint32_t format() const { return formatWord_ & BaseFormatMask; }

    // Text without line breaks.
    void append(std::string_view text) { copyBytes(extend(text.size()), text.data(), text.size()); }
    void append(char c) { *extend(1) = c; }
    // Room for at most `count` bytes at the end of the output, to be written
    // and then taken with `commit` (the end of what was written there).
    char* room(size_t count)
    {
        if (size_ + count > capacity_)
            makeRoom(count);
        return data_ + size_;
    }
    void commit(const char* end) { size_ = static_cast<size_t>(end - data_); }
    // Copies bytes that do not overlap; short runs (most keys, numbers and
    // marks) without a library call.
    static void copyBytes(char* target, const char* source, size_t count)
    {
        if (count >= 8 && count <= 16) {
            std::memcpy(target, source, 8);
            std::memcpy(target + count - 8, source + count - 8, 8);
        } else if (count < 8) {
            for (size_t i = 0; i < count; ++i)
                target[i] = source[i];
        } else {
            std::memcpy(target, source, count);
        }
    }
    // Text that may hold line breaks: each is followed by the indentation of
    // the item being written.
    void appendLines(std::string_view text);
    // The object's own text (its appendDescription); null writes nothing.
    void appendObject(const BaseObject* object);
    // The header line the format word asks for (see BaseObject::describeHeader).
    void appendHeader(const BaseObject* object, int entryCount, const BaseLockableCollection* lock)
    {
        if (formatWord_ & BaseFormatHeaderBits)
            appendHeaderLine(object, entryCount, lock);
    }

    // A sequence of items between marks, joined with the separator. Items
    // are written between beginItem and endItem; `sorted` orders them by
    // their bytes (the sorted-keys flag).
    void beginItems(std::string_view open, std::string_view separator, bool sorted);
    void beginItem()
    {
        Level& level = levels_.back();
        if (!level.direct) {
            beginLaidOutItem(level);
        } else if (level.count++) {
            append(level.separator);
        }
    }
    void endItem()
    {
        Level& level = levels_.back();
        if (!level.direct)
            endLaidOutItem(level);
    }
    void endItems(std::string_view close);

    // The text written, as a new string owned by the current pool; the
    // writer is done with.
    BaseString* takeString();

private:
    struct Level {
        std::string_view separator;
        // Items written straight to the output: compact and not sorted.
        bool direct;
        // The output position right after the open mark.
        size_t start;
        // The first of the level's entries in items_.
        size_t firstItem;
        uint32_t count;
        // The running width of the one-line rule.
        size_t width;
        bool severalLines;
        bool sorted;
        size_t itemStart;
        uint64_t lineBreaksAtItemStart;
    };
    struct Item {
        size_t start;
        size_t end;
    };

    // `count` more bytes at the end of the output, to be filled.
    char* extend(size_t count)
    {
        char* end = room(count);
        size_ += count;
        return end;
    }
    void makeRoom(size_t count);
    void appendHeaderLine(const BaseObject* object, int entryCount, const BaseLockableCollection* lock);
    void beginLaidOutItem(Level& level);
    void endLaidOutItem(Level& level);
    void appendSpaces(size_t count);
    void appendIndentation();
    // The prefix of item `index` of the top level on several lines.
    void appendSeveralLinesPrefix(const Level& level, uint32_t index);
    // Size of that prefix.
    size_t severalLinesPrefixSize(const Level& level, uint32_t index) const;
    // The level's item rooms filled with their several-lines prefixes.
    void spreadOverLines(Level& level);
    // One line: the items moved together with " " and "<separator> ".
    void closeUp(const Level& level);
    // Sorted items written out again in order, with the level's layout.
    void writeSorted(Level& level);
    bool isCompact() const { return formatWord_ & BaseFormatCompact; }

    uint32_t formatWord_;
    // The output is written straight into the string handed out at the end.
    BaseString* text_;
    char* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
    // Spaces after each line break of the item being written.
    size_t indentation_ = 0;
    uint64_t lineBreaks_ = 0;
    std::vector<Level> levels_;
    // Items of the open levels still on one line (all items when sorted).
    std::vector<Item> items_;
};
