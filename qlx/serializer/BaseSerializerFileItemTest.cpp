// File items of the binary object format: sending, receiving, resuming,
// skipping inside packages, and the names a stream may not use.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <string>
#include <tuple>
#include <vector>

#include "platform/testing/CapturingDiagnostics.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDate.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/crypto/BaseMD5.h"
#include "qlx/files/BaseFile.h"
#include "qlx/files/FilesTestSupport.h"
#include "qlx/files/StagedWriteBatch.h"
#include "qlx/formats/FormatsTestSupport.h"
#include "qlx/serializer/BaseSerializer.h"
#include "qlx/serializer/SerializerTestSupport.h"

namespace {

// Bytes that differ from position to position.
std::string varied(std::size_t length, uint32_t seed)
{
    // The sequence depends on the seed alone, so a test can produce the expected bytes again
    // instead of keeping them. The 32-bit product wraps around, which is defined for unsigned
    // numbers. Each byte comes from bits 16 to 23, since the low bits of such a generator repeat
    // after a few steps.
    std::string bytes(length, '\0');
    for (char& byte : bytes) {
        seed = seed * 1103515245 + 12345;
        byte = static_cast<char>(seed >> 16);
    }
    return bytes;
}

// Gives each test a temporary folder with "send" for the files to encode and "receive" for the
// files that arrive. Tests encode a file from the first to a string, change or cut that string
// where needed, and read it back through a fresh serializer.
class BaseSerializerFileItemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so the tests can take both
        // folders for granted.
        ASSERT_TRUE(BaseFile::createDirectoryAtPath(baseString(at("send")), false));
        ASSERT_TRUE(BaseFile::createDirectoryAtPath(baseString(at("receive")), false));
    }

    std::string at(const std::string& name) const { return folder.path() + "/" + name; }

    // A file in the sending folder with the content and an old modification time.
    BaseFile* sendable(const std::string& name, const std::string& content)
    {
        writeFile(at("send/" + name), content);
        auto* file = new (0) BaseFile(baseString(at("send/" + name)), BaseFileModeExisting);
        auto* dates = new (0) BaseDictionary();
        dates->setObjectForKey(new (0) BaseDate(1500000000.0), &kFileAttributeAccessDate);
        dates->setObjectForKey(new (0) BaseDate(1400000000.0), &kFileAttributeModificationDate);
        // With fixed dates in the past, a received file that shows 1400000000 must have had its
        // date restored; a file just written would carry the current time.
        EXPECT_TRUE(file->setDates(dates));
        return file;
    }

    // A reader over the stream (by default a buffer of the bytes) that
    // receives into "receive".
    BaseRef<BaseSerializer> receiver(const std::string& bytes, BaseSerializerDelegate* delegate,
                                     IOAbstract* stream = nullptr)
    {
        // A given stream replaces the bytes altogether, so callers with their own stream pass an
        // empty string. Callers often use the result as a temporary: the serializer is gone after
        // the statement, while the object it read is still examined.
        BaseRef<BaseSerializer> serializer =
            adoptRef(new BaseSerializer(stream ? stream : bufferWith(bytes), delegate));
        // This folder takes the files for which the delegate names no folder, and all files when
        // there is no delegate.
        serializer->setReceiveFolder(baseString(at("receive")));
        return serializer;
    }

    // Everything under the test's folder, as relative paths.
    std::set<std::string> tree() const { return lineSet(commandOutput("cd '" + folder.path() + "' && find . | sort")); }

    // Declared before the folder and therefore destroyed after it.
    BaseAutoreleasePool pool;
    TemporaryFolder folder;
};

// The length of a file item's identifier, version and attribute dictionary,
// which must hold "fa_to" = transferred.
std::size_t itemHeaderLength(const std::string& item, int64_t transferred)
{
    BaseBuffer* stream = bufferWith(item);
    BaseRef<BaseSerializer> reader = adoptRef(new BaseSerializer(stream, nullptr));
    // The identifier 2 marks a file item and the 0 is its version; the attribute dictionary that
    // follows is a complete item of its own, which is why readObject can take it.
    EXPECT_EQ(reader->readCompactInt(), 2);
    EXPECT_EQ(reader->readCompactInt(), 0);
    auto* attributes = static_cast<BaseDictionary*>(reader->readObject());
    EXPECT_EQ(BaseDictionary::longLongForKey(attributes, &kFileAttributeTransferred, 0), transferred);
    // The reader now stands on the first raw byte of the file, so the position is the header's
    // length. A caller adds the number of file bytes it expects and compares the sum with the
    // whole item.
    return static_cast<std::size_t>(stream->tell());
}

// A file item written by hand: its attribute dictionary, then raw bytes.
std::string fileItem(BaseDictionary* attributes, const std::string& content)
{
    // Nothing compares the content with "fa_size" or "fa_to" here, so a test can announce one
    // length or offset and send different bytes.
    return fromHex("02 00") + encoded(attributes) + content;
}

// Holds the least a receivable file needs. Without "fa_to" the reader starts at offset 0, and
// without the resumable mark it takes the file as one that cannot be continued.
BaseDictionary* attributesOf(const char* name, int64_t size)
{
    auto* attributes = new (0) BaseDictionary();
    attributes->setCStringForCStringKey(name, "fa_name");
    attributes->setObjectForKey(new (0) BaseNumber(static_cast<long long>(size)), &kFileAttributeSize);
    return attributes;
}

TEST_F(BaseSerializerFileItemTest, AFileTravelsWithItsAttributesAndBytes)
{
    // 20000 bytes fit into a single piece on both sides: the writer takes up to 1 MiB at a time
    // and the receiver up to 64 KiB.
    const std::string content = varied(20000, 1);
    BaseFile* file = sendable("report.pdf", content);
    file->setContext(baseString("charts/vac"));

    RecordingDelegate sending;
    const std::string bytes = encoded(file, &sending);
    // The attribute dictionary item, then the bytes, raw.
    EXPECT_EQ(toHex(bytes.substr(0, 4)), "02 00 15 00");
    // Nothing follows the content, neither a checksum nor an end mark: the reader knows where the
    // file ends from the announced size alone.
    EXPECT_EQ(bytes.substr(bytes.size() - content.size()), content);
    // Calling back() on an empty vector is undefined, so the test has to stop here if nothing was
    // reported.
    ASSERT_FALSE(sending.progress.empty());
    EXPECT_EQ(sending.progress.back(), std::make_tuple(int64_t(1), int64_t(1), int64_t(20000)));
    // The file was closed before the write, so the writer opened it and has to close it again. A
    // file that was already open would stay open.
    EXPECT_FALSE(file->isOpen());

    // With a folder from the delegate, the context is a path under it.
    RecordingDelegate receiving;
    // The file has a context, so a folder that is not empty makes the receiver build
    // documents/charts/vac, including the levels in between, before it stages the file.
    receiving.answer = retainRef(baseString(at("documents")));
    BaseRef<BaseSerializer> reader = receiver(bytes, &receiving);
    auto* received = static_cast<BaseFile*>(reader->readObject());
    ASSERT_TRUE(BaseObject::hasClassName(received, "BaseFile"));
    EXPECT_EQ(textOf(received->path()), at("documents/charts/vac/report.pdf"));
    EXPECT_EQ(readFile(at("documents/charts/vac/report.pdf")), content);
    EXPECT_EQ(received->modificationDate()->seconds(), 1400000000.0);
    // The delegate is asked once for each file item and gets the decoded attributes, so it can
    // choose a folder by name or size before any file byte is read.
    ASSERT_EQ(receiving.incoming.size(), 1u);
    EXPECT_EQ(textOf(receiving.incoming[0]->stringForCStringKey("fa_name", nullptr)), "report.pdf");
    EXPECT_EQ(receiving.incoming[0]->longLongForCStringKey("fa_size", -1), 20000);
    EXPECT_EQ(receiving.progress.back(), std::make_tuple(int64_t(1), int64_t(1), int64_t(20000)));

    // Without one (or without a context) it goes straight into the receive folder.
    for (RecordingDelegate* delegate : {static_cast<RecordingDelegate*>(nullptr), &receiving}) {
        // The first round has no delegate and the second has one without an answer. Both must fall
        // back to the receive folder, and the context "charts/vac" that is still in the stream
        // must not create folders there.
        receiving.answer = nullptr;
        received = static_cast<BaseFile*>(receiver(bytes, delegate)->readObject());
        ASSERT_NE(received, nullptr);
        EXPECT_EQ(textOf(received->path()), at("receive/report.pdf"));
        EXPECT_EQ(readFile(at("receive/report.pdf")), content);
        // Removing the file keeps the second round from passing on what the first one left, and
        // keeps it out of the tree compared below.
        EXPECT_TRUE(BaseFile::removeItemAtPath(baseString(at("receive/report.pdf")), 0));
    }
    // No staging file is left anywhere.
    EXPECT_EQ(tree(), (std::set<std::string> {".", "./documents", "./documents/charts", "./documents/charts/vac",
                                              "./documents/charts/vac/report.pdf", "./receive", "./send",
                                              "./send/report.pdf"}));
}

TEST_F(BaseSerializerFileItemTest, ProgressCountsFromItsLastReset)
{
    // A little over the 1 MiB the writer reads at once: two pieces.
    constexpr int64_t piece = 1 << 20;
    // 1048576 + 9000 = 1057576 bytes, so the writer's loop runs twice: a full piece, then the
    // remaining 9000 bytes.
    constexpr int64_t size = piece + 9000;
    BaseFile* file = sendable("a.bin", varied(size, 6));
    RecordingDelegate delegate;
    auto* stream = new (0) BaseBuffer();
    BaseRef<BaseSerializer> writer = adoptRef(new BaseSerializer(stream, &delegate));
    ASSERT_TRUE(writer->writeObject(file));
    ASSERT_TRUE(writer->writeObject(file));
    // The totals belong to the serializer and not to one writeObject call: two files of 1057576
    // bytes add up to 2115152.
    EXPECT_EQ(delegate.progress.back(), std::make_tuple(int64_t(2), int64_t(2), 2 * size));

    // Sets the totals back to zero and remembers the file as the current object, which stays set
    // until the next reset.
    writer->resetProgress(file);
    EXPECT_EQ(writer->currentObject(), file);
    ASSERT_TRUE(writer->writeObject(file));
    EXPECT_EQ(delegate.progress.back(), std::make_tuple(int64_t(1), int64_t(1), size));
    // Pieces of the file are reported as they go.
    EXPECT_EQ(std::get<2>(delegate.progress[delegate.progress.size() - 2]), size);
    // The last three reports of one file are the first piece (1048576 bytes), the second piece
    // (1057576 bytes) and the finished file, which raises the file count and leaves the bytes as
    // they are.
    EXPECT_EQ(std::get<2>(delegate.progress[delegate.progress.size() - 3]), piece);
    writer->resetProgress(nullptr);
    EXPECT_EQ(writer->currentObject(), nullptr);
}

TEST_F(BaseSerializerFileItemTest, AWriteRefusedAfterAFileSendsAndReportsNothing)
{
    // The file comes before the element that cannot be encoded. A writer that noticed the refusal
    // only on reaching that element would already have sent 9000 bytes and reported them.
    auto* refused = new (0) BaseArray();
    refused->addObject(sendable("a.bin", varied(9000, 3)));
    refused->addObject(new (0) BaseObject());
    RecordingDelegate delegate;
    auto* stream = new (0) BaseBuffer();
    BaseRef<BaseSerializer> writer = adoptRef(new BaseSerializer(stream, &delegate));
    EXPECT_FALSE(writer->writeObject(refused));
    // The receiver never sees the start of an object whose rest will not come, so the stream can
    // still be used for the next one.
    EXPECT_EQ(stream->length(), 0u);
    EXPECT_TRUE(delegate.progress.empty());
}

TEST_F(BaseSerializerFileItemTest, FilesTravelInsideContainers)
{
    auto* document = new (0) BaseDictionary();
    auto* files = new (0) BaseArray();
    files->addObject(sendable("a.txt", "alpha"));
    // With size 0 neither side enters its copy loop, yet the file must still be created and
    // counted.
    files->addObject(sendable("empty.txt", ""));
    document->setObjectForCStringKey(files, "files");
    document->setCStringForCStringKey("after the files", "note");
    // A folder cannot be opened: it travels as an empty attribute dictionary,
    // which reads back as a file without path.
    document->setObjectForCStringKey(new (0) BaseFile(baseString(at("send")), BaseFileModeExisting), "folder");
    RecordingDelegate sending;
    const std::string bytes = encoded(document, &sending);
    // The file item's identifier and version are followed at once by a dictionary without entries.
    // The missing "fa_size" tells the reader that no file bytes follow.
    EXPECT_NE(bytes.find(fromHex("02 00 15 00 00")), std::string::npos);

    RecordingDelegate receiving;
    auto* back = static_cast<BaseDictionary*>(receiver(bytes, &receiving)->readObject());
    ASSERT_NE(back, nullptr);
    // Both ends count the three file items, the one without "fa_size" too.
    ASSERT_FALSE(sending.progress.empty());
    ASSERT_FALSE(receiving.progress.empty());
    // Five bytes in all: "alpha" has five, while the empty file and the folder add none.
    EXPECT_EQ(sending.progress.back(), std::make_tuple(int64_t(3), int64_t(3), int64_t(5)));
    EXPECT_EQ(receiving.progress.back(), sending.progress.back());
    // Whatever follows a file item decodes correctly only if the reader took exactly the announced
    // number of bytes.
    EXPECT_EQ(textOf(back->stringForCStringKey("note", nullptr)), "after the files");
    EXPECT_EQ(readFile(at("receive/a.txt")), "alpha");
    EXPECT_TRUE(pathExists(at("receive/empty.txt")));
    EXPECT_EQ(readFile(at("receive/empty.txt")), "");
    // The cast itself checks nothing, so the class name is tested before the path is used.
    auto* folderBack = static_cast<BaseFile*>(back->objectForCStringKey("folder"));
    ASSERT_TRUE(BaseObject::hasClassName(folderBack, "BaseFile"));
    EXPECT_EQ(textOf(folderBack->path()), "");
}

TEST_F(BaseSerializerFileItemTest, AFileFromAnOffsetSendsOnlyItsRest)
{
    const std::string content = varied(3000, 2);
    BaseFile* file = sendable("chart.bin", content);
    // The receiver holds the first 1000 bytes: one slice of that length matches.
    auto* slice = new (0) BaseDictionary();
    // Describes bytes 0 to 999 with their MD5, in the form in which a receiver reports what it
    // already has.
    slice->setObjectForKey(new (0) BaseNumber(0LL), &kFileSliceOffset);
    slice->setObjectForKey(new (0) BaseNumber(1000LL), &kFileSliceLength);
    slice->setObjectForKey(BaseMD5::md5OfString(baseString(content.substr(0, 1000))), &kFileSliceChecksum);
    auto* slices = new (0) BaseArray();
    slices->addObject(slice);
    // The sender compares the checksum with its own first 1000 bytes and, as they agree, sets
    // "fa_to" to 1000. The file must still have that attribute when it is encoded, since the
    // writer seeks to it.
    file->resumeOffsetFromSlices(slices);
    ASSERT_EQ(file->transferred(), 1000);

    RecordingDelegate sending;
    const std::string bytes = encoded(file, &sending);
    EXPECT_EQ(bytes.substr(bytes.size() - 2000), content.substr(1000));
    // The comparison above would also hold if all 3000 bytes had been sent, as they end in the
    // same 2000. Only the total length shows that the first 1000 were left out.
    EXPECT_EQ(itemHeaderLength(bytes, 1000) + 2000, bytes.size());
    // The bytes the receiver already has count as moved.
    EXPECT_EQ(std::get<2>(sending.progress.front()), 1000);
    // 1000 bytes skipped and 2000 sent make 3000, so a resumed transfer still ends at the full
    // size of the file.
    EXPECT_EQ(sending.progress.back(), std::make_tuple(int64_t(1), int64_t(1), int64_t(3000)));

    // A resumable receiver continues its ".partial" file from 1000, whatever
    // stale bytes lie behind that point.
    BaseDictionary* attributes = attributesOf("chart.bin", 3000);
    attributes->setObjectForKey(new (0) BaseNumber(1000LL), &kFileAttributeTransferred);
    // Without this mark the receiver does not look for a partial file and refuses any offset above
    // 0.
    attributes->setObjectForKey(new (0) BaseNumber(true), &kFileAttributeResumable);
    // The partial file has 3500 bytes, more than the finished 3000. The receiver must cut it to
    // 1000 before writing: otherwise the 2000 new bytes would end at 3000 and 500 stale ones would
    // stay behind them.
    writeFile(at("receive/.chart.bin.partial"), content.substr(0, 1000) + std::string(2500, 'X'));
    RecordingDelegate receiving;
    EXPECT_NE(receiver(fileItem(attributes, content.substr(1000)), &receiving)->readObject(), nullptr);
    EXPECT_EQ(readFile(at("receive/chart.bin")), content);
    EXPECT_FALSE(pathExists(at("receive/.chart.bin.partial")));
    // The receiver reports the 1000 bytes it already holds before it reads from the stream.
    EXPECT_EQ(std::get<2>(receiving.progress.front()), 1000);
    EXPECT_EQ(receiving.progress.back(), std::make_tuple(int64_t(1), int64_t(1), int64_t(3000)));
}

TEST_F(BaseSerializerFileItemTest, AResumeOffsetMustMatchTheBytesAlreadyReceived)
{
    const std::string content = varied(3000, 3);
    struct Case {
        const char* what;
        long long transferred;
        bool resumable;
        const char* partial;  // null: none
    } cases[] = {
        {"an offset without a resumable transfer", 1000, false, nullptr},
        {"an offset without a partial file", 1000, true, nullptr},
        {"an offset beyond the partial file", 1000, true, "only 12 bytes"},
        {"an offset beyond the file", 3001, true, "only 12 bytes"},
        {"a negative offset", -1, true, "only 12 bytes"},
    };
    // The first three offsets are within the size and fail when the partial file is looked up: it
    // is not asked for, does not exist, or has 12 bytes where 1000 are needed. The offsets 3001
    // and -1 are outside 0 to 3000 and fail before the delegate or the disk is involved.
    for (const Case& c : cases) {
        BaseDictionary* attributes = attributesOf("chart.bin", 3000);
        attributes->setObjectForKey(new (0) BaseNumber(c.transferred), &kFileAttributeTransferred);
        attributes->setObjectForKey(new (0) BaseNumber(c.resumable), &kFileAttributeResumable);
        std::set<std::string> expected {".", "./receive", "./send"};
        if (c.partial) {
            writeFile(at("receive/.chart.bin.partial"), c.partial);
            expected.insert("./receive/.chart.bin.partial");
        }
        // The item carries 2000 bytes, just what an offset of 1000 announces for a file of 3000.
        // In the first three cases the stream is therefore not short, and the offset is what gets
        // refused.
        EXPECT_EQ(receiver(fileItem(attributes, content.substr(1000)), nullptr)->readObject(), nullptr) << c.what;
        // Nothing received, no staging file made, the partial file untouched.
        EXPECT_EQ(tree(), expected) << c.what;
        if (c.partial) {
            // The check has to come before the truncation, or a refused transfer would destroy
            // what an earlier one had received.
            EXPECT_EQ(readFile(at("receive/.chart.bin.partial")), c.partial) << c.what;
        }
        (void)BaseFile::removeItemAtPath(baseString(at("receive/.chart.bin.partial")), 0);  // not every case leaves one
    }
}

// The files of one object go in place together, with one flush of the disk:
// more than one batch's worth, all there when the object is delivered, and a
// stream cut inside a file keeps the files before it whole and nothing of it.
TEST_F(BaseSerializerFileItemTest, EveryFileOfAnObjectIsInPlaceWhenItIsDelivered)
{
    // Two full batches and three files more, so the last, incomplete batch must also be put in
    // place before the object is delivered.
    const std::size_t count = StagedWriteBatch::kMaximumFiles * 2 + 3;
    auto* files = new (0) BaseArray();
    // Each file has its own length and seed, so contents that ended up under the wrong name would
    // be noticed.
    for (std::size_t index = 0; index < count; ++index)
        files->addObject(sendable("file" + std::to_string(index), varied(3000 + index, uint32_t(index))));
    const std::string bytes = encoded(files);

    auto* received = dynamic_cast<BaseArray*>(receiver(bytes, nullptr)->readObject());
    ASSERT_NE(received, nullptr);
    ASSERT_EQ(received->count(), uint32_t(count));
    for (std::size_t index = 0; index < count; ++index) {
        const std::string name = "receive/file" + std::to_string(index);
        // Comparing with == inside ASSERT_TRUE keeps a failure from printing thousands of binary
        // bytes; the name is enough to find the file.
        ASSERT_TRUE(readFile(at(name)) == varied(3000 + index, uint32_t(index))) << name;
        EXPECT_EQ(static_cast<BaseFile*>(received->objectAtIndex(uint32_t(index)))->modificationDate()->seconds(),
                  1400000000.0);
        // A staging file left beside its target would mean that the batch copied the file or gave
        // up on it instead of moving it into place.
        EXPECT_TRUE(stagingFilesOf(at(name)).empty()) << name;
    }
}

TEST_F(BaseSerializerFileItemTest, AStreamCutInsideAFileKeepsTheWholeFilesBeforeIt)
{
    // An earlier file of the same name shows whether the incomplete transfer touches its target.
    writeFile(at("receive/c.nav"), "old");
    auto* files = new (0) BaseArray();
    files->addObject(sendable("a.nav", varied(5000, 1)));
    files->addObject(sendable("b.nav", varied(6000, 2)));
    files->addObject(sendable("c.nav", varied(7000, 3)));
    const std::string bytes = encoded(files);

    // Cutting 1000 bytes leaves 6000 of the 7000 bytes of c.nav. A stream that knew its length
    // would have the file refused before its first byte; this one lets the receiver start writing
    // and then run dry.
    ScriptedStream connection(bytes.substr(0, bytes.size() - 1000), 4096);
    EXPECT_EQ(receiver("", nullptr, &connection)->readObject(), nullptr);
    // The array itself is lost, but the two files received whole before the cut must still be put
    // in place.
    EXPECT_TRUE(readFile(at("receive/a.nav")) == varied(5000, 1));
    EXPECT_TRUE(readFile(at("receive/b.nav")) == varied(6000, 2));
    // The new bytes went to a staged file, which is dropped on failure, so the old content was
    // never open to change.
    EXPECT_EQ(readFile(at("receive/c.nav")), "old");
    for (const char* name : {"receive/a.nav", "receive/b.nav", "receive/c.nav"})
        EXPECT_TRUE(stagingFilesOf(at(name)).empty()) << name;
}

// Files beyond the first batch are put in place while the stream goes on: a
// cut there keeps every whole file, and a batch that cannot be put in place
// keeps the object from being delivered and nothing of a later batch lands.
TEST_F(BaseSerializerFileItemTest, FullBatchesCommittedWhileReadingKeepTheObjectsPromises)
{
    // With two full batches, the first can be on its way to the disk while the files of the second
    // are being read.
    const std::size_t count = StagedWriteBatch::kMaximumFiles * 2 + 3;
    auto* files = new (0) BaseArray();
    for (std::size_t index = 0; index < count; ++index)
        files->addObject(sendable("file" + std::to_string(index), varied(3000 + index, uint32_t(index))));
    const std::string bytes = encoded(files);
    const auto inPlace = [&](std::size_t index) {
        return readFile(at("receive/file" + std::to_string(index))) == varied(3000 + index, uint32_t(index));
    };

    {
        SCOPED_TRACE("cut inside the last file");
        // Even the shortest file has 3000 bytes, so taking 1000 off the end always cuts inside the
        // last one.
        ScriptedStream connection(bytes.substr(0, bytes.size() - 1000), 4096);
        EXPECT_EQ(receiver("", nullptr, &connection)->readObject(), nullptr);
        for (std::size_t index = 0; index + 1 < count; ++index)
            EXPECT_TRUE(inPlace(index)) << index;
        // Two bytes of three may have arrived for this file, but a part of a file must never
        // appear under its final name.
        EXPECT_FALSE(pathExists(at("receive/file" + std::to_string(count - 1))));
    }
    // The first run filled the folder. It has to be empty again, or the checks for absent files
    // below would find the old ones.
    ASSERT_TRUE(BaseFile::removeItemAtPath(baseString(at("receive")), BaseFileRemoveRecursive));
    ASSERT_TRUE(BaseFile::createDirectoryAtPath(baseString(at("receive")), false));
    {
        SCOPED_TRACE("a target of the first batch that cannot be replaced");
        // A folder that is not empty stands where file3 belongs, so the finished file cannot be
        // moved there.
        ASSERT_TRUE(BaseFile::createDirectoryAtPath(baseString(at("receive/file3")), false));
        writeFile(at("receive/file3/inside"), "kept");
        // The stream is complete this time. The null result comes from the failed batch alone,
        // which the reader learns of only after it has handed that batch over.
        EXPECT_EQ(receiver(bytes, nullptr)->readObject(), nullptr);
        EXPECT_EQ(readFile(at("receive/file3/inside")), "kept");
        // The loop starts with the second batch. Nothing is claimed about the other files of the
        // first one, some of which may have been put in place before file3 failed.
        for (std::size_t index = StagedWriteBatch::kMaximumFiles; index < count; ++index) {
            const std::string name = "receive/file" + std::to_string(index);
            EXPECT_FALSE(pathExists(at(name))) << name;
            EXPECT_TRUE(stagingFilesOf(at(name)).empty()) << name;
        }
    }
}

TEST_F(BaseSerializerFileItemTest, ATransferCutHalfWayResumesFromItsPartialFile)
{
    // Large enough to be resumable (more than one 10 MiB slice).
    const std::string content = varied(12 * 1024 * 1024 + 321, 4);
    BaseFile* file = sendable("terrain.zr3", content);
    // Puts the resumable mark into the attributes, so the receiver will use a ".partial" file that
    // outlives a failed read.
    file->markResumableIfLarge();
    const std::string whole = encoded(file);
    // The content is the raw end of the item, so what remains in front is the header; the cut can
    // then be counted from the first file byte.
    const std::size_t header = whole.size() - content.size();

    // The connection (a stream that cannot tell how much is coming) drops
    // 11 MiB into the file's bytes.
    const std::size_t cut = 11 * 1024 * 1024;
    ScriptedStream connection(whole.substr(0, header + cut), 65536);
    EXPECT_EQ(receiver("", nullptr, &connection)->readObject(), nullptr);
    EXPECT_FALSE(pathExists(at("receive/terrain.zr3")));
    const std::string partial = readFile(at("receive/.terrain.zr3.partial"));
    // The receiver writes a piece only once it has all of it. 11 MiB are exactly 176 pieces of 64
    // KiB, so nothing that arrived is lost; with a cut inside a piece, the partial file would be
    // shorter than the cut.
    ASSERT_EQ(partial.size(), cut);
    ASSERT_TRUE(partial == content.substr(0, cut));

    // The receiver's slices tell the sender where to go on.
    BaseArray* slices;
    {
        CapturingDiagnostics quiet;  // the slice listing
        slices = BaseFile::existingPartialFile(baseString(at("receive/terrain.zr3")))->sliceChecksums();
    }
    file->resumeOffsetFromSlices(slices);
    // 11 MiB is not a multiple of the 10 MiB slice, so the shorter slice at the end of the partial
    // file must have matched too.
    ASSERT_EQ(file->transferred(), int64_t(cut));
    RecordingDelegate sending;
    const std::string rest = encoded(file, &sending);
    // 12583233 - 11534336 = 1048897 bytes remain to be sent. The header is measured again, since
    // "fa_to" now has another value and may take a different number of bytes.
    EXPECT_EQ(rest.size(), itemHeaderLength(rest, int64_t(cut)) + content.size() - cut);

    RecordingDelegate receiving;
    auto* received = static_cast<BaseFile*>(receiver(rest, &receiving)->readObject());
    ASSERT_NE(received, nullptr);
    EXPECT_TRUE(readFile(at("receive/terrain.zr3")) == content);
    EXPECT_FALSE(pathExists(at("receive/.terrain.zr3.partial")));
    EXPECT_EQ(receiving.progress.back(), std::make_tuple(int64_t(1), int64_t(1), int64_t(content.size())));
}

TEST_F(BaseSerializerFileItemTest, NamesAndContextsFromAStreamStayInTheReceivingFolder)
{
    ASSERT_TRUE(BaseFile::createDirectoryAtPath(baseString(at("documents")), false));
    // Taken after "documents" was made, so any difference later comes from the refused items.
    const std::set<std::string> before = tree();
    struct Case {
        const char* what;
        BaseObject* name;  // null: none
        BaseObject* context;
    } cases[] = {
        {"a parent name", baseString(".."), nullptr},
        {"a dot name", baseString("."), nullptr},
        {"an empty name", baseString(""), nullptr},
        {"a name with a folder", baseString("sub/x.txt"), nullptr},
        {"a name climbing out", baseString("../../x.txt"), nullptr},
        {"an absolute name", baseString("/tmp/x.txt"), nullptr},
        {"a name with a zero byte", baseString(std::string("x\0y", 3)), nullptr},
        {"no name", nullptr, nullptr},
        {"a name that is not a text", new (0) BaseNumber(7), nullptr},
        {"a context climbing out", baseString("x.txt"), baseString("../outside")},
        {"a context climbing out later", baseString("x.txt"), baseString("a/../../outside")},
        {"an absolute context", baseString("x.txt"), baseString("/tmp")},
        {"a context ending in a slash", baseString("x.txt"), baseString("a/")},
        {"a context that is not a text", baseString("x.txt"), new (0) BaseArray()},
    };
    // Without a delegate the context is not used for the path, but a bad one must be refused all
    // the same. With one, the same names and contexts are checked against the delegate's folder.
    for (bool withFolder : {false, true}) {
        RecordingDelegate delegate;
        delegate.answer = retainRef(baseString(at("documents")));
        for (const Case& c : cases) {
            BaseDictionary* attributes = attributesOf("placeholder", 4);
            // A null must leave the attributes without the entry: if "placeholder" stayed, the
            // case without a name would receive a file.
            attributes->setObjectForKey(c.name, &kFileAttributeName);
            attributes->setObjectForKey(c.context, &kFileAttributeContext);
            EXPECT_EQ(receiver(fileItem(attributes, "data"), withFolder ? &delegate : nullptr)->readObject(), nullptr)
                << c.what;
        }
    }
    // Comparing the whole tree also catches folders that were created for a context before the
    // item was refused, and staging files left behind.
    EXPECT_EQ(tree(), before);

    // Names that only look odd are fine.
    for (const char* name : {"..x", "a..b", ".hidden", "x y"}) {
        // These names hold dots or a space but no slash, and none is "." or ".." as a whole, so
        // each is an ordinary file name.
        BaseDictionary* attributes = attributesOf(name, 4);
        EXPECT_NE(receiver(fileItem(attributes, "data"), nullptr)->readObject(), nullptr) << name;
        EXPECT_EQ(readFile(at(std::string("receive/") + name)), "data") << name;
    }
}

TEST_F(BaseSerializerFileItemTest, LoadingBytesAsAValueNeverWritesAFile)
{
    static std::atomic<int> counter {0};
    // The temporary directory is shared with other processes. The process id and the counter keep
    // this name from meeting a file of another run.
    const std::string name = "qlx-loaded-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    BaseFile* file = sendable(name, "must not land");
    const std::string landing = textOf(BaseFile::temporaryDirectory()) + "/" + name;

    BaseBuffer* bytes = file->serialize(BaseFormatBinary);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(toHex(textOf(bytes).substr(0, 2)), "02 00");
    // Inside a container the file item is reached through the array's decoding, and the refusal
    // must hold there too.
    auto* inArray = new (0) BaseArray();
    inArray->addObject(file);
    ASSERT_TRUE(inArray->writeToFile(baseString(at("array.bin")), BaseFormatBinary));

    int detected = -1;
    // The format is recognised from the bytes before the object is decoded, so it is reported even
    // though the result is null.
    EXPECT_EQ(BaseObject::objectWithBuffer(bytes, &detected), nullptr);
    EXPECT_EQ(detected, int(BaseFormatBinary));
    EXPECT_EQ(BaseObject::objectWithContentsOfFile(baseString(at("array.bin")), &detected), nullptr);
    EXPECT_EQ(BaseSerializer::readObjectFromStream(bufferWith(textOf(bytes))), nullptr);
    EXPECT_FALSE(pathExists(landing));
    EXPECT_TRUE(stagingFilesOf(landing).empty());

    // A serializer of its own does receive it (into the folder it is given).
    EXPECT_NE(receiver(textOf(bytes), nullptr)->readObject(), nullptr);
    // The same bytes are received here, so the null results above came from the way of loading and
    // not from a damaged item.
    EXPECT_EQ(readFile(at("receive/" + name)), "must not land");
}

// ---- package-index mode ---------------------------------------------------------------------------

TEST_F(BaseSerializerFileItemTest, PackageIndexModeSkipsEntriesAndReportsWhereTheyAre)
{
    const std::string tile = varied(5000, 5);
    BaseFile* first = sendable("12.png", tile);
    first->setContext(baseString("tiles/7"));
    BaseFile* second = sendable("notes.txt", "some notes");
    auto* entries = new (0) BaseArray();
    entries->addObject(first);
    entries->addObject(second);
    auto* header = new (0) BaseDictionary();
    header->setCStringForCStringKey("map", "package_type");
    // The package is two objects one after the other: a header read normally, then the entries
    // read in package-index mode.
    const std::string package = encoded(header) + encoded(entries);
    writeFile(at("map.hpk"), package);

    struct Run {
        bool withDelegate;
        const char* expected;
    } runs[] = {{true, "{\"recorded\",\"recorded\"}"}, {false, "{\"\",\"\"}"}};
    // With a delegate its answer takes the place of each file in the array; without one an empty
    // string does.
    for (const Run& run : runs) {
        RecordingDelegate delegate;
        delegate.answer = retainRef(baseString("recorded"));
        // The stream has to be a BaseFile: for other streams the reader skips the bytes but does
        // not set "fo_pk".
        auto* stream = new (0) BaseFile(baseString(at("map.hpk")), BaseFileModeRead);
        BaseRef<BaseSerializer> reader =
            adoptRef(new BaseSerializer(stream, run.withDelegate ? &delegate : nullptr));
        reader->setReceiveFolder(baseString(at("receive")));
        EXPECT_EQ(compactText(reader->readObject()), "{package_type=\"map\"}");
        // Offsets count from here, the end of the header, so the position must be taken before the
        // entries are read.
        const int64_t dataStart = stream->tell();
        reader->setPackageIndexMode(1);
        EXPECT_EQ(reader->packageIndexMode(), 1);
        EXPECT_EQ(compactText(reader->readObject()), run.expected);
        // The skipping ended exactly at the end of the package; a byte left over would have been
        // read as the start of another item.
        EXPECT_EQ(reader->readObject(), nullptr);
        if (!run.withDelegate)
            continue;

        // Each entry's bytes are at "fo_pk" from where the mode was set.
        ASSERT_EQ(delegate.incoming.size(), 2u);
        const std::string contents[] = {tile, "some notes"};
        for (int i = 0; i < 2; ++i) {
            BaseDictionary* attributes = delegate.incoming[i];
            const int64_t offset = attributes->longLongForCStringKey("fo_pk", -1);
            const int64_t size = attributes->longLongForCStringKey("fa_size", -1);
            // The first entry's offset is not 0, because the array's start and the entry's own
            // attributes lie between the mode's start and the tile's bytes.
            EXPECT_EQ(package.substr(dataStart + offset, size), contents[i]) << i;
        }
        EXPECT_EQ(textOf(delegate.incoming[0]->stringForCStringKey("fa_ctx", nullptr)), "tiles/7");
        // Bytes are counted, files are not.
        EXPECT_EQ(delegate.progress.back(), std::make_tuple(int64_t(0), int64_t(0), int64_t(tile.size() + 10)));
    }
    // Neither run may write into the receive folder, although it was set on both readers.
    EXPECT_EQ(BaseFile(baseString(at("receive")), BaseFileModeExisting).contentsOfDirectory(1)->count(), 0u);

    // An entry that runs past the end of the package fails the read.
    writeFile(at("cut.hpk"), package.substr(0, package.size() - 3));
    auto* cut = new (0) BaseFile(baseString(at("cut.hpk")), BaseFileModeRead);
    RecordingDelegate delegate;
    BaseRef<BaseSerializer> reader = adoptRef(new BaseSerializer(cut, &delegate));
    ASSERT_NE(reader->readObject(), nullptr);
    reader->setPackageIndexMode(1);
    // Seven of the ten bytes of "some notes" remain. The tile before it is intact, but one entry
    // that runs too far makes the whole array null.
    EXPECT_EQ(reader->readObject(), nullptr);
}

}  // namespace
