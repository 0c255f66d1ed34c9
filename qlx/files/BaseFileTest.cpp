/*
 * Exercises BaseFile on real files in a temporary folder: constructor modes, the stream,
 * whole-file copies, folders, attributes, staged writes, slices, and the path and name helpers. A
 * staged write goes from beginStagedWrite through write to closeFile, which commits it, or to
 * discardStagedWrite, and the tests watch the target, the staging files and the folder's entries
 * along that way. The slice tests hand the list from sliceChecksums to resumeOffsetFromSlices and
 * read the outcome through transferred. Where an independent reading exists, such as stat, md5sum,
 * split or df, the results are compared with it.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/posix/PosixTestSupport.h"
#include "platform/testing/CapturingDiagnostics.h"
#include "platform/testing/TemporaryFolder.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseRef.h"
#include "qlx/files/BaseFile.h"
#include "qlx/files/FilesTestSupport.h"
#include "qlx/io/BaseBuffer.h"

namespace {

constexpr const char* kDecomposedName = "Cafe\xCC\x81.txt";  // "e" + combining acute
// The same visible name with its last letter as the single code point U+00E9, the form C spelling.
// To a file system that compares bytes, the two are different names.
constexpr const char* kComposedName = "Caf\xC3\xA9.txt";

// The test framework builds a new fixture object for each test, so tests share neither the pool
// nor the folder and can reuse names such as "b.txt" freely.
class BaseFileTest : public ::testing::Test {
protected:
    std::string at(const std::string& name) const { return folder.path() + "/" + name; }

    // The returned reference owns the file. Used as a temporary, as in make(path, 2)->isValid(),
    // it is released at the end of the full expression, together with the stream it may hold.
    BaseRef<BaseFile> make(const std::string& path, int mode) { return adoptRef(new BaseFile(baseString(path), mode)); }

    // Collects the names into a set because a folder lists its entries in no fixed order. A name
    // listed twice would go unnoticed here.
    std::set<std::string> entryNames(BaseArray* names)
    {
        std::set<std::string> result;
        for (BaseObject* name : BaseArray::ConstIterator(names))
            result.insert(textOf(static_cast<BaseString*>(name)));
        return result;
    }

    // Members are destroyed in reverse order: the folder object goes first and the pool last,
    // after the references local to the test body have been released.
    BaseAutoreleasePool pool;
    TemporaryFolder folder;
};

// Sets an environment variable for one test and restores it afterwards.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value) : name_(name)
    {
        // The old value has to be copied before setenv runs, since changing the variable may
        // invalidate the pointer that getenv returned.
        if (const char* old = std::getenv(name)) {
            // Tells a variable that was unset from one that was set to an empty string; the
            // destructor restores the two differently.
            had_ = true;
            old_ = old;
        }
        ::setenv(name, value.c_str(), 1);
    }
    // Runs on every way out of the test's scope, including the early return of a failed ASSERT, so
    // a changed HOME does not reach the next test.
    ~ScopedEnvironment()
    {
        if (had_)
            ::setenv(name_, old_.c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive this object. The tests pass string
    // literals.
    const char* name_;
    bool had_ = false;
    std::string old_;
};

// ---- construction ----------------------------------------------------------------------

TEST_F(BaseFileTest, ModesCreateOpenAndDecideValidity)
{
    // Several rows below use this file one after another, so a mode that damaged its content would
    // make its own row or a later one fail.
    writeFile(at("old.txt"), "old content");
    ::mkdir(at("dir").c_str(), 0777);
    struct Case {
        const char* what;
        std::string path;
        int mode;
        bool valid;
        bool open;
        const char* contentAfter;  // null: the path must not exist afterwards
    };
    // Mode 0 wants an existing entry, 1 creates an empty file but keeps existing content, and 3
    // and 7 accept a missing path without creating it. Mode 4 refuses both a folder and a missing
    // path, and its row for a file is the only one here that ends with an open stream.
    const Case cases[] = {
        {"0 on a missing path", at("missing0"), 0, false, false, nullptr},
        {"0 on a file", at("old.txt"), 0, true, false, "old content"},
        {"0 on a folder", at("dir"), 0, true, false, nullptr},
        {"1 creates an empty file", at("new1"), 1, true, false, ""},
        {"1 keeps an existing file", at("old.txt"), 1, true, false, "old content"},
        {"3 on a missing path", at("missing3"), 3, true, false, nullptr},
        {"4 on a folder", at("dir"), 4, false, false, nullptr},
        {"4 on a missing path", at("missing4"), 4, false, false, nullptr},
        {"4 on a file", at("old.txt"), 4, true, true, "old content"},
        {"5 on a folder", at("dir"), 5, false, false, nullptr},
        {"7 does nothing", at("missing7"), 7, true, false, nullptr},
    };
    for (const Case& c : cases) {
        BaseRef<BaseFile> file = make(c.path, c.mode);
        EXPECT_EQ(file->isValid(), c.valid) << c.what;
        EXPECT_EQ(file->isOpen(), c.open) << c.what;
        // The folder rows carry null as well, but their folder stays. Absence is therefore checked
        // only for paths with "missing" in them.
        if (c.contentAfter) {
            EXPECT_EQ(readFile(c.path), c.contentAfter) << c.what;
        } else if (c.path.find("missing") != std::string::npos) {
            EXPECT_FALSE(pathExists(c.path)) << c.what;
        }
    }
}

TEST_F(BaseFileTest, TruncatingAndAppendingModes)
{
    writeFile(at("t.txt"), "0123456789");
    // Mode 2 empties the file during construction: nothing is written through the object, yet the
    // ten digits are gone.
    EXPECT_TRUE(make(at("t.txt"), 2)->isValid());
    EXPECT_EQ(readFile(at("t.txt")), "");

    writeFile(at("rw.txt"), "0123456789");
    {
        // Mode 5 truncates too, but leaves the stream open for writing. The block releases the
        // file before its content is read back.
        BaseRef<BaseFile> file = make(at("rw.txt"), 5);
        ASSERT_TRUE(file->isOpen());
        EXPECT_EQ(file->size(), 0);
        EXPECT_TRUE(file->write("ab", 2));
    }
    EXPECT_EQ(readFile(at("rw.txt")), "ab");

    writeFile(at("append.txt"), "head");
    {
        BaseRef<BaseFile> file = make(at("append.txt"), 6);
        ASSERT_TRUE(file->isOpen());
        // Mode 6 starts at the end of the existing content: "head" has 4 bytes, so the five
        // written next give "head+tail".
        EXPECT_EQ(file->tell(), 4);
        EXPECT_TRUE(file->write("+tail", 5));
    }
    EXPECT_EQ(readFile(at("append.txt")), "head+tail");

    BaseRef<BaseFile> created = make(at("created6.txt"), 6);
    EXPECT_TRUE(created->isOpen());
    EXPECT_TRUE(pathExists(at("created6.txt")));
}

TEST_F(BaseFileTest, PathLosesTrailingSlashAndExpandsLeadingTilde)
{
    // HOME points at the temporary folder, so a path starting with a tilde leads to entries the
    // test can create.
    ScopedEnvironment home("HOME", folder.path());
    ::mkdir(at("sub").c_str(), 0777);
    struct Case {
        std::string given;
        std::string path;
    };
    // One trailing slash is cut and not more: "a/b//" becomes "a/b/". The roots "/" and "C:/" keep
    // theirs, as "/" would otherwise become an empty path, and a tilde further inside is left
    // alone.
    const Case cases[] = {
        {"~/sub/", folder.path() + "/sub"},
        {"~", folder.path()},
        {"/", "/"},
        {"C:/", "C:/"},
        {"a/b//", "a/b/"},
        {"/x/~/y", "/x/~/y"},
        {"~/a~b", folder.path() + "/a~b"},
    };
    // Mode 3 accepts paths that do not exist, so the table can hold made-up ones and look at the
    // text alone.
    for (const Case& c : cases)
        EXPECT_EQ(textOf(make(c.given, 3)->path()), c.path) << c.given;
    // Mode 0 needs an existing entry, so this shows that the shortened and expanded path really
    // leads to the folder.
    EXPECT_TRUE(make("~/sub/", 0)->isDirectory());
}

TEST_F(BaseFileTest, ExpandTildeReplacesOnlyTheLeadingTilde)
{
    ScopedEnvironment home("HOME", "/home/pilot");
    struct Case {
        const char* given;
        const char* expanded;
    };
    // The first character alone decides. "~~" becomes "/home/pilot~": the second tilde is ordinary
    // text, and what follows the first one is not taken as a user's name.
    const Case cases[] = {
        {"~", "/home/pilot"},
        {"~/Documents/~draft", "/home/pilot/Documents/~draft"},
        {"~~", "/home/pilot~"},
        {"a~b", "a~b"},
        {"/tmp/~/x", "/tmp/~/x"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textOf(BaseFile::expandTilde(baseString(c.given))), c.expanded) << c.given;
    EXPECT_EQ(BaseFile::expandTilde(nullptr), nullptr);

    ::unsetenv("HOME");
    // Without HOME there is nothing to put in the tilde's place. The comparison is of pointers:
    // the same string object comes back, not an equal copy. The guard above still restores HOME at
    // the end.
    BaseString* unchanged = baseString("~/x");
    EXPECT_EQ(BaseFile::expandTilde(unchanged), unchanged);
}

// ---- stream ---------------------------------------------------------------------------------

TEST_F(BaseFileTest, StreamReadsWritesAndSeeks)
{
    BaseRef<BaseFile> file = make(at("s.bin"), 5);
    ASSERT_TRUE(file->isOpen());
    EXPECT_TRUE(file->write("hello world", 11));
    EXPECT_EQ(file->size(), 11);
    EXPECT_EQ(file->tell(), 11);
    EXPECT_TRUE(file->seek(0));
    // Moves on from 0 to 6, the first byte of "world"; skip counts from the current position,
    // where seek counts from the start.
    EXPECT_TRUE(file->skip(6));
    char bytes[16] = {};
    // The count goes in as the room in the buffer and comes out as the bytes delivered. Asking for
    // 16 and getting the last 5 is still a success.
    uint32_t count = sizeof bytes;
    EXPECT_TRUE(file->read(bytes, count));
    EXPECT_EQ(std::string(bytes, count), "world");
    count = sizeof bytes;
    // At the end nothing is delivered, so read returns false with a count of 0. That alone does
    // not mean an error; readFailed tells the end of the file from a failed read.
    EXPECT_FALSE(file->read(bytes, count));
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(file->readFailed());
    // A refused seek must leave the position alone: the "!" written below still lands at 11, right
    // after "hello world".
    EXPECT_FALSE(file->seek(-1));
    EXPECT_TRUE(file->flush());

    // Growing through the stream is seen by size, which reads the status again.
    EXPECT_TRUE(file->write("!", 1));
    EXPECT_EQ(file->size(), 12);
    EXPECT_TRUE(file->closeFile());
    EXPECT_EQ(readFile(at("s.bin")), "hello world!");
}

TEST_F(BaseFileTest, ClosedFileRefusesStreamOperations)
{
    // Mode 1 creates the file but leaves it closed, so the refusals below come from the absent
    // stream and not from an absent file.
    BaseRef<BaseFile> file = make(at("c.bin"), 1);
    char byte = 0;
    uint32_t count = 1;
    EXPECT_FALSE(file->read(&byte, count));
    EXPECT_FALSE(file->write("x", 1));
    EXPECT_FALSE(file->flush());
    EXPECT_FALSE(file->skip(1));
    EXPECT_FALSE(file->seek(0));
    // A closed file reports -1, which cannot be taken for the valid offset 0.
    EXPECT_EQ(file->tell(), -1);
    // Starts as a non-null pointer so that the test sees readChunk clear it even when it delivers
    // nothing.
    const char* block = "not null";
    EXPECT_EQ(file->readChunk(10, block), 0u);
    EXPECT_EQ(block, nullptr);
}

TEST_F(BaseFileTest, StreamInterfaceCloseLeavesTheFileOpen)
{
    BaseRef<BaseFile> file = make(at("open.txt"), 5);
    IOAbstract* stream = file.get();
    // Closing through the stream interface reports success but leaves the file open, and the write
    // after it still works. Code that was only handed a stream thus cannot end it for its owner;
    // closeFile does that.
    EXPECT_TRUE(stream->close());
    EXPECT_TRUE(file->isOpen());
    EXPECT_TRUE(stream->write("still", 5));
    EXPECT_TRUE(file->closeFile());
    EXPECT_FALSE(file->isOpen());
    EXPECT_EQ(readFile(at("open.txt")), "still");
}

TEST_F(BaseFileTest, ReadChunkReusesItsBlockUntilTheEnd)
{
    std::string content(20000, 'x');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>('a' + i % 26);
    writeFile(at("chunks.bin"), content);
    BaseRef<BaseFile> file = make(at("chunks.bin"), 4);
    std::string read;
    std::vector<uint32_t> sizes;
    const char* first = nullptr;
    const char* block;
    // The 20000 bytes arrive as 8192, 8192 and 3616. A short piece is not the end by itself; the
    // loop stops at the call that returns 0.
    while (uint32_t n = file->readChunk(8192, block)) {
        if (!first)
            first = block;
        EXPECT_EQ(block, first);
        sizes.push_back(n);
        // The next readChunk fills the same block again, so the bytes must be taken out before the
        // loop goes round.
        read.append(block, n);
    }
    // The call that returned 0 also set the pointer to null, so the caller is not left holding the
    // previous piece.
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(sizes, (std::vector<uint32_t> {8192, 8192, 3616}));
    EXPECT_EQ(read, content);
}

TEST_F(BaseFileTest, OpenReportsFailureOnTheDiagnosticOutput)
{
    // Mode 3 accepts the path although its folder is missing. The failure shows up when
    // beginStagedWrite has to create a file in that folder.
    BaseRef<BaseFile> file = make(at("no-such-folder/x.txt"), 3);
    CapturingDiagnostics diagnostics;
    EXPECT_FALSE(file->beginStagedWrite(false));
    const std::string errors = diagnostics.text(Diagnostics::Level::error, "qlx.files");
    EXPECT_NE(errors.find("Can't open file: No such file or directory\n"), std::string::npos) << diagnostics.text();
    EXPECT_NE(errors.find("Open files "), std::string::npos) << diagnostics.text();
    // A missing path or a folder is no failure to open: nothing is reported.
    ::mkdir(at("dir").c_str(), 0777);
    diagnostics.clear();
    EXPECT_FALSE(make(at("dir"), 3)->open(true));
    EXPECT_FALSE(make(at("missing"), 3)->open(true));
    EXPECT_EQ(diagnostics.text(), "");
}

// ---- whole files ---------------------------------------------------------------------------

TEST_F(BaseFileTest, ReadAllAndReadFileAtPath)
{
    // The length has to be given: the text holds a zero byte after "binary", where a plain C
    // string would end. 6 + 1 + 7 bytes make 14.
    std::string content("binary\0content", 14);
    writeFile(at("all.bin"), content);
    BaseBuffer* buffer = BaseFile::readFileAtPath(baseString(at("all.bin")));
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(std::string(buffer->bytes(), buffer->length()), content);

    writeFile(at("empty.bin"), "");
    buffer = BaseFile::readFileAtPath(baseString(at("empty.bin")));
    // An empty file gives a buffer of length 0. Null is kept for a file that cannot be read, such
    // as the folder and the missing path below, so callers can tell the two apart.
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->length(), 0u);

    ::mkdir(at("dir").c_str(), 0777);
    EXPECT_EQ(BaseFile::readFileAtPath(baseString(at("dir"))), nullptr);
    EXPECT_EQ(BaseFile::readFileAtPath(baseString(at("missing"))), nullptr);

    // A stream the caller opened stays open.
    BaseRef<BaseFile> open = make(at("all.bin"), 4);
    ASSERT_NE(open->readAll(), nullptr);
    EXPECT_TRUE(open->isOpen());
}

TEST_F(BaseFileTest, WriteBufferAndCloseReplacesTheWholeContent)
{
    writeFile(at("doc.txt"), "a much longer old content");
    BaseBuffer buffer("new", 3);
    // The object is made with mode 0 and has no open stream; writeBufferAndClose does the opening,
    // the replacing and the closing itself.
    EXPECT_TRUE(make(at("doc.txt"), 0)->writeBufferAndClose(&buffer));
    EXPECT_EQ(readFile(at("doc.txt")), "new");
    EXPECT_EQ(folder.entries(), (std::vector<std::string> {"doc.txt"}));

    // Mode 3 does make an object for a missing path, but writeBufferAndClose replaces existing
    // files only: it fails here and creates nothing.
    EXPECT_FALSE(make(at("missing.txt"), 3)->writeBufferAndClose(&buffer));
    EXPECT_FALSE(pathExists(at("missing.txt")));
}

TEST_F(BaseFileTest, CopyLeavesTheDestinationExactlyAsLongAsTheSource)
{
    writeFile(at("src.txt"), "short");
    // The destination starts out longer than the source, so a copy that overwrote it in place
    // without cutting it would leave the old tail behind.
    writeFile(at("dst.txt"), "a much longer destination");
    EXPECT_TRUE(BaseFile::copyItem(baseString(at("src.txt")), baseString(at("dst.txt"))));
    EXPECT_EQ(readFile(at("dst.txt")), "short");

    EXPECT_TRUE(BaseFile::copyItem(baseString(at("src.txt")), baseString(at("fresh.txt"))));
    EXPECT_EQ(readFile(at("fresh.txt")), "short");

    // Failures leave the destination as it was and no staging file behind.
    ::mkdir(at("dir").c_str(), 0777);
    writeFile(at("dir/inside"), "x");
    // Four ways to fail, in turn: a folder as source, a missing source, a destination in a missing
    // folder, and a folder as destination. The listing at the end also shows that neither
    // "copy-of-dir" nor "no-folder" was created.
    EXPECT_FALSE(BaseFile::copyItem(baseString(at("dir")), baseString(at("copy-of-dir"))));
    EXPECT_FALSE(BaseFile::copyItem(baseString(at("missing")), baseString(at("dst.txt"))));
    EXPECT_FALSE(BaseFile::copyItem(baseString(at("src.txt")), baseString(at("no-folder/dst.txt"))));
    EXPECT_FALSE(BaseFile::copyItem(baseString(at("src.txt")), baseString(at("dir"))));
    EXPECT_EQ(readFile(at("dst.txt")), "short");
    EXPECT_EQ(readFile(at("dir/inside")), "x");
    EXPECT_EQ(folder.entries(), (std::vector<std::string> {"dir", "dst.txt", "fresh.txt", "src.txt"}));
}

TEST_F(BaseFileTest, CopyItemReplacingRemovesTheDestinationFirst)
{
    writeFile(at("src.txt"), "source");
    ::mkdir(at("empty-dir").c_str(), 0777);
    // An empty folder can be removed and gives way to the file, where copyItem refuses a folder as
    // its destination.
    EXPECT_TRUE(BaseFile::copyItemReplacing(baseString(at("src.txt")), baseString(at("empty-dir"))));
    EXPECT_EQ(readFile(at("empty-dir")), "source");

    ::mkdir(at("full-dir").c_str(), 0777);
    writeFile(at("full-dir/keep"), "k");
    // The removal in front of the copy is not recursive. A folder with content stops it, and the
    // whole call fails with that content intact.
    EXPECT_FALSE(BaseFile::copyItemReplacing(baseString(at("src.txt")), baseString(at("full-dir"))));
    EXPECT_EQ(readFile(at("full-dir/keep")), "k");
}

TEST_F(BaseFileTest, CopyContentsAppendsTheSourceFromAnOffset)
{
    writeFile(at("source.bin"), "0123456789");
    BaseRef<BaseFile> source = make(at("source.bin"), 0);
    BaseRef<BaseFile> target = make(at("target.bin"), 6);
    // From offset 4 of the ten digits the rest is "456789". The source was closed before the call
    // and is closed again after it.
    EXPECT_TRUE(target->copyContents(source, 4));
    // A source that does not exist counts as nothing to copy and succeeds, while a negative offset
    // is an error. Neither adds a byte, as the final content shows.
    EXPECT_TRUE(target->copyContents(make(at("missing.bin"), 3).get(), 0));
    EXPECT_FALSE(target->copyContents(make(at("source.bin"), 0).get(), -1));
    EXPECT_FALSE(source->isOpen());
    EXPECT_TRUE(target->closeFile());
    EXPECT_EQ(readFile(at("target.bin")), "456789");
}

// Bytes that differ from one offset to the next, so a range copied from the
// wrong place shows.
std::string patternBytes(std::size_t count)
{
    std::string bytes(count, '\0');
    // The fixed start value yields the same bytes in every run, so a failure can be repeated.
    uint32_t state = 0x9E3779B9u;
    for (char& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        // The unsigned multiplication wraps at 2^32, which is well defined. The top byte is used
        // because the low bits of such a generator repeat quickly; its lowest byte would cycle
        // after 256 steps at the latest.
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

// More than one piece of the kernel's copy (8 MiB), ending off a page.
const std::string& largeSource()
{
    // Built at the first call and then kept, so the tests that need it share one string. It has
    // 8388608 + 5000 = 8393608 bytes, and 5000 is no multiple of a 4096-byte page.
    static const std::string bytes = patternBytes((std::size_t(8) << 20) + 5000);
    return bytes;
}

TEST_F(BaseFileTest, CopyRangeAppendsTheRangeToAStagedWrite)
{
    const std::string& bytes = largeSource();
    writeFile(at("package.bin"), bytes);
    // The second range starts one byte past a 4096-byte page and still has 8393608 - 4097 =
    // 8389511 bytes, more than 8388608, so it too takes more than one piece.
    const struct {
        int64_t offset;
        int64_t count;
    } cases[] = {
        {0, int64_t(bytes.size())},          // the whole file, in more than one piece
        {4097, int64_t(bytes.size()) - 4097},  // from an odd offset to the end
        {123, 1},                            // one byte
        {4000, 0},                           // nothing
    };
    for (const auto& range : cases) {
        SCOPED_TRACE(range.offset);
        BaseRef<BaseFile> source = make(at("package.bin"), BaseFileModeRead);
        ASSERT_TRUE(source->isOpen());
        // From the second round on, the "entry.bin" of the round before is still there and gets
        // replaced by the new staged write.
        BaseRef<BaseFile> target = make(at("entry.bin"), BaseFileModeAny);
        ASSERT_TRUE(target->beginStagedWrite(false));
        // These five bytes put the copied range at an odd position in the target. A copy that
        // wrote from offset 0 would overwrite them.
        ASSERT_TRUE(target->write("head:", 5));
        EXPECT_TRUE(target->copyRange(source.get(), range.offset, range.count));
        // Written at the position: a second range follows the first.
        EXPECT_TRUE(target->copyRange(source.get(), 0, 3));
        EXPECT_TRUE(target->closeFile());
        EXPECT_EQ(readFile(at("entry.bin")),
                  "head:" + bytes.substr(std::size_t(range.offset), std::size_t(range.count)) + bytes.substr(0, 3));
    }
    EXPECT_EQ(folder.entries(), (std::vector<std::string> {"entry.bin", "package.bin"}));
}

TEST_F(BaseFileTest, CopyRangeReadsAndWritesWhereTheKernelCannotCopy)
{
    // The kernel refuses to copy from one file system to another, for most
    // file systems.
    const std::filesystem::path other = TemporaryFolder::otherFileSystem();
    // An empty path stands for no second file system. The test is then reported as skipped, so the
    // untested way of copying does not look like a pass.
    if (other.empty())
        GTEST_SKIP() << "no second file system to copy from";
    const std::string& bytes = largeSource();
    TemporaryFolder elsewhere("pelindor-test", other);
    writeFile(elsewhere.file("package.bin"), bytes);
    // One range of more than 8 MiB and one of 3 bytes, so the way that reads and writes is taken
    // both for many rounds and for a single short one.
    const struct {
        int64_t offset;
        int64_t count;
    } cases[] = {{777, int64_t(bytes.size()) - 777}, {5, 3}};
    for (const auto& range : cases) {
        SCOPED_TRACE(range.offset);
        BaseRef<BaseFile> source = make(elsewhere.file("package.bin"), BaseFileModeRead);
        BaseRef<BaseFile> target = make(at("entry.bin"), BaseFileModeAny);
        ASSERT_TRUE(target->beginStagedWrite(false));
        EXPECT_TRUE(target->copyRange(source.get(), range.offset, range.count));
        EXPECT_TRUE(target->closeFile());
        EXPECT_EQ(readFile(at("entry.bin")), bytes.substr(std::size_t(range.offset), std::size_t(range.count)));
    }
    // Cut short there too: the staged target stays as it was.
    writeFile(at("entry.bin"), "old entry");
    BaseRef<BaseFile> source = make(elsewhere.file("package.bin"), BaseFileModeRead);
    BaseRef<BaseFile> target = make(at("entry.bin"), BaseFileModeAny);
    ASSERT_TRUE(target->beginStagedWrite(false));
    // Ten bytes remain from this offset and eleven are asked for. The copy comes up one byte
    // short, which is a failure and not a shorter success.
    EXPECT_FALSE(target->copyRange(source.get(), int64_t(bytes.size()) - 10, 11));
    EXPECT_TRUE(target->discardStagedWrite());
    EXPECT_EQ(readFile(at("entry.bin")), "old entry");
    EXPECT_TRUE(stagingFilesOf(at("entry.bin")).empty());
}

TEST_F(BaseFileTest, ACopyRangeThatFailsLeavesTheStagedTargetAsItWas)
{
    writeFile(at("package.bin"), patternBytes(1000));
    writeFile(at("entry.bin"), "old entry");
    // This source stays open and serves all the cases, so one failed copy must not spoil it for
    // the next. The target is made anew in each round.
    BaseRef<BaseFile> source = make(at("package.bin"), BaseFileModeRead);
    // Names the same readable file but has no stream: copyRange does not open its source, whereas
    // copyContents does.
    BaseRef<BaseFile> closed = make(at("package.bin"), BaseFileModeAny);
    const struct {
        const char* what;
        BaseFile* source;
        int64_t offset;
        int64_t count;
    } cases[] = {
        {"the source ends within the range", source.get(), 500, 1000},
        {"the range starts past the end", source.get(), 2000, 1},
        {"a negative offset", source.get(), -1, 10},
        {"a negative count", source.get(), 0, -1},
        {"a source not open", closed.get(), 0, 10},
        {"no source", nullptr, 0, 10},
    };
    for (const auto& failure : cases) {
        SCOPED_TRACE(failure.what);
        BaseRef<BaseFile> target = make(at("entry.bin"), BaseFileModeAny);
        ASSERT_TRUE(target->beginStagedWrite(false));
        EXPECT_FALSE(target->copyRange(failure.source, failure.offset, failure.count));
        // The discard succeeds, so a failed copyRange leaves the staged write standing. Ending it
        // is up to the caller; closing the file instead would commit whatever had been written.
        EXPECT_TRUE(target->discardStagedWrite());
        EXPECT_EQ(readFile(at("entry.bin")), "old entry");
        EXPECT_TRUE(stagingFilesOf(at("entry.bin")).empty());
    }
    // Nor is there anything to write into before a file is open.
    EXPECT_FALSE(make(at("entry.bin"), BaseFileModeAny)->copyRange(source.get(), 0, 10));
}

TEST_F(BaseFileTest, MoveItemRenamesWithTildes)
{
    ScopedEnvironment home("HOME", folder.path());
    writeFile(at("a.txt"), "moved");
    EXPECT_TRUE(BaseFile::moveItem(baseString("~/a.txt"), baseString("~/b.txt")));
    EXPECT_EQ(readFile(at("b.txt")), "moved");
    EXPECT_FALSE(pathExists(at("a.txt")));
    // The first move took "a.txt" away, so the second one has no source and must fail.
    EXPECT_FALSE(BaseFile::moveItem(baseString("~/a.txt"), baseString("~/c.txt")));
}

// ---- folders and removal -------------------------------------------------------------------

TEST_F(BaseFileTest, CreateDirectoryAtPath)
{
    ::mkdir(at("x").c_str(), 0777);
    // With true, missing parents are created as well: "x" exists, "y" and "z" are made. The
    // repeated calls below show that a folder already there counts as success.
    EXPECT_TRUE(BaseFile::createDirectoryAtPath(baseString(at("x/y/z")), true));
    EXPECT_TRUE(make(at("x/y/z"), 0)->isDirectory());
    EXPECT_TRUE(BaseFile::createDirectoryAtPath(baseString(at("x/y/z")), true));
    EXPECT_TRUE(BaseFile::createDirectoryAtPath(baseString(at("x/y")), false));

    // With false only the last level may be made. "p" is missing, so the call fails, and it leaves
    // no half-made path behind.
    EXPECT_FALSE(BaseFile::createDirectoryAtPath(baseString(at("p/q")), false));
    EXPECT_FALSE(pathExists(at("p")));

    // A file in the way is no folder.
    writeFile(at("file"), "f");
    EXPECT_FALSE(BaseFile::createDirectoryAtPath(baseString(at("file")), false));
    EXPECT_FALSE(BaseFile::createDirectoryAtPath(baseString(at("file/sub")), true));
    EXPECT_EQ(readFile(at("file")), "f");

    BaseRef<BaseFile> single = make(at("single"), 3);
    EXPECT_TRUE(single->createAsDirectory());
    EXPECT_TRUE(single->isDirectory());
    // Unlike createDirectoryAtPath, this call treats a folder that is already there as a failure.
    EXPECT_FALSE(single->createAsDirectory());
}

TEST_F(BaseFileTest, RemoveWithFlags)
{
    writeFile(at("keep"), "stops the upward removal");
    ASSERT_TRUE(BaseFile::createDirectoryAtPath(baseString(at("a/b/c")), true));
    // Flag 3 removes "c" and then the emptied folders above it, "b" and "a". It stops at the
    // temporary folder because "keep" is still in it; without that file the climb could go on and
    // take the test's own folder.
    EXPECT_TRUE(BaseFile::removeItemAtPath(baseString(at("a/b/c")), 3));
    EXPECT_FALSE(pathExists(at("a")));
    EXPECT_TRUE(pathExists(at("keep")));

    ASSERT_TRUE(BaseFile::createDirectoryAtPath(baseString(at("t/u")), true));
    writeFile(at("t/u/f.txt"), "f");
    writeFile(at("t/g.txt"), "g");
    // Flag 0 removes a single entry and refuses a folder with content, leaving all of it in place.
    // Flag 1, below, removes the whole tree.
    EXPECT_FALSE(BaseFile::removeItemAtPath(baseString(at("t")), 0));
    EXPECT_TRUE(pathExists(at("t/u/f.txt")));
    EXPECT_TRUE(BaseFile::removeItemAtPath(baseString(at("t")), 1));
    EXPECT_FALSE(pathExists(at("t")));

    // Removing something that does not exist is reported as a failure, even for a recursive
    // removal.
    EXPECT_FALSE(BaseFile::removeItemAtPath(baseString(at("missing")), 1));
    EXPECT_TRUE(BaseFile::removeItemAtPath(baseString(at("keep")), 0));
    EXPECT_EQ(folder.entries(), std::vector<std::string> {});
}

TEST_F(BaseFileTest, RecursiveRemovalNeverFollowsLinksOutOfTheTree)
{
    ::mkdir(at("outside").c_str(), 0777);
    writeFile(at("outside/precious.txt"), "precious");
    writeFile(at("outside-file.txt"), "also precious");
    ASSERT_TRUE(BaseFile::createDirectoryAtPath(baseString(at("tree/sub")), true));
    writeFile(at("tree/sub/own.txt"), "own");
    // Three kinds of link lie in the tree: to a folder, to a file and to nothing. The dangling one
    // matters because a check that follows links would call it missing, and an entry left behind
    // would keep the tree from being removed.
    ASSERT_EQ(::symlink(at("outside").c_str(), at("tree/sub/folder-link").c_str()), 0);
    ASSERT_EQ(::symlink(at("outside-file.txt").c_str(), at("tree/file-link").c_str()), 0);
    ASSERT_EQ(::symlink(at("nowhere").c_str(), at("tree/dangling").c_str()), 0);

    EXPECT_TRUE(BaseFile::removeItemAtPath(baseString(at("tree")), 1));
    EXPECT_FALSE(pathExists(at("tree")));
    EXPECT_EQ(readFile(at("outside/precious.txt")), "precious");
    EXPECT_EQ(readFile(at("outside-file.txt")), "also precious");

    // A link given as the path to remove goes itself, not its target's content.
    ASSERT_EQ(::symlink(at("outside").c_str(), at("link").c_str()), 0);
    // The flag asks for recursion, yet a link to a folder must be treated as an entry of its own.
    // Descending into it would delete "precious.txt".
    EXPECT_TRUE(BaseFile::removeItemAtPath(baseString(at("link")), 1));
    EXPECT_FALSE(pathExists(at("link")));
    EXPECT_EQ(readFile(at("outside/precious.txt")), "precious");
}

TEST_F(BaseFileTest, ContentsOfDirectory)
{
    writeFile(at("b.txt"), "b");
    writeFile(at(".hidden"), "h");
    // Stored under the decomposed name, while the lists below are expected to give the composed
    // one: names are brought to form C on their way out.
    writeFile(at(kDecomposedName), "nfd");
    ::mkdir(at("sub").c_str(), 0777);

    BaseRef<BaseFile> root = make(folder.path(), 0);
    EXPECT_EQ(entryNames(root->contentsOfDirectory(0)),
              (std::set<std::string> {".", "..", ".hidden", "b.txt", "sub", kComposedName}));
    // Flag 1 leaves out ".", ".." and the hidden entry, all of which flag 0 lists.
    EXPECT_EQ(entryNames(root->contentsOfDirectory(1)), (std::set<std::string> {"b.txt", "sub", kComposedName}));
    // A path that is no folder gives an empty array and not null, so callers can loop over the
    // result without a check.
    EXPECT_EQ(make(at("b.txt"), 0)->contentsOfDirectory(0)->count(), 0u);

    std::set<std::string> described;
    for (BaseObject* item : BaseArray::ConstIterator(root->contentsAttributes(1))) {
        auto* attributes = static_cast<BaseDictionary*>(item);
        described.insert(textOf(attributes->stringForKey(&kFileAttributeName, nullptr)) + ":" +
                         textOf(attributes->stringForKey(&kFileAttributeType, nullptr)));
    }
    EXPECT_EQ(described, (std::set<std::string> {"b.txt:ft_reg", "sub:ft_dir", std::string(kComposedName) + ":ft_reg"}));

    // Names on disk that are not in form C are still removed.
    ::mkdir(at("nfd").c_str(), 0777);
    // The names handed out in form C would not find this entry where names are compared byte by
    // byte, so the removal must work with the name as it is on disk.
    writeFile(at("nfd/") + kDecomposedName, "x");
    EXPECT_TRUE(BaseFile::removeItemAtPath(baseString(at("nfd")), 1));
}

TEST_F(BaseFileTest, EntryQueries)
{
    ::mkdir(at("sub").c_str(), 0777);
    writeFile(at(".dot"), "");
    struct Case {
        std::string path;
        bool exists, directory, regular, dotEntry, hidden;
    };
    // Being hidden is wider than being a dot entry: ".dot" is hidden but an ordinary file, while
    // "." and ".." are both. All answers for a missing path are false.
    const Case cases[] = {
        {at("sub"), true, true, false, false, false},
        {at("sub/."), true, true, false, true, true},
        {at("sub/.."), true, true, false, true, true},
        {at(".dot"), true, false, true, false, true},
        {at("missing"), false, false, false, false, false},
    };
    for (const Case& c : cases) {
        // Mode 3 gives the row for the missing path a usable object too.
        BaseRef<BaseFile> file = make(c.path, 3);
        EXPECT_EQ(file->exists(), c.exists) << c.path;
        EXPECT_EQ(file->isDirectory(), c.directory) << c.path;
        EXPECT_EQ(file->isRegularFile(), c.regular) << c.path;
        EXPECT_EQ(file->isDotEntry(), c.dotEntry) << c.path;
        EXPECT_EQ(file->isHidden(), c.hidden) << c.path;
    }
    EXPECT_TRUE(BaseFile::existsAtPath(baseString(at("sub"))));
    EXPECT_FALSE(BaseFile::existsAtPath(baseString(at("missing"))));
    // Opening with mode 0 gives an object for a folder as well. Null is the answer for a path the
    // mode does not accept, so no invalid object reaches the caller.
    EXPECT_NE(BaseFile::openFile(baseString(at("sub")), 0), nullptr);
    EXPECT_EQ(BaseFile::openFile(baseString(at("missing")), 0), nullptr);
}

// ---- attributes ------------------------------------------------------------------------------

TEST_F(BaseFileTest, AttributesDescribeTheEntry)
{
    writeFile(at(kDecomposedName), "12345");
    struct stat system;
    // Read before the attributes, with the name as stored on disk. It is the reference for the
    // three dates below.
    ASSERT_EQ(::stat(at(kDecomposedName).c_str(), &system), 0);

    BaseRef<BaseFile> file = make(at(kDecomposedName), 0);
    BaseDictionary* attributes = file->attributes();
    EXPECT_EQ(textOf(attributes->stringForKey(&kFileAttributeName, nullptr)), kComposedName);
    EXPECT_EQ(textOf(file->name()), kComposedName);
    EXPECT_EQ(textOf(attributes->stringForKey(&kFileAttributeType, nullptr)), "ft_reg");
    auto* size = dynamic_cast<BaseNumber*>(attributes->objectForKey(&kFileAttributeSize));
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->kind(), BaseNumber::kindInteger);
    EXPECT_EQ(size->longLongValue(), 5);
    struct DateCase {
        BaseString* key;
        time_t seconds;
    };
    // Comparing doubles for equality is sound here: whole seconds of this size lie far below 2^53
    // and are represented exactly.
    for (const DateCase& d : {DateCase {&kFileAttributeChangeDate, system.st_ctime},
                              DateCase {&kFileAttributeModificationDate, system.st_mtime},
                              DateCase {&kFileAttributeAccessDate, system.st_atime}}) {
        auto* date = dynamic_cast<BaseDate*>(attributes->objectForKey(d.key));
        ASSERT_NE(date, nullptr) << textOf(d.key);
        EXPECT_EQ(date->seconds(), static_cast<double>(d.seconds)) << textOf(d.key);
    }
    EXPECT_EQ(attributes->objectForKey(&kFileAttributeTransferred), nullptr);
    EXPECT_EQ(attributes->objectForKey(&kFileAttributeResumable), nullptr);
    EXPECT_EQ(attributes->objectForKey(&kFileAttributeContext), nullptr);
    // Name, type, size and three dates make six. Transfer state, resumability and context are left
    // out until they are set, rather than stored as zero or empty.
    EXPECT_EQ(attributes->count(), 6u);

    BaseString* context = baseString("flights/2024");
    file->setContext(context);
    EXPECT_EQ(file->context(), context);
    // Both comparisons are of pointers: the file and its attributes hand out the very string that
    // was set.
    EXPECT_EQ(file->attributes()->objectForKey(&kFileAttributeContext), context);
    std::string description = textOf(file->toString(BaseFormatJSON | BaseFormatCompact));
    EXPECT_NE(description.find("\"fa_ctx\":\"flights/2024\""), std::string::npos) << description;
    EXPECT_NE(description.find("\"fa_size\":5"), std::string::npos) << description;
}

TEST_F(BaseFileTest, AttributesOfFoldersAndSpecialEntries)
{
    ::mkdir(at("sub").c_str(), 0777);
    // Mode 0 leaves the entry unopened. That matters for a pipe, since opening one for reading
    // normally waits until somebody opens it for writing.
    ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
    ASSERT_EQ(::symlink(at("sub").c_str(), at("link").c_str()), 0);
    struct Case {
        std::string path;
        bool followLinks;
        const char* type;
    };
    // The same link appears twice: followed, it is described as the folder it leads to; not
    // followed, it is a special entry like the pipe.
    const Case cases[] = {
        {at("sub"), true, "ft_dir"},
        {at("pipe"), true, "ft_spc"},
        {at("link"), true, "ft_dir"},
        {at("link"), false, "ft_spc"},
    };
    for (const Case& c : cases) {
        BaseRef<BaseFile> file = adoptRef(new BaseFile(baseString(c.path), 0, c.followLinks));
        BaseDictionary* attributes = file->attributes();
        EXPECT_EQ(textOf(attributes->stringForKey(&kFileAttributeType, nullptr)), c.type) << c.path;
        // The default of -1 proves that the size is really stored, as 0. The status of a folder or
        // a link often carries a nonzero size of its own, which is not passed on.
        EXPECT_EQ(attributes->longLongForKey(&kFileAttributeSize, -1), 0) << c.path;
    }
    // An entry described without following its link neither exists nor opens.
    writeFile(at("target.txt"), "t");
    ASSERT_EQ(::symlink(at("target.txt").c_str(), at("file-link").c_str()), 0);
    // With the last argument false, mode 0 finds a link and no file, so the object is invalid. The
    // same path opens at the end, where make leaves that argument at its default.
    BaseRef<BaseFile> link = adoptRef(new BaseFile(baseString(at("file-link")), 0, false));
    EXPECT_FALSE(link->isValid());
    EXPECT_FALSE(link->open(true));
    EXPECT_TRUE(make(at("file-link"), 4)->isOpen());
}

TEST_F(BaseFileTest, SetDatesTakesWholeSecondsFromTheAttributes)
{
    writeFile(at("dated.txt"), "d");
    BaseRef<BaseFile> file = make(at("dated.txt"), 0);
    BaseRef<BaseDictionary> attributes = adoptRef(new BaseDictionary());
    attributes->setObjectForKey(new (0) BaseDate(1000000000.75), &kFileAttributeAccessDate);
    // The access date alone is not enough: both dates must be present before either is applied.
    EXPECT_FALSE(file->setDates(attributes));
    attributes->setObjectForKey(new (0) BaseDate(1200000000.0), &kFileAttributeModificationDate);
    EXPECT_TRUE(file->setDates(attributes));
    struct stat system;
    ASSERT_EQ(::stat(at("dated.txt").c_str(), &system), 0);
    // The date given was 1000000000.75. The fraction is dropped, not rounded up to the next
    // second.
    EXPECT_EQ(system.st_atime, 1000000000);
    EXPECT_EQ(system.st_mtime, 1200000000);
    EXPECT_EQ(file->modificationDate()->seconds(), 1200000000.0);

    // Dates from outside that do not fit a time change nothing.
    attributes->setObjectForKey(new (0) BaseDate(std::nan("")), &kFileAttributeModificationDate);
    EXPECT_FALSE(file->setDates(attributes));
    // A value of 1e300 is finite but far outside any time type, and converting it to an integer
    // would be undefined. It has to be refused by range, just as the NaN above has to be refused
    // though it compares with nothing.
    attributes->setObjectForKey(new (0) BaseDate(1e300), &kFileAttributeModificationDate);
    EXPECT_FALSE(file->setDates(attributes));
    attributes->setObjectForKey(baseString("not a date"), &kFileAttributeModificationDate);
    EXPECT_FALSE(file->setDates(attributes));
    // The access date in the dictionary was valid in each refused call, and without a dictionary
    // there is nothing to apply.
    EXPECT_FALSE(file->setDates(nullptr));
    ASSERT_EQ(::stat(at("dated.txt").c_str(), &system), 0);
    EXPECT_EQ(system.st_mtime, 1200000000);
}

// ---- staged writes ---------------------------------------------------------------------------

TEST_F(BaseFileTest, StagedWriteReplacesTheTargetOnlyWhenItCommits)
{
    writeFile(at("b.txt"), "old");
    BaseRef<BaseFile> file = make(at("b.txt"), 3);
    ASSERT_TRUE(file->beginStagedWrite(false));
    EXPECT_TRUE(file->write("new content", 11));
    const std::vector<std::string> staging = stagingFilesOf(at("b.txt"));
    ASSERT_EQ(staging.size(), 1u);
    // Read while the write is still running: the new bytes are already in the staging file, and
    // the target has not changed.
    EXPECT_EQ(readFile(staging[0]), "new content");
    EXPECT_EQ(readFile(at("b.txt")), "old");
    // A file carries one staged write at a time. The refused second start must not disturb the
    // first, which is committed next.
    EXPECT_FALSE(file->beginStagedWrite(false));
    EXPECT_TRUE(file->closeFile());
    EXPECT_EQ(readFile(at("b.txt")), "new content");
    EXPECT_EQ(folder.entries(), (std::vector<std::string> {"b.txt"}));
    // closeFile has already committed and ended the staged write, so there is nothing left to
    // commit.
    EXPECT_FALSE(file->commitStagedWrite());
}

TEST_F(BaseFileTest, StagedWriteDestroyedWithoutCloseKeepsTheOldFile)
{
    writeFile(at("b.txt"), "old");
    {
        // Leaving the block releases the file without closeFile, which counts as giving up: the
        // target stays and the staging file is removed. Data is kept only by an explicit close or
        // commit.
        BaseRef<BaseFile> file = make(at("b.txt"), 3);
        ASSERT_TRUE(file->beginStagedWrite(false));
        EXPECT_TRUE(file->write("half", 4));
    }
    EXPECT_EQ(readFile(at("b.txt")), "old");
    EXPECT_EQ(folder.entries(), (std::vector<std::string> {"b.txt"}));
}

TEST_F(BaseFileTest, StagedWritesOfOnePathAtOnceNeverMix)
{
    // Two writers of one path, interleaved: A's body is longer than B's, so
    // bytes of one left in the other's file would show.
    const std::string bodyA(3000, 'a');
    const std::string bodyB(1000, 'b');
    // Three ways to end a write: commit through closeFile, an explicit discard, and release, which
    // drops the last reference without closing.
    enum Ending { commit, discard, release };
    struct Step {
        char writer;
        Ending ending;
    };
    // The last writer to commit decides the content. A discard or a release must not touch the
    // target, whether it comes before or after the other writer's commit.
    const struct {
        const char* what;
        std::vector<Step> endings;
        std::string expected;
    } cases[] = {
        {"B commits, A is discarded", {{'B', commit}, {'A', discard}}, bodyB},
        {"A is discarded, B commits", {{'A', discard}, {'B', commit}}, bodyB},
        {"A commits, then B", {{'A', commit}, {'B', commit}}, bodyB},
        {"B commits, then A", {{'B', commit}, {'A', commit}}, bodyA},
        {"A commits, B is released unclosed", {{'A', commit}, {'B', release}}, bodyA},
        {"both are discarded", {{'A', discard}, {'B', discard}}, "old"},
    };
    for (const auto& c : cases) {
        writeFile(at("b.txt"), "old");
        BaseRef<BaseFile> a = make(at("b.txt"), 3);
        BaseRef<BaseFile> b = make(at("b.txt"), 3);
        ASSERT_TRUE(a->beginStagedWrite(false)) << c.what;
        ASSERT_TRUE(b->beginStagedWrite(false)) << c.what;
        // The writers take turns: A writes 1500 bytes, then B 500, then both again from the second
        // half of their bodies. Both staging files are thus open and growing at the same time.
        for (std::size_t half : {0u, 1u}) {
            ASSERT_TRUE(a->write(bodyA.data() + half * 1500, 1500)) << c.what;
            ASSERT_TRUE(b->write(bodyB.data() + half * 500, 500)) << c.what;
        }
        for (const Step& step : c.endings) {
            // A reference to the variable and not a copy of it: assigning null below has to drop
            // the last reference, or the file would not be destroyed at that point.
            BaseRef<BaseFile>& writer = step.writer == 'A' ? a : b;
            if (step.ending == commit)
                EXPECT_TRUE(writer->closeFile()) << c.what;
            else if (step.ending == discard)
                EXPECT_TRUE(writer->discardStagedWrite()) << c.what;
            else
                writer = nullptr;
        }
        // Compared inside EXPECT_TRUE, so a failure prints the name of the case and not thousands
        // of repeated letters.
        EXPECT_TRUE(readFile(at("b.txt")) == c.expected) << c.what;
        EXPECT_EQ(folder.entries(), (std::vector<std::string> {"b.txt"})) << c.what;
    }
}

TEST_F(BaseFileTest, StagedWriteRemovesWhatCrashedWritersLeft)
{
    writeFile(at("b.txt"), "old");
    BaseRef<BaseFile> live = make(at("b.txt"), 3);
    // This writer stays alive through the next one's clean-up. The lock it holds is what tells its
    // staging file from the abandoned ones.
    ASSERT_TRUE(live->beginStagedWrite(false));
    // Left by writers that died: nobody holds them locked.
    writeFile(at(".b.txt.temp.4242-7"), "half of a dead upload");
    writeFile(at(".b.txt.temp"), "from when all writers shared one name");
    // Not staging files of b.txt's fresh writes.
    writeFile(at(".b.txt.partial"), "resumable");
    // Begins like a staging file, but "notes" is not of the form "4242-7". Going by the prefix
    // alone, the clean-up would delete a file that is not its own.
    writeFile(at(".b.txt.temp.notes"), "the user's");
    writeFile(at(".c.txt.temp.4242-8"), "another file's");

    // The next writer's clean-up removes the dead writers' files and keeps
    // the live one's.
    BaseRef<BaseFile> next = make(at("b.txt"), 3);
    // The clean-up happens here, as part of starting a staged write on the same path.
    ASSERT_TRUE(next->beginStagedWrite(false));
    EXPECT_EQ(stagingFilesOf(at("b.txt")).size(), 3u);  // both writers' and ".b.txt.temp.notes"
    EXPECT_FALSE(pathExists(at(".b.txt.temp.4242-7")));
    EXPECT_FALSE(pathExists(at(".b.txt.temp")));
    EXPECT_TRUE(live->write("live", 4));
    // Committing works although another writer has cleaned up in the meantime, and the discard
    // that follows does not undo it.
    EXPECT_TRUE(live->closeFile());
    EXPECT_TRUE(next->discardStagedWrite());
    EXPECT_EQ(readFile(at("b.txt")), "live");
    EXPECT_EQ(folder.entries(),
              (std::vector<std::string> {".b.txt.partial", ".b.txt.temp.notes", ".c.txt.temp.4242-8", "b.txt"}));
}

TEST_F(BaseFileTest, ResumableStagedWriteKeepsItsPartialFile)
{
    {
        // Released without a close, as in the test of the plain staged write, but started as
        // resumable: this time the staging file must survive.
        BaseRef<BaseFile> file = make(at("big.bin"), 3);
        ASSERT_TRUE(file->beginStagedWrite(true));
        EXPECT_TRUE(file->isResumable());
        EXPECT_TRUE(file->write("first part", 10));
    }
    EXPECT_EQ(readFile(at(".big.bin.partial")), "first part");
    EXPECT_EQ(textOf(BaseFile::partialPath(baseString(at("big.bin")))), at(".big.bin.partial"));
    // Gives a file for the partial content, whose size tells where to go on, or null when there is
    // none, as for "other.bin".
    BaseFile* partial = BaseFile::existingPartialFile(baseString(at("big.bin")));
    ASSERT_NE(partial, nullptr);
    EXPECT_EQ(partial->size(), 10);
    EXPECT_EQ(BaseFile::existingPartialFile(baseString(at("other.bin"))), nullptr);

    // A later attempt continues from the bytes already there; while it
    // runs, no other writer may take the same file.
    BaseRef<BaseFile> again = make(at("big.bin"), 3);
    ASSERT_TRUE(again->beginStagedWrite(true));
    BaseRef<BaseFile> rival = make(at("big.bin"), 3);
    // All resumable writes of one path share one partial file, so a second writer is turned away.
    // Plain staged writes each have a file of their own and can run side by side.
    EXPECT_FALSE(rival->beginStagedWrite(true));
    // After the refusal there is no stream, so the write fails as well and does not fall through
    // to the target.
    EXPECT_FALSE(rival->write("rival", 5));
    // Goes past the ten bytes that were kept. The eight written next make eighteen in all, and
    // closing turns the partial file into "big.bin".
    EXPECT_TRUE(again->seek(10));
    EXPECT_TRUE(again->write(", second", 8));
    EXPECT_TRUE(again->closeFile());
    EXPECT_EQ(readFile(at("big.bin")), "first part, second");
    EXPECT_FALSE(pathExists(at(".big.bin.partial")));
}

TEST_F(BaseFileTest, TruncateCutsAStagedPartialFile)
{
    writeFile(at(".big.bin.partial"), "0123456789");
    BaseRef<BaseFile> file = make(at("big.bin"), 3);
    EXPECT_FALSE(file->truncate(4));  // no stream yet
    ASSERT_TRUE(file->beginStagedWrite(true));
    // The ten bytes are those of the partial file. "big.bin" does not exist yet, so size describes
    // the stream being written and not the path.
    EXPECT_EQ(file->size(), 10);
    EXPECT_FALSE(file->truncate(-1));
    ASSERT_TRUE(file->truncate(4));
    EXPECT_EQ(file->size(), 4);
    // Sets the position after the cut explicitly. Writing from somewhere beyond 4 would leave a
    // gap of zero bytes between "0123" and "xy".
    ASSERT_TRUE(file->seek(4));
    EXPECT_TRUE(file->write("xy", 2));
    EXPECT_TRUE(file->closeFile());
    EXPECT_EQ(readFile(at("big.bin")), "0123xy");
}

TEST_F(BaseFileTest, FailedCommitKeepsTheTarget)
{
    // The target is a folder with content, which a file cannot replace. Writing goes well and the
    // failure comes only at the commit.
    ASSERT_TRUE(BaseFile::createDirectoryAtPath(baseString(at("target")), false));
    writeFile(at("target/inside"), "i");
    BaseRef<BaseFile> file = make(at("target"), 3);
    ASSERT_TRUE(file->beginStagedWrite(false));
    EXPECT_TRUE(file->write("x", 1));
    // The result of closeFile has to be checked: every write may have succeeded and the
    // replacement still fail. The staging file is gone afterwards, as the listing shows.
    EXPECT_FALSE(file->closeFile());
    EXPECT_EQ(readFile(at("target/inside")), "i");
    EXPECT_EQ(folder.entries(), (std::vector<std::string> {"target"}));

    BaseRef<BaseFile> resumable = make(at("target"), 3);
    ASSERT_TRUE(resumable->beginStagedWrite(true));
    // A resumable write behaves differently here: its partial file outlives the failed commit, so
    // the bytes already received are not lost.
    EXPECT_FALSE(resumable->commitStagedWrite());
    EXPECT_TRUE(pathExists(at(".target.partial")));
}

TEST_F(BaseFileTest, WritesThatFailHalfWayKeepTheOldFile)
{
    writeFile(at("doc.txt"), "old");
    writeFile(at("src.txt"), "a source longer than the limit");
    BaseBuffer buffer("a new content longer than the limit", 35);
    {
        // Both contents, 35 and 30 bytes, are longer than the limit, so each write breaks off in
        // the middle. The limit ends with the block, before the checks.
        ScopedFileSizeLimit limit(8);  // a full disk after eight bytes
        EXPECT_FALSE(make(at("doc.txt"), 0)->writeBufferAndClose(&buffer));
        EXPECT_FALSE(BaseFile::copyItem(baseString(at("src.txt")), baseString(at("doc.txt"))));
    }
    EXPECT_EQ(readFile(at("doc.txt")), "old");
    EXPECT_EQ(folder.entries(), (std::vector<std::string> {"doc.txt", "src.txt"}));
}

TEST_F(BaseFileTest, ReplacedFilesKeepTheirPermissions)
{
    writeFile(at("doc.txt"), "old");
    // A new file would commonly come out as 0644, so finding 0604 afterwards means the permissions
    // were taken over from the replaced file.
    ASSERT_EQ(::chmod(at("doc.txt").c_str(), 0604), 0);
    BaseBuffer buffer("new", 3);
    ASSERT_TRUE(make(at("doc.txt"), 0)->writeBufferAndClose(&buffer));
    struct stat status;
    ASSERT_EQ(::stat(at("doc.txt").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0604u);
}

TEST_F(BaseFileTest, RemovingAFileDiscardsItsStagedWrite)
{
    writeFile(at("r.txt"), "old");
    BaseRef<BaseFile> file = make(at("r.txt"), 3);
    ASSERT_TRUE(file->beginStagedWrite(false));
    // Takes away the target and the unfinished staging file together. The discard that follows
    // finds no staged write left and returns false.
    EXPECT_TRUE(file->remove(0));
    EXPECT_FALSE(file->discardStagedWrite());
    EXPECT_EQ(folder.entries(), std::vector<std::string> {});
}

// ---- slices ------------------------------------------------------------------------------------

class BaseFileSliceTest : public BaseFileTest {
protected:
    // A 25 MiB file of varied bytes.
    void SetUp() override
    {
        std::string content(25 * 1024 * 1024, '\0');
        uint32_t state = 12345;
        for (char& byte : content) {
            state = state * 1103515245 + 12345;
            // Bits 16 to 23 repeat after 2^24 steps, which is 16 MiB, while slices start 10 MiB
            // apart. They begin at different points of that cycle, so a slice read from the wrong
            // offset shows.
            byte = static_cast<char>(state >> 16);
        }
        writeFile(at("big.bin"), content);
    }
};

TEST_F(BaseFileSliceTest, SlicesMatchSplitAndMd5sum)
{
    CapturingDiagnostics diagnostics;
    BaseArray* slices = make(at("big.bin"), 0)->sliceChecksums();
    const auto records = diagnostics.records();
    // The listing is a single record, however many slices there are.
    ASSERT_EQ(records.size(), 1u) << diagnostics.text();
    EXPECT_EQ(records[0].level, Diagnostics::Level::debug);
    EXPECT_EQ(records[0].area, "qlx.files");
    // Finding the text at position 0 means that the message begins with it.
    EXPECT_EQ(records[0].message.rfind("Slices:\n", 0), 0u) << records[0].message;

    // split cuts the file at the same 10 MiB borders and numbers the parts, so the shell's sorted
    // "part.*" gives their digests in slice order.
    std::string oracle = commandOutput("cd '" + folder.path() + "' && split -b 10485760 -d big.bin part. && md5sum part.*");
    std::vector<std::string> sums;
    std::istringstream lines(oracle);
    for (std::string line; std::getline(lines, line);)
        sums.push_back(line.substr(0, 32));
    ASSERT_EQ(sums.size(), 3u) << "split or md5sum missing: " << oracle;

    ASSERT_EQ(slices->count(), 3u);
    // 25 MiB are cut into 10, 10 and 5: the last slice has just the bytes that remain and is not
    // filled up.
    const long long lengths[] = {10485760, 10485760, 5242880};
    for (uint32_t i = 0; i < 3; ++i) {
        auto* slice = static_cast<BaseDictionary*>(slices->objectAtIndex(i));
        EXPECT_EQ(slice->longLongForKey(&kFileSliceOffset, -1), 10485760LL * i);
        EXPECT_EQ(slice->longLongForKey(&kFileSliceLength, -1), lengths[i]);
        EXPECT_EQ(textOf(slice->stringForKey(&kFileSliceChecksum, nullptr)), sums[i]);
    }
}

TEST_F(BaseFileSliceTest, ResumeOffsetEndsAtTheLastMatchingSliceOfTheRun)
{
    BaseRef<BaseArray> slices;
    {
        CapturingDiagnostics quiet;  // the slice listing
        // The list is used to the end of the test, so a reference of its own is taken on the array
        // that the call returned.
        slices = retainRef(make(at("big.bin"), 0)->sliceChecksums());
    }

    BaseRef<BaseFile> file = make(at("big.bin"), 0);
    file->resumeOffsetFromSlices(slices);
    // All three slices match, so the offset is the end of the last one, 26214400, which is the
    // whole file.
    EXPECT_EQ(file->transferred(), 25 * 1024 * 1024);

    // The second digest differs: only the first slice counts.
    BaseRef<BaseArray> broken = adoptRef(slices->copy(0));
    static_cast<BaseDictionary*>(broken->objectAtIndex(1))
        ->setObjectForKey(baseString("00000000000000000000000000000000"), &kFileSliceChecksum);
    file->resumeOffsetFromSlices(broken);
    // The third slice still matches, but it does not count: the bytes before a resume offset must
    // all be good, and the run breaks at the second slice.
    EXPECT_EQ(file->transferred(), 10485760);
    EXPECT_EQ(file->attributes()->longLongForKey(&kFileAttributeTransferred, -1), 10485760);

    // A list that does not start at 0, or malformed entries, move nothing.
    BaseRef<BaseArray> shifted = adoptRef(slices->copy(0));
    shifted->removeObjectAtIndex(0);
    file->resumeOffsetFromSlices(shifted);
    // The first entry left starts at 10485760, so the bytes before it are not covered. The offset
    // goes back to 0 instead of keeping the earlier 10485760.
    EXPECT_EQ(file->transferred(), 0);
    BaseRef<BaseArray> junk = adoptRef(new BaseArray());
    junk->addObject(baseString("not a slice"));
    file->resumeOffsetFromSlices(junk);
    EXPECT_EQ(file->transferred(), 0);
    // An offset of 0 is not listed at all; the attribute appears only when there is something to
    // resume from.
    EXPECT_EQ(file->attributes()->objectForKey(&kFileAttributeTransferred), nullptr);

    // A local copy cut inside the second slice resumes after the first.
    ASSERT_EQ(::truncate(at("big.bin").c_str(), 15 * 1024 * 1024), 0);
    BaseRef<BaseFile> shorter = make(at("big.bin"), 0);
    shorter->resumeOffsetFromSlices(slices);
    // The local copy has 15728640 bytes and the second slice would end at 20971520, so only the
    // first can match in full.
    EXPECT_EQ(shorter->transferred(), 10485760);
    // Null means that there is no list to compare with and leaves the offset as it was. A list
    // without usable entries, by contrast, resets it to 0.
    shorter->resumeOffsetFromSlices(nullptr);
    EXPECT_EQ(shorter->transferred(), 10485760);

    file->markResumableIfLarge();
    EXPECT_TRUE(file->isResumable());
    EXPECT_NE(file->attributes()->objectForKey(&kFileAttributeResumable), nullptr);
}

TEST_F(BaseFileTest, SlicesOfSmallAndUnreadableFiles)
{
    writeFile(at("small.txt"), "abc");
    CapturingDiagnostics quiet;  // the slice listings
    BaseArray* slices = make(at("small.txt"), 0)->sliceChecksums();
    BaseArray* none = make(at("missing"), 3)->sliceChecksums();
    writeFile(at("empty"), "");
    BaseArray* empty = make(at("empty"), 0)->sliceChecksums();
    ASSERT_EQ(slices->count(), 1u);
    auto* slice = static_cast<BaseDictionary*>(slices->objectAtIndex(0));
    // A file shorter than one slice gives a single slice of its own length, whose digest is that
    // of the whole file.
    EXPECT_EQ(textOf(slice->stringForKey(&kFileSliceChecksum, nullptr)), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(slice->longLongForKey(&kFileSliceLength, -1), 3);
    // Missing and empty files both give an empty array: there is no slice of length 0 and no null
    // to check for.
    EXPECT_EQ(none->count(), 0u);
    EXPECT_EQ(empty->count(), 0u);

    BaseRef<BaseFile> small = make(at("small.txt"), 0);
    small->markResumableIfLarge();
    EXPECT_FALSE(small->isResumable());
}

// ---- names, paths and utilities ----------------------------------------------------------

TEST_F(BaseFileTest, ReceivedNamesStayInTheirFolder)
{
    struct Case {
        std::string name;
        bool plainName;  // as "fa_name"
        bool context;    // after "ctx/" as "fa_ctx"
    };
    // A plain name is one path component, while a context may have several. Empty, "." and ".."
    // components and zero bytes are refused in both, since a received name could otherwise lead
    // out of the folder. "/etc/passwd" fails after "ctx/" too, because the doubled slash leaves an
    // empty component.
    const Case cases[] = {
        {"report.pdf", true, true},
        {".hidden", true, true},
        {"..hidden", true, true},
        {"a b", true, true},
        {"a/b", false, true},
        {"../x", false, false},
        {"/etc/passwd", false, false},
        {"a/../../b", false, false},
        {"", false, false},
        {".", false, false},
        {"..", false, false},
        {"a/", false, false},
        {std::string("a\0b", 3), false, false},
        {std::string("\0", 1), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BaseFile::isPlainName(baseString(c.name)), c.plainName) << c.name;
        // A null context puts the file straight into the folder, so the outcome depends on the
        // name alone.
        BaseString* received = BaseFile::receivedFilePath(baseString("/in"), nullptr, baseString(c.name));
        if (c.plainName) {
            EXPECT_EQ(textOf(received), "/in/" + c.name);
        } else {
            EXPECT_EQ(received, nullptr) << c.name;
        }
        BaseString* inContext =
            BaseFile::receivedFilePath(baseString("/in"), baseString("ctx/" + c.name), baseString("f.txt"));
        if (c.context) {
            EXPECT_EQ(textOf(inContext), "/in/ctx/" + c.name + "/f.txt");
        } else {
            EXPECT_EQ(inContext, nullptr) << c.name;
        }
    }
    EXPECT_FALSE(BaseFile::isPlainName(nullptr));
    EXPECT_EQ(BaseFile::receivedFilePath(baseString("/in"), nullptr, nullptr), nullptr);
    EXPECT_EQ(BaseFile::receivedFilePath(baseString("/in"), baseString("/abs"), baseString("f")), nullptr);
    // An empty context is not the same as none: null means that no context was given, while an
    // empty string is a malformed one and is refused.
    EXPECT_EQ(BaseFile::receivedFilePath(baseString("/in"), baseString(""), baseString("f")), nullptr);
}

TEST_F(BaseFileTest, UniqueFilePathCountsUp)
{
    BaseString* dir = baseString(folder.path());
    EXPECT_EQ(textOf(BaseFile::uniqueFilePath(dir, baseString("Report"), baseString("pdf"))), at("Report.pdf"));
    writeFile(at("Report.pdf"), "");
    // The number goes between name and extension and starts at 1. The call only proposes a free
    // path; the test creates the file itself before asking again.
    EXPECT_EQ(textOf(BaseFile::uniqueFilePath(dir, baseString("Report"), baseString("pdf"))), at("Report 1.pdf"));
    writeFile(at("Report 1.pdf"), "");
    EXPECT_EQ(textOf(BaseFile::uniqueFilePath(dir, baseString("Report"), baseString("pdf"))), at("Report 2.pdf"));
    ::mkdir(at("Notes").c_str(), 0777);
    // Without an extension there is no dot either, and an existing folder takes a name just as a
    // file does.
    EXPECT_EQ(textOf(BaseFile::uniqueFilePath(dir, baseString("Notes"), nullptr)), at("Notes 1"));
}

TEST_F(BaseFileTest, FormatByteSize)
{
    struct Case {
        long long bytes;
        const char* text;
    };
    // Units step by 1000, and the step comes at 999.5 of a unit, not at 1000. 999499 is 999.499 KB
    // and prints as "999.5 KB"; 999500 already moves on to 0.9995 MB, which rounds to "1.0 MB".
    // The last row is the largest 64-bit value.
    const Case cases[] = {
        {0, "0 B"},
        {-5, "-5 B"},
        {999, "999 B"},
        {1000, "1.0 KB"},
        {999499, "999.5 KB"},
        {999500, "1.0 MB"},
        {1500000000, "1.5 GB"},
        {999499000000000000LL, "999.5 PB"},
        {9223372036854775807LL, "9.2 EB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(textOf(BaseFile::formatByteSize(c.bytes)), c.text) << c.bytes;
}

TEST_F(BaseFileTest, NormalizePathNFC)
{
    BaseString* decomposed = baseString("e\xCC\x81");
    EXPECT_EQ(textOf(BaseFile::normalizePathNFC(decomposed)), "\xC3\xA9");
    EXPECT_EQ(textOf(BaseFile::normalizePathNFC(baseString(std::string("/Docs/") + kDecomposedName))),
              std::string("/Docs/") + kComposedName);
    // ASCII and text that is not UTF-8 come back as they are.
    BaseString* ascii = baseString("/plain/path");
    // Pointers are compared: text that needs no change, or cannot be decoded, comes back as the
    // same object. The byte 0xFF never occurs in UTF-8.
    EXPECT_EQ(BaseFile::normalizePathNFC(ascii), ascii);
    BaseString* malformed = baseString("bad\xFF");
    EXPECT_EQ(BaseFile::normalizePathNFC(malformed), malformed);
    EXPECT_EQ(BaseFile::normalizePathNFC(nullptr), nullptr);
}

TEST_F(BaseFileTest, NewTemporaryFileIsEmptyAndInTheTemporaryFolder)
{
    BaseRef<BaseFile> file = adoptRef(BaseFile::newTemporaryFile());
    ASSERT_TRUE(file);
    std::string path = textOf(file->path());
    std::string expectedPrefix = textOf(BaseFile::temporaryDirectory()) + "/BaseFile";
    // The temporary folder's path may itself end in a slash, and joining it then gives a double
    // one. One slash of each pair is erased until none is left, to match the path of the file.
    for (std::size_t at; (at = expectedPrefix.find("//")) != std::string::npos;)
        expectedPrefix.erase(at, 1);
    EXPECT_EQ(path.rfind(expectedPrefix, 0), 0u) << path;
    // Six characters follow the fixed prefix and make the name unique, as the second file's
    // different path shows.
    EXPECT_EQ(path.size(), expectedPrefix.size() + 6);
    EXPECT_TRUE(file->isRegularFile());
    EXPECT_EQ(readFile(path), "");
    BaseRef<BaseFile> other = adoptRef(BaseFile::newTemporaryFile());
    ASSERT_TRUE(other);
    EXPECT_NE(textOf(other->path()), path);
    // These files lie in the system's temporary folder and not in the fixture's, so the test has
    // to remove them itself.
    EXPECT_TRUE(file->remove(0));
    EXPECT_TRUE(other->remove(0));
}

TEST_F(BaseFileTest, DiskSpaceAgreesWithDf)
{
    // Asks df for plain bytes and skips its header line. The result is false unless both numbers
    // could be read, so a df without these options fails the test at once.
    const auto dfReading = [&](long long& size, long long& used) {
        const std::string df = commandOutput("df -B1 --output=size,used '" + folder.path() + "' | tail -n 1");
        return std::sscanf(df.c_str(), "%lld %lld", &size, &used) == 2;
    };
    // Used space moves while other tests and programs write: ours is read
    // between two readings of df and must lie between them, give or take
    // df's rounding of the same blocks.
    long long dfSize = -1, dfBefore = -1, dfAfter = -1;
    ASSERT_TRUE(dfReading(dfSize, dfBefore));
    int64_t total = -1, used = -1;
    // Available space is the return value; total and used come back through the pointers, which
    // may be null, as the call further down shows.
    int64_t available = BaseFile::diskSpace(baseString(folder.path()), &total, &used);
    ASSERT_TRUE(dfReading(dfSize, dfAfter));
    EXPECT_EQ(total, dfSize);
    EXPECT_GT(available, 0);
    EXPECT_LE(available, total);
    const long long slack = 64LL * 1024 * 1024;
    // Usage can fall as well as rise between the two readings, so the smaller one is the lower
    // bound and the larger one the upper. The 64 MiB on either side absorb rounding.
    EXPECT_GE(used, std::min(dfBefore, dfAfter) - slack);
    EXPECT_LE(used, std::max(dfBefore, dfAfter) + slack);
    EXPECT_GT(BaseFile::diskSpace(baseString(folder.path()), nullptr, nullptr), 0);

    CapturingDiagnostics diagnostics;
    // A path that cannot be examined gives 0, the same number as a full disk. The error record
    // checked below is what tells them apart.
    EXPECT_EQ(BaseFile::diskSpace(baseString(at("missing")), &total, &used), 0);
    const auto records = diagnostics.records();
    ASSERT_EQ(records.size(), 1u) << diagnostics.text();
    EXPECT_EQ(records[0].level, Diagnostics::Level::error);
    EXPECT_EQ(records[0].area, "qlx.files");
    EXPECT_EQ(records[0].message, "Unable to find freespace: No such file or directory");
}

}  // namespace
