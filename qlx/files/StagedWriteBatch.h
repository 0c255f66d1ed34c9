// StagedWriteBatch, the commit of several received files at once. Each file
// comes with its staged write holding its whole content; `commit` writes the
// file system out once, then renames every staging file onto its target,
// dates it, and flushes each folder once. A crash at any point leaves every
// target either as it was or whole: no rename happens before the bytes are
// on disk. One flush for the batch instead of two per file is what makes
// many small files arrive at the speed of the connection. A batch of one
// file flushes that file and its folder alone.
//
// Files not committed when the batch goes are discarded (their old targets
// stay). One thread at a time; a batch may be handed to another thread whole
// (StagedWriteCommitter).
#pragma once

#include <cstddef>
#include <vector>

class BaseDictionary;
class BaseFile;

class StagedWriteBatch {
public:
    // A batch never holds more open staging files than this.
    static constexpr std::size_t kMaximumFiles = 32;

    StagedWriteBatch() = default;
    ~StagedWriteBatch();
    StagedWriteBatch(const StagedWriteBatch&) = delete;
    StagedWriteBatch& operator=(const StagedWriteBatch&) = delete;
    // Takes the other batch's files, which is empty afterwards (a batch
    // assigned to discards its own first).
    StagedWriteBatch(StagedWriteBatch&& other) noexcept;
    StagedWriteBatch& operator=(StagedWriteBatch&& other) noexcept;

    // Takes the file (retained), whose staged write is open and complete,
    // and the attributes whose dates it gets once in place (retained, may be
    // null).
    void add(BaseFile* file, BaseDictionary* attributes);
    bool isFull() const { return entries_.size() >= kMaximumFiles; }
    bool isEmpty() const { return entries_.empty(); }
    // Puts every file in place; the batch is empty afterwards. False when
    // the flush failed (nothing is renamed then) or a rename did (that
    // target stays as it was).
    [[nodiscard]] bool commit();
    // Drops every staged write: the targets stay as they were.
    void discard();

private:
    struct Entry {
        BaseFile* file;
        BaseDictionary* attributes;
    };
    std::vector<Entry> entries_;
};
