// AtomicFileWriter, the crash-safe way to save a file: the bytes go to a
// staging file beside the target, and only `commit` puts them in place, by a
// rename after the file reached the disk. A crash, a full disk or a failed
// write leaves the old target whole.
//
// commit: fsync the staging file, close it (a failed close is a failure),
// rename it onto the target, fsync the folder. A caller that commits many
// files at once flushes their data first instead (`syncData` of every one,
// then `commit(Flush::none)` each, then `syncFolder` once per folder): one
// flush per file and one per folder, and still no rename before the bytes are
// on disk. `startWriteback` after a large write sends its bytes towards the
// disk without waiting, so the final flush finds most of them there; only
// this file's bytes are waited for, never what other programs have written
// on the same file system. rollback, or destruction
// before a commit: close and remove the staging file. A resumable staging
// file instead keeps its content when opened and stays on disk after a
// rollback or a failed commit, for a later attempt to continue.
//
// Writers of one target at once, in any threads or processes, never share a
// staging file: a chosen name ".name.temp.<pid>-<n>" is made exclusively,
// and a writer holds an exclusive lock on its staging file until the
// rename or the removal, so a second writer of a given staging name is
// refused. Each commit puts one writer's whole file in place; the last one
// wins. Opening a writer with a chosen name removes the staging files that
// dead writers of the same target left (those no one holds locked).
//
// One object is used by one thread at a time.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

#include "platform/posix/FileDescriptor.h"

class AtomicFileWriter {
public:
    // How the written file's permission bits are chosen.
    struct Permissions {
        mode_t mode;
        bool exact;
        // A new file gets `mode` less the umask; a target that exists keeps
        // its own bits.
        static constexpr Permissions forNewFile(mode_t mode) { return {mode, false}; }
        // The file ends with exactly `mode`, whatever the umask and the
        // target's old bits (for secrets).
        static constexpr Permissions exactly(mode_t mode) { return {mode, true}; }
    };

    // What commit flushes itself.
    enum class Flush {
        fileAndFolder,  // the staging file before the rename, the folder after
        none,           // nothing: the caller has synced the data (`syncData`)
                        // since the last write, and syncs the folder afterwards
    };

    enum class Staging {
        fresh,      // created empty; removed unless committed
        resumable,  // existing content kept; kept on disk unless committed
    };

    // Opens the staging file for reading and writing. An empty staging path
    // picks a new hidden name beside the target; a given one is opened
    // without following a link planted under it, and refused (EBUSY) while
    // another writer has it open. Check `isOpen`.
    explicit AtomicFileWriter(std::string target, Permissions permissions = Permissions::forNewFile(0644),
                              std::string stagingPath = {}, Staging staging = Staging::fresh);
    // Rolls back an uncommitted write.
    ~AtomicFileWriter();

    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool isOpen() const { return file_.isValid(); }
    // The staging file's descriptor, for callers that read, seek or write it
    // themselves; -1 when not open.
    int descriptor() const { return file_.get(); }
    const std::string& target() const { return target_; }
    const std::string& stagingPath() const { return stagingPath_; }
    // The system's error number of the first failure, 0 when none.
    int error() const { return error_; }

    // Writes every byte at the staging file's position. A failure rolls
    // the write back, so a later commit fails too.
    [[nodiscard]] bool write(const void* bytes, std::size_t count);
    // Puts the staging file in place of the target. False, with `error`
    // set, when the file could not be written out, closed or renamed; the
    // target is then untouched and the staging file removed (kept when
    // resumable). Once the rename is done the write has happened: a failure
    // to flush the folder afterwards is not reported.
    [[nodiscard]] bool commit(Flush flush = Flush::fileAndFolder);
    // Starts writing the staging file's bytes to disk without waiting for
    // them (advice: a failure shows in the flush that follows).
    void startWriteback();
    // Writes the staging file's bytes, and what is needed to read them back,
    // to disk; false when none is open or it fails.
    [[nodiscard]] bool syncData();
    // Flushes the entries of a folder (renames into it) to disk; false when
    // it cannot be opened or flushed.
    [[nodiscard]] static bool syncFolder(const std::string& path);
    // Closes and removes the staging file (a resumable one stays).
    void rollback();

private:
    void open(Permissions permissions, Staging staging);
    // Open and lock the staging file under a new name or the given one;
    // the system's error number, 0 on success.
    int openChosen(mode_t mode);
    int openNamed(mode_t mode, Staging staging);
    void fail(int error);
    // A write or commit without an open staging file.
    void failClosed();

    std::string target_;
    std::string stagingPath_;
    FileDescriptor file_;
    bool keepStaging_ = false;
    int error_ = 0;
};
