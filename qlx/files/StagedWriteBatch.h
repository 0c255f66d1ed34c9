// StagedWriteBatch, the commit of several received files at once. Each file
// comes with its staged write holding its whole content, whose bytes start
// for the disk as it joins, while the next files are written; `commit`
// flushes the data of every staging file, then renames each onto its target,
// dates it, and flushes each folder once, and the folders above them (one may
// have been made for the batch). A crash at any point leaves every
// target either as it was or whole: no rename happens before the bytes are
// on disk. One flush per folder instead of one per file, and flushes that
// find the bytes already written, are what make many files arrive at the
// speed of the connection. Only the batch's own files are flushed: a flush of
// the whole file system would also wait for whatever other programs wrote.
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
    // null), and starts writing its bytes to disk.
    void add(BaseFile* file, BaseDictionary* attributes);
    bool isFull() const { return entries_.size() >= kMaximumFiles; }
    bool isEmpty() const { return entries_.empty(); }
    // Puts every file in place; the batch is empty afterwards. False when
    // a flush failed (nothing is renamed then) or a rename did (that target
    // stays as it was).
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
