// BaseFile, a file or folder at a path: a stream over the file's content, a
// snapshot of the entry's status, the attribute dictionary that describes it
// to the binary object format and the listings, and the home of the file
// system operations of the base library.
//
// The status follows symbolic links, except for files made with followLinks
// false (the folder walk makes its entries so): those describe the entry
// itself, so a link is a special entry that neither exists as a file or
// folder nor opens. Recursive removal never follows a link.
//
// Received files are written under a hidden staging name beside the target
// and renamed onto the target when they commit, so a transfer that fails
// keeps the old file. Each write has a staging file of its own
// (".name.temp.<pid>-<n>"), so writers of one path at once never mix their
// bytes and the last commit puts its whole file in place; a transfer that may
// be resumed writes ".name.partial", which one writer at a time may hold.
//
// Failures are false or null results; diagnostics go to standard error. No
// lock: a file is used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/posix/FileDescriptor.h"
#include "qlx/core/BaseString.h"
#include "qlx/io/IOAbstract.h"

class AtomicFileWriter;
class BaseArray;
class BaseBuffer;
class BaseDate;
class BaseDictionary;

// The attribute keys (interned literals; not for use in static initializers).
extern BaseString kFileAttributeName;              // "fa_name"
extern BaseString kFileAttributeType;              // "fa_type"
extern BaseString kFileAttributeSize;              // "fa_size"
extern BaseString kFileAttributeChangeDate;        // "fa_cdate"
extern BaseString kFileAttributeModificationDate;  // "fa_mdate"
extern BaseString kFileAttributeAccessDate;        // "fa_adate"
extern BaseString kFileAttributeTransferred;       // "fa_to"
extern BaseString kFileAttributeResumable;         // "fa_res"
extern BaseString kFileAttributeContext;           // "fa_ctx"
extern BaseString kFileAttributePackageOffset;     // "fo_pk"
// The values of "fa_type".
extern BaseString kFileTypeRegular;    // "ft_reg"
extern BaseString kFileTypeDirectory;  // "ft_dir"
extern BaseString kFileTypeSpecial;    // "ft_spc"
// The keys of a slice of the resumable-transfer slice list.
extern BaseString kFileSliceOffset;    // "FSSO"
extern BaseString kFileSliceChecksum;  // "FSCS"
extern BaseString kFileSliceLength;    // "FSL"

// Construction modes.
enum BaseFileMode : int {
    BaseFileModeExisting = 0,            // nothing; valid when the path exists
    BaseFileModeCreate = 1,              // creates an empty file when missing
    BaseFileModeTruncate = 2,            // creates the file or truncates it
    BaseFileModeAny = 3,                 // nothing; always valid
    BaseFileModeRead = 4,                // opens the existing regular file read-only
    BaseFileModeReadWriteTruncate = 5,   // creates or truncates, opens read and write
    BaseFileModeReadWriteAppend = 6,     // creates when missing, opens read and write at the end
};

// Flags of `remove`.
constexpr int BaseFileRemoveRecursive = 1;
constexpr int BaseFileRemoveEmptyParents = 2;

class BaseFile : public IOAbstract {
public:
    // Bytes per slice of the slice list; files above it are worth resuming.
    static constexpr int64_t kSliceLength = 10485760;

    // The path has a leading "~" expanded and a single trailing "/" removed
    // ("/" and a drive prefix "C:/" keep theirs). The status is read, then
    // the mode acts (see BaseFileMode); modes 0, 4, 5 and 6 decide `isValid`,
    // every other mode leaves it true.
    BaseFile(const BaseString* path, int mode, bool followLinks = true);
    // Discards an open staged write (a ".partial" file stays for a later
    // attempt) and closes an open stream.
    ~BaseFile() override;

    BaseFile(const BaseFile&) = delete;
    BaseFile& operator=(const BaseFile&) = delete;

    bool isValid() const { return valid_; }
    bool isOpen() const { return stream() >= 0; }
    // True once a read failed (as opposed to reaching the end) since the
    // stream was opened or last positioned with `seek`.
    bool readFailed() const { return readFailed_; }

    // ---- stream operations ----------------------------------------------------
    // Up to count bytes; false without a stream, at the end or on an error.
    [[nodiscard]] bool read(void* destination, uint32_t& count) override;
    // All bytes; false without a stream or when they do not all go out.
    [[nodiscard]] bool write(const void* source, uint32_t count) override;
    // False without a stream (the stream keeps no bytes of its own).
    [[nodiscard]] bool flush() override;
    // A relative seek forward.
    [[nodiscard]] bool skip(uint32_t count) override;
    // Cuts the open file to `length` bytes (or extends it with zero bytes);
    // the position stays. False without a stream.
    [[nodiscard]] bool truncate(int64_t length);
    int64_t tell() override;
    [[nodiscard]] bool seek(int64_t position) override;
    // 0 unless a regular file; otherwise the size as last read, or read
    // again when a write made it stale.
    int64_t size() override;
    // `close` keeps the stream interface's default (true, nothing closed), so
    // a filter that closes its stream leaves the file to its owner; the file's
    // own end is `closeFile`.

    // ---- the entry --------------------------------------------------------------
    // True when already open; false when the path is not a regular file;
    // otherwise opens it read-only or read and write. A failure prints "Can't
    // open file" with the system's message and "Open files %i".
    [[nodiscard]] bool open(bool readOnly);
    // Commits an open staged write (its result), or closes the stream: false
    // when the system reports a failed close (written bytes may be lost).
    [[nodiscard]] bool closeFile();
    bool exists() const;
    bool isDirectory() const;
    bool isRegularFile() const;
    // A folder named "." or "..".
    bool isDotEntry() const;
    // The last path component starts with ".".
    bool isHidden() const;
    // The last component, or the whole path, in Unicode form C. On Linux the
    // name on disk may differ; `path` is for display and attributes.
    BaseString* name() const;
    BaseString* path() const;
    // From the status, whole seconds; new pool-owned dates.
    BaseDate* changeDate() const;
    BaseDate* modificationDate() const;
    BaseDate* accessDate() const;
    // The attribute dictionary, from the status read again: "fa_name",
    // "fa_type", "fa_size", the three dates, "fa_to" and "fa_res" for regular
    // files that have them, "fa_ctx" when a context is set. Pool-owned.
    BaseDictionary* attributes() const;
    // The attribute dictionary's text in the format of the word.
    BaseString* toString(uint32_t formatWord) const override;
    const char* className() const override;

    // Names of a folder's entries in the order the system lists them, in
    // form C; skip 1 leaves out every name starting with "."; empty for a
    // non-folder. Pool-owned.
    BaseArray* contentsOfDirectory(int skip);
    // The attribute dictionary of each listed entry. Pool-owned.
    BaseArray* contentsAttributes(int skip);

    // Reads up to count bytes into the file's read block and points `block`
    // at them (valid until the next call). 0, and a null block, without a
    // stream, at the end or after a read error.
    uint32_t readChunk(uint32_t count, const char*& block);
    // The whole content in a new pool-owned buffer; null when it cannot be
    // opened or read, or is too long for a buffer (4 GiB). Closes the stream
    // when it opened it.
    BaseBuffer* readAll();
    // Replaces the content of the existing regular file with the buffer's
    // bytes, through a staged write. False when the path is not an existing
    // regular file, a stream is open, or the write fails.
    [[nodiscard]] bool writeBufferAndClose(const BaseBuffer* buffer);
    // Copies a regular file's whole content to the destination through a
    // staged write: the destination ends exactly as long as the source, and a
    // failed copy leaves it as it was.
    [[nodiscard]] bool copyTo(const BaseString* destination);
    // Writes the source's bytes from the offset to this file's stream. True
    // without copying for a missing source; false when the source cannot be
    // opened or read, or a write fails.
    [[nodiscard]] bool copyContents(BaseFile* source, int64_t offset);
    // Writes `count` bytes of the open source, from the offset, at this open
    // file's position: copied by the kernel where the file systems allow it
    // (without passing through this process), else read and written. A
    // staged write's bytes start for the disk as they come. False when
    // either is not open, the source ends before `count` bytes, or a read or
    // write fails (some bytes may have been written). The source's position
    // is left anywhere.
    [[nodiscard]] bool copyRange(BaseFile* source, int64_t offset, int64_t count);
    // Removes the entry; flags BaseFileRemoveRecursive (a folder's content,
    // depth first; the first failure ends the removal) and
    // BaseFileRemoveEmptyParents (then the parents, upwards, while they are
    // empty). A symbolic link is removed itself, never what it points to.
    // True when the entry itself was removed.
    [[nodiscard]] bool remove(int flags);
    // A folder at the path (permissions 0777 less the umask).
    [[nodiscard]] bool createAsDirectory();
    // Access and modification times from "fa_adate" and "fa_mdate" (whole
    // seconds); false, nothing set, when either is missing or out of range.
    [[nodiscard]] bool setDates(const BaseDictionary* attributes);
    // Retained; reported as "fa_ctx".
    void setContext(BaseObject* context);
    BaseObject* context() const { return context_; }

    // ---- resumable transfers ------------------------------------------------------
    // One dictionary per slice of kSliceLength bytes: "FSSO" offset, "FSCS"
    // MD5 in lower-case hex, "FSL" length. Printed as "Slices:\n%s\n" on the
    // diagnostic output. Empty when the file cannot be opened. Pool-owned.
    BaseArray* sliceChecksums();
    // Sets the transferred count to the end of the unbroken run of slices,
    // from offset 0 on, whose digests match this file's bytes. Nothing for a
    // null list.
    void resumeOffsetFromSlices(const BaseArray* slices);
    // Bytes already transferred (the resume offset), reported as "fa_to".
    int64_t transferred() const { return transferred_; }
    bool isResumable() const { return resumable_; }
    // Marks the file resumable when it is longer than kSliceLength.
    void markResumableIfLarge();
    // Opens the staging file ".name.partial" (resumable: kept with its content
    // when it exists) or a new ".name.temp.<pid>-<n>" of its own (created
    // empty; staging files of this path that dead writers left are removed)
    // beside the target, for read and write. The target is not touched until
    // the commit. False when a stream is already open or the staging file
    // cannot be opened (another writer holds the ".partial" file, say).
    [[nodiscard]] bool beginStagedWrite(bool resumable);
    // Flushes the staging file to disk, closes it and renames it onto the
    // target. False when no staged write is open or the flush, the close or
    // the rename fails (a ".temp" file is then removed, a ".partial" one
    // kept); the target is then as it was.
    [[nodiscard]] bool commitStagedWrite();
    // Closes the staging file and removes it unless it is a ".partial" file.
    // False when no staged write was open.
    [[nodiscard]] bool discardStagedWrite();
    // For many staged writes committed together (StagedWriteBatch): starts
    // writing a complete staging file to disk without waiting, while the next
    // files are written; nothing when no staged write is open.
    void startStagedWriteback();
    // Writes the staging file's bytes to disk before the batch renames any
    // of its files. False when no staged write is open or the flush fails.
    [[nodiscard]] bool syncStagedData();
    // commitStagedWrite for a staging file already on disk (`syncStagedData`
    // since its last write): renamed onto the target without a flush; the
    // caller then flushes the target's folder (`syncFolder`).
    [[nodiscard]] bool commitSyncedStagedWrite();

    // ---- class operations ----------------------------------------------------------
    // A new pool-owned file, or null when it is not valid.
    static BaseFile* openFile(const BaseString* path, int mode);
    static bool existsAtPath(const BaseString* path);
    // Creates the folder (and with intermediates every missing parent). True
    // when a folder is at the path afterwards.
    [[nodiscard]] static bool createDirectoryAtPath(const BaseString* path, bool withIntermediates);
    [[nodiscard]] static bool removeItemAtPath(const BaseString* path, int flags);
    // Flushes the entries of the folder (renames into it) to disk.
    [[nodiscard]] static bool syncFolder(const BaseString* path);
    // A rename, both paths tilde-expanded.
    [[nodiscard]] static bool moveItem(const BaseString* from, const BaseString* to);
    // `copyTo`.
    [[nodiscard]] static bool copyItem(const BaseString* source, const BaseString* destination);
    // An existing destination is removed first (without recursion; false
    // when that fails), then `copyItem`.
    [[nodiscard]] static bool copyItemReplacing(const BaseString* source, const BaseString* destination);
    // `readAll` of the file at the path.
    static BaseBuffer* readFileAtPath(const BaseString* path);
    // folder/name.extension, then "name 1", "name 2", ... until the path does
    // not exist. A null extension adds none. Pool-owned.
    static BaseString* uniqueFilePath(const BaseString* folder, const BaseString* name, const BaseString* extension);
    // A leading "~" replaced by $HOME; any other path (or no HOME) unchanged.
    // Returns the path itself or a new pool-owned string.
    static BaseString* expandTilde(BaseString* path);
    // Unicode form C of the text: the text itself when it is ASCII or not
    // valid UTF-8, else a new pool-owned string.
    static BaseString* normalizePathNFC(BaseString* text);
    // $TMPDIR, else "/tmp", worked out once.
    static BaseString* temporaryDirectory();
    // A new empty file "BaseFileXXXXXX" in the temporary folder, mode 0, owned
    // by the caller; null when it cannot be created.
    static BaseFile* newTemporaryFile();
    // Bytes available to the user on the file system of the path; the total
    // and used bytes when asked. 0, after "Unable to find freespace" on the
    // diagnostic output, on failure.
    static int64_t diskSpace(const BaseString* path, int64_t* total, int64_t* used);
    // "%lld B" below 1000, else "%.1f %cB" with K, M, G, T, P or E.
    static BaseString* formatByteSize(long long bytes);
    // The path's folder followed by "/." + name + ".partial". Pool-owned.
    static BaseString* partialPath(const BaseString* path);
    // A pool-owned file on the partial path, or null when none exists.
    static BaseFile* existingPartialFile(const BaseString* path);

    // ---- received files ---------------------------------------------------------------
    // A name that stays in its folder: one plain path component, not empty,
    // not "." or "..", without "/" or NUL.
    static bool isPlainName(const BaseString* name);
    // Where a received file goes: folder, then the context's components (when
    // a context is given), then the name; null when the name is not a plain
    // name or a context component is not (so "fa_name" and "fa_ctx" from a
    // stream never leave the folder). Pool-owned.
    static BaseString* receivedFilePath(const BaseString* folder, const BaseString* context, const BaseString* name);

private:
    enum class EntryType { missing, regular, directory, special };
    struct Status {
        EntryType type = EntryType::missing;
        int64_t size = 0;
        int64_t accessTime = 0;
        int64_t modificationTime = 0;
        int64_t changeTime = 0;
    };

    // Reads the status of the entry at the path (without following a link
    // when the file does not follow links).
    void readStatus(const char* path) const;
    // The status of the open stream, else of the path.
    void refreshStatus() const;
    // The open stream's descriptor: the staging file's during a staged
    // write; -1 when none is open.
    int stream() const;
    [[nodiscard]] bool openStream(const BaseString* path, int flags);
    // False when the system reports a failed close.
    [[nodiscard]] bool closeStream();
    // Opens the staging file; `resumable` keeps an existing ".partial".
    [[nodiscard]] bool openStaging(bool resumable);
    // Commits the open staged write, with its own flushes of the file and
    // the folder or (flushed by the caller) without; false when none is open.
    [[nodiscard]] bool commitStaging(bool flush);
    // Drops the ended staged write and reads the target's status again.
    void endStagedWrite();
    // A new digest of the stream's next bytes, up to `limit`, in reads of
    // 4096; the bytes fed.
    int64_t digestNext(int64_t limit, BaseString*& hexDigest);
    // folder + "/" + name; pool-owned.
    static BaseString* childPath(const BaseString* folder, const BaseString* name);
    // The names in a folder as stored on disk; pool-owned.
    static BaseArray* entryNames(const BaseString* folder, bool skipHidden, bool followLinks);

    BaseString* path_ = nullptr;
    // The staged write while one is open; it owns the staging file.
    std::unique_ptr<AtomicFileWriter> staging_;
    FileDescriptor file_;
    // A cache of what the system says, so refreshed by const operations too.
    mutable Status status_;
    BaseBuffer* readBlock_ = nullptr;
    BaseObject* context_ = nullptr;
    bool resumable_ = false;
    bool valid_ = false;
    int64_t transferred_ = 0;
    bool followLinks_ = true;
    bool readFailed_ = false;

    friend class DirectoryStructureEnumerator;
};
