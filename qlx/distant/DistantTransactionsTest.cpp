/*
 * Checks transactions of the distant-object transport at three distances. The first tests drive
 * single transactions by hand: messages go straight into didReceiveMessage, or packets are taken
 * with nextOutgoingPacket and fed to another transaction or to an inflater. The tests on the
 * DistantPair fixture run real transfers between a client and a server on loopback, where a twin
 * on the far side answers each request. The last one puts the client into a process of its own.
 * Delegates count what they are told in atomics, since the calls may come from transaction
 * threads, and the tests wait on those counts and on states below zero.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <map>
#include <random>
#include <set>
#include <thread>

#include "qlx/core/BaseNumber.h"
#include "qlx/distant/DistantEnvelope.h"
#include "qlx/distant/DistantTestSupport.h"
#include "qlx/notification/DelegateSlotTestSupport.h"
#include "qlx/files/BaseFile.h"
#include "qlx/files/BaseFileDigest.h"
#include "qlx/files/FilesTestSupport.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/serializer/BaseSerializer.h"

namespace {

// The fixed seed gives the same bytes on each run, so sizes and digests can be repeated. Random
// bytes hardly compress, which is what makes packet counts predictable: 40000 of them still fill
// two packets of 16384 bytes and part of a third after zlib.
std::string randomBytes(size_t length, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string bytes(length, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(generator());
    return bytes;
}

// The length is taken from the string, not from a terminator, so zero bytes inside compressed or
// serialized data are kept.
BaseBuffer* bufferOf(const std::string& bytes)
{
    return new (0) BaseBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// The digest is copied into a std::string because that outlives the pool of this call. Without a
// digest the result is empty, so comparing it with the digest of a file that could be read fails.
std::string md5Of(const std::string& path)
{
    BaseAutoreleasePool pool;
    auto* file = new (0) BaseFile(baseString(path.c_str()), BaseFileModeExisting);
    BaseString* digest = BaseFileDigest::md5OfFile(file);
    return digest ? std::string(digest->view()) : "";
}

// Records what a transaction tells its delegate when it runs alone.
class TransactionEvents : public DistantObjectDelegate {
public:
    void transactionDidEnd(DistantObjectTransaction*) override { ++ended; }
    void transactionDidFail(DistantObjectTransaction*, BaseString* error) override
    {
        // The text is stored before the count is raised. A test that has seen `failed` above zero
        // can therefore read lastError from its own thread without a lock; the other way round it
        // could read the text while it is being written.
        lastError = std::string(error->view());
        ++failed;
    }
    std::atomic<int> ended {0};
    std::atomic<int> failed {0};
    std::string lastError;
};

// Hands each response directly to a requester, with no connection in between. A successful result
// completes it when the flag is absent or is the end flag, while any other flag leaves it open for
// more messages. A missing result counts as a failure with a default text, and a failure that
// brings its own text passes that on to the delegate.
TEST(DistantObjectTransactionTest, ResponsesFinishFailOrKeepTheRequesterOpen)
{
    BaseAutoreleasePool pool;
    // Codes travel in messages as decimal text, so the rows build strings rather than numbers.
    const auto code = [](int32_t value) { return BaseString::stringWithFormat("%d", value); };
    struct Case {
        const char* what;
        BaseObject* result;
        BaseObject* flag;
        BaseObject* error;
        int32_t state;
        const char* failure;
    } cases[] = {
        {"success without flag", code(kDistantResultOK), nullptr, nullptr, DistantObjectTransaction::Complete, ""},
        {"success with the end flag", code(kDistantResultOK), code(kDistantFlagEnd), nullptr,
         DistantObjectTransaction::Complete, ""},
        {"success with another flag", code(kDistantResultOK), code(kDistantRequest), nullptr,
         DistantObjectTransaction::Idle, ""},
        {"no result", nullptr, nullptr, nullptr, DistantObjectTransaction::Failed, "Unknown error"},
        {"a failure", code(kDistantResultFail), code(kDistantFlagEnd), baseString("Disk full"),
         DistantObjectTransaction::Failed, "Disk full"},
    };
    for (const Case& c : cases) {
        auto events = BaseRef<TransactionEvents>::adopt(new TransactionEvents());
        auto transaction = BaseRef<TestTransaction>::adopt(new TestTransaction());
        transaction->setDelegate(events.get());
        BaseDictionary* response = DistantObjectTransaction::newResponseMessage(true);
        // Whatever result the fresh message carries is taken out first. The "no result" row would
        // otherwise be tested with a result, and the other rows put in their own below.
        response->removeObjectForCStringKey("rslt");
        if (c.result)
            response->setObjectForCStringKey(c.result, "rslt");
        if (c.flag)
            response->setObjectForCStringKey(c.flag, "flag");
        if (c.error)
            response->setObjectForCStringKey(c.error, "errt");
        transaction->didReceiveMessage(response);
        EXPECT_EQ(transaction->state(), c.state) << c.what;
        // Completing and failing are told through different calls: a failed row expects 0 ends and
        // its text in lastError, and the row that stays open expects 0 ends and an empty text.
        EXPECT_EQ(events->ended.load(), c.state == DistantObjectTransaction::Complete ? 1 : 0) << c.what;
        EXPECT_EQ(events->lastError, c.failure) << c.what;
        if (c.state == DistantObjectTransaction::Complete) {
            EXPECT_EQ(transaction->progress(), 1.0f) << c.what;
        }
    }
}

// The bytes whole in one zlib stream, as a peer's transaction stream begins.
BaseBuffer* zlibStreamOf(const std::string& bytes)
{
    uLongf length = compressBound(static_cast<uLong>(bytes.size()));
    std::string stream(length, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(stream.data()), &length, reinterpret_cast<const Bytef*>(bytes.data()),
                        static_cast<uLong>(bytes.size()), 1),
              Z_OK);
    // compress2 has replaced the upper bound in `length` with the size it really wrote. Without
    // the trim, the unused zero bytes of the bound would follow the stream in the packet.
    stream.resize(length);
    return bufferOf(stream);
}

// Gives the object as it stands in a transaction's stream before compression. Together with
// zlibStreamOf it builds a peer's first packet by hand, including values that sendMessage would
// not be asked to send.
std::string binaryFormOf(BaseObject* object)
{
    auto* buffer = new (0) BaseBuffer();
    EXPECT_TRUE(BaseSerializer::writeObjectToStream(object, buffer));
    return std::string(buffer->bytes(), buffer->length());
}

// What an answering twin cannot take is answered with the failure every
// refusal carries, with the end flag, and the twin ends at once: its peer is
// not left waiting for an answer that never comes.
TEST(DistantObjectTransactionTest, AnAnsweringTwinRefusesWhatItCannotTakeAndEnds)
{
    BaseAutoreleasePool pool;
    // Has an ordinary entry but no "type", so it is a valid dictionary and still not a message.
    // The next one starts as a proper request and then has its type overwritten, so that nothing
    // but the type is wrong with it.
    auto* untyped = new (0) BaseDictionary();
    untyped->setCStringForCStringKey("docs", "path");
    auto* foreignType = DistantObjectTransaction::newRequestMessage();
    foreignType->setCStringForCStringKey("1234", "type");
    // The rows go one layer deeper each time: not zlib, zlib around no known item, an item that is
    // no dictionary, a dictionary that is no message, and at last a good request. The two-byte
    // item states its length because its second byte is zero and would end a C string.
    struct Case {
        const char* what;
        BaseBuffer* stream;
        const char* failure;  // null: answered as the twin answers requests
    } cases[] = {
        {"bytes that are no zlib stream", bufferOf("\x01\x02 not a stream at all"), "Invalid message"},
        {"an item of no known kind", zlibStreamOf(std::string("\x3f\x00", 2)), "Invalid message"},
        {"a value that is no dictionary", zlibStreamOf(binaryFormOf(baseString("hello"))), "Invalid message"},
        {"a dictionary without a message type", zlibStreamOf(binaryFormOf(untyped)), "Invalid message"},
        {"a dictionary of another message type", zlibStreamOf(binaryFormOf(foreignType)), "Invalid message"},
        {"a request", zlibStreamOf(binaryFormOf(DistantObjectTransaction::newRequestMessage())), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto twin = BaseRef<TestTransaction>::adopt(new TestTransaction());
        twin->setResponder(true);
        auto events = BaseRef<TransactionEvents>::adopt(new TransactionEvents());
        auto requester = BaseRef<TestTransaction>::adopt(new TestTransaction());
        requester->setDelegate(events.get());
        ASSERT_TRUE(twin->feedIncomingPacket(c.stream));
        // The twin's answer goes to the requester as the connection would carry it.
        EXPECT_TRUE(awaitCondition([&] {
            // The condition does the carrying as well as the checking: on each poll it moves
            // whatever the twin has queued over to the requester. Each round has its own pool, so
            // that objects released in one round do not pile up until the wait is over.
            BaseAutoreleasePool round;
            while (BaseBuffer* packet = twin->nextOutgoingPacket())
                EXPECT_TRUE(requester->feedIncomingPacket(packet));
            // For a refusal this waits on the delegate's count and not on the Failed state,
            // because the count is raised after lastError has been set and the text is compared
            // right below.
            return requester->state() == DistantObjectTransaction::Complete || events->failed.load() > 0;
        }));
        // The twin ends as Complete in every row, refusals included. Having sent an answer with
        // the end flag it is done; only the requester sees the refusal as a failure.
        EXPECT_TRUE(awaitCondition([&] { return twin->state() == DistantObjectTransaction::Complete; }));
        if (c.failure) {
            EXPECT_EQ(requester->state(), DistantObjectTransaction::Failed);
            EXPECT_EQ(events->lastError, c.failure);
            EXPECT_FALSE(twin->received()) << "no request reached the twin";
        } else {
            EXPECT_EQ(requester->state(), DistantObjectTransaction::Complete);
            EXPECT_TRUE(twin->received());
        }
        twin->closeStreams();
        requester->closeStreams();
    }
    // A twin whose streams its owner ends has refused nothing: it says nothing.
    auto twin = BaseRef<TestTransaction>::adopt(new TestTransaction());
    twin->setResponder(true);
    twin->closeStreams();
    EXPECT_EQ(twin->nextOutgoingPacket(), nullptr);
    EXPECT_EQ(twin->state(), DistantObjectTransaction::Idle);
}

TEST(DistantObjectTransactionTest, IdsComeFromOneCounterAndTheTextNamesThem)
{
    BaseAutoreleasePool pool;
    auto first = BaseRef<TestTransaction>::adopt(new TestTransaction());
    auto second =
        BaseRef<DistantDirectoryContentTransaction>::adopt(new DistantDirectoryContentTransaction(baseString("docs")));
    // Both classes draw from the same counter, so ids do not repeat within the process whatever
    // the type. The difference is exactly 1 because no other transaction is made between these
    // two.
    EXPECT_EQ(second->transactionId(), first->transactionId() + 1);
    EXPECT_EQ(std::string(first->toString(0)->view()),
              "DOTransaction id " + std::to_string(first->transactionId()) + " type " + std::to_string(kTestTransfer));
    EXPECT_EQ(std::string(second->toString(0)->view()), "Get files list at docs");
    // Told apart by identity, not by their (equal, empty) entries.
    EXPECT_NE(first->hash(), second->hash());
}

// Counts a transaction's starts and ends; its first start blocks until the
// test lets it go.
class BlockingTransactionEvents : public DistantObjectDelegate {
public:
    void transactionDidStart(DistantObjectTransaction*) override
    {
        ++started;
        // The count goes up before the block, so a start can be seen while the call still hangs.
        call.block();
    }
    void transactionDidEnd(DistantObjectTransaction*) override { ++ended; }

    std::atomic<int> started {0};
    std::atomic<int> ended {0};
    BlockedDelegateCall call;
};

// Holds setDelegate(nullptr) to its promise: it empties the slot at once but returns only when a
// call already running on the old delegate is over. An owner can then destroy its delegate right
// after clearing it. The two lambdas are the clearing itself and the sign that the slot is already
// empty while the clearing still waits.
TEST(DistantObjectTransactionTest, ClearingTheDelegateWaitsForItsCallOnTheTransactionsThread)
{
    BaseAutoreleasePool pool;
    auto events = BaseRef<BlockingTransactionEvents>::adopt(new BlockingTransactionEvents());
    auto transaction = BaseRef<DistantObjectTransaction>::adopt(new DistantObjectTransaction(kTestTransfer));
    transaction->setDelegate(events.get());
    // Its thread tells the start, and blocks there.
    transaction->BaseThread::start();
    EXPECT_TRUE(events->call.clearWhileBlocked([&] { transaction->setDelegate(nullptr); },
                                               [&] { return transaction->delegate() == nullptr; }));
    // Its end reaches nobody.
    transaction->cancel();
    transaction->BaseThread::stop();
    EXPECT_EQ(events->started.load(), 1);
    // With a delegate set, a cancel is told as an end, as the cancelled transfer further down
    // shows with its count of 1. The 0 here means that the cleared delegate was really left alone.
    EXPECT_EQ(events->ended.load(), 0);
}

// The stream of one direction, as the peer would see it: packets taken in
// order, each message ending its last packet.
TEST(DistantObjectTransactionTest, TheStreamIsZlibWithAFullFlushAfterEveryMessage)
{
    BaseAutoreleasePool pool;
    TemporaryFolder folder("pelindor-distant-stream");
    auto transaction = BaseRef<TestTransaction>::adopt(new TestTransaction());
    BaseDictionary* small = DistantObjectTransaction::newRequestMessage();
    small->setCStringForCStringKey("docs", "path");
    BaseDictionary* large = DistantObjectTransaction::newResponseMessage(true);
    large->setObjectForCStringKey(bufferOf(randomBytes(40000, 1)), "blob");

    std::vector<std::vector<uint32_t>> packetSizes;
    std::string stream;
    // Both messages go through the same transaction, so they share one zlib stream: the header
    // stands once, at the very front, and the second message continues where the first was
    // flushed. No thread competes for the packets here, so the inner loop takes them until the
    // queue is empty.
    for (BaseDictionary* message : {small, large}) {
        ASSERT_TRUE(transaction->sendMessage(message));
        std::vector<uint32_t> sizes;
        while (BaseBuffer* packet = transaction->nextOutgoingPacket()) {
            sizes.push_back(packet->length());
            stream.append(packet->bytes(), packet->length());
        }
        packetSizes.push_back(sizes);
        // A full flush ends every message.
        ASSERT_GE(stream.size(), 4u);
        // These four bytes are the empty stored block that a zlib flush leaves behind. They let
        // the peer decode a message in full although the stream stays open for the next one. The
        // length is given explicitly because the literal starts with a zero byte.
        EXPECT_EQ(stream.substr(stream.size() - 4), std::string("\x00\x00\xff\xff", 4));
    }
    ASSERT_EQ(packetSizes[0].size(), 1u);
    // The blob alone is 40000 bytes, which is 2 * 16384 + 7232. The other entries and the zlib
    // framing add a little to the rest, so the third packet is short but its exact size is not
    // fixed.
    ASSERT_EQ(packetSizes[1].size(), 3u);
    EXPECT_EQ(packetSizes[1][0], 16384u);
    EXPECT_EQ(packetSizes[1][1], 16384u);
    EXPECT_LT(packetSizes[1][2], 16384u);
    // zlib wrapper, fastest level.
    EXPECT_EQ(stream.substr(0, 2), std::string("\x78\x01", 2));

    // An independent inflater gets back the two items, byte for byte.
    const std::string compressed = folder.file("stream.z");
    TemporaryFolder::write(compressed, stream);
    // A decompressobj is used because the stream has been flushed but not finished: it has no
    // final block and no checksum, and zlib.decompress would reject it as incomplete.
    const std::string inflated = commandOutput(
        "python3 -c 'import sys, zlib; sys.stdout.buffer.write(zlib.decompressobj().decompress(open(sys.argv[1], \"rb\").read()))' " +
        compressed);
    std::string expected;
    // The messages are serialized again and simply joined. That the inflated bytes equal this
    // shows that the items follow each other in the stream with no separator or length between
    // them.
    for (BaseDictionary* message : {small, large}) {
        auto* buffer = new (0) BaseBuffer();
        ASSERT_TRUE(BaseSerializer::writeObjectToStream(message, buffer));
        expected.append(buffer->bytes(), buffer->length());
    }
    // The sizes are compared by value, so a mismatch prints two numbers. The contents are compared
    // inside EXPECT_TRUE to keep some 40000 binary bytes out of the log.
    EXPECT_EQ(inflated.size(), expected.size());
    EXPECT_TRUE(inflated == expected);
}

// A path named by the peer is resolved under the root, and absolutePath gives null when it would
// leave it. A leading slash still means the root. "docs/../../x" steps into docs, back to the root
// and then above it, so it is refused. Links count by where they lead: "in" points to docs and
// passes, "out" does not. Parts that do not exist yet are allowed in "docs/new/file", but
// "out/new" is refused because of the link before it.
TEST(DistantObjectTransactionTest, PeerPathsStayUnderTheRoot)
{
    BaseAutoreleasePool pool;
    TemporaryFolder root("pelindor-distant-root");
    TemporaryFolder outside("pelindor-distant-outside");
    ASSERT_EQ(::mkdir(root.file("docs").c_str(), 0700), 0);
    ASSERT_EQ(::symlink(outside.path().c_str(), root.file("out").c_str()), 0);
    ASSERT_EQ(::symlink(root.file("docs").c_str(), root.file("in").c_str()), 0);
    auto transaction = BaseRef<TestTransaction>::adopt(new TestTransaction());
    transaction->setRootPath(baseString(root.path().c_str()));
    struct Case {
        const char* relative;
        bool allowed;
    } cases[] = {
        {"docs", true}, {"/docs", true}, {"docs/new/file", true}, {"in", true},
        {"../x", false}, {"docs/../../x", false}, {"out", false}, {"out/new", false},
    };
    for (const Case& c : cases) {
        BaseString* path = transaction->absolutePath(baseString(c.relative));
        EXPECT_EQ(path != nullptr, c.allowed) << c.relative;
        if (path) {
            // The slash belongs to the prefix. With a root of /tmp/ab, a path such as /tmp/abc/x
            // would otherwise pass as lying inside it.
            EXPECT_EQ(std::string(path->view()).rfind(root.path() + "/", 0), 0u) << c.relative;
        }
    }
}

// ---- over a connection ---------------------------------------------------------

class DistantTransactionsTest : public DistantPair {
protected:
    // Raised by a twin's progress and by the test; they outlive the twins'
    // threads, which end in TearDown.
    TestSignal reached;
    TestSignal proceed;
    std::atomic<bool> cut {false};

    // A file of that many random bytes in the client's folder; its path.
    std::string clientFile(const std::string& name, size_t length, unsigned seed = 7)
    {
        TemporaryFolder::write(clientRoot.file(name), randomBytes(length, seed));
        return clientRoot.file(name);
    }
    // The request of a transfer of that file.
    BaseDictionary* fileRequest(const std::string& path, bool resumable = false, BaseArray* slices = nullptr)
    {
        auto* file = new (0) BaseFile(baseString(path.c_str()), BaseFileModeExisting);
        if (resumable)
            file->markResumableIfLarge();
        // The slices describe what the peer already holds. The file compares them with its own
        // content and moves its starting offset past the part that agrees; transferred() tells the
        // offset afterwards.
        if (slices)
            file->resumeOffsetFromSlices(slices);
        auto* request = new (0) BaseDictionary();
        request->setObjectForCStringKey(file, "file");
        return request;
    }
};

// The sizes are the edges and one ordinary case: an empty file, a single byte, and 3 MiB (3145728
// bytes), which needs many packets. The length is part of the name, so no round can pass on a file
// left by the one before.
TEST_F(DistantTransactionsTest, FilesOfEverySizeArriveWhole)
{
    for (size_t length : {size_t(0), size_t(1), size_t(3) << 20}) {
        BaseAutoreleasePool pool;
        const std::string name = "file-" + std::to_string(length) + ".bin";
        const std::string sent = clientFile(name, length);
        auto transaction = BaseRef<TestTransaction>::adopt(new TestTransaction(fileRequest(sent)));
        ASSERT_TRUE(run(transaction.get())) << length;
        EXPECT_EQ(transaction->state(), DistantObjectTransaction::Complete) << length;
        // No wait is needed here. The twin answers from handleRequest, which gets the message once
        // its file has been read, so a requester that is Complete means that the server's file is
        // in place.
        EXPECT_EQ(md5Of(serverRoot.file(name)), md5Of(sent)) << length;
        EXPECT_TRUE(stagingFilesOf(serverRoot.file(name)).empty()) << length;
    }
    EXPECT_EQ(clientEvents.ended.load(), 3);
    EXPECT_EQ(clientEvents.failed.load(), 0);
}

// Records what a multiplexer tells its owner; the first start blocks until
// the test lets it go.
class BlockingTransactionsDelegate : public RecordingTransactionsDelegate {
public:
    void transactionDidStart(DistantObjectTransaction* transaction) override
    {
        RecordingTransactionsDelegate::transactionDidStart(transaction);
        call.block();
    }
    BlockedDelegateCall call;
};

TEST_F(DistantTransactionsTest, ASlowDelegateHoldsUpNoListAndClearingItWaitsForItsCall)
{
    // Lives on the stack while `client` goes on into TearDown, so the multiplexer must have let go
    // of it before the test body returns. The clearing below does that as well as being the thing
    // tested.
    BlockingTransactionsDelegate blocking;
    client->setDelegate(&blocking);
    auto transaction = BaseRef<TestTransaction>::adopt(new TestTransaction());
    client->addTransaction(transaction.get(), true);
    ASSERT_TRUE(blocking.call.awaitBlocked());
    // The call on the transaction's thread holds no lock of the multiplexer.
    std::atomic<bool> counted {false};
    // Asks from a thread of its own. If the multiplexer held its list's lock during the delegate
    // call, transactionCount() would hang; this way that shows as a failed wait instead of
    // stopping the test here. The join comes after the blocked call has been let go.
    std::thread counter([&] {
        counted = client->transactionCount() == 1;
    });
    EXPECT_TRUE(awaitCondition([&] { return counted.load(); }));
    EXPECT_TRUE(blocking.call.clearWhileBlocked([&] { client->setDelegate(nullptr); },
                                                [&] { return client->delegate() == nullptr; }));
    counter.join();
    // The transaction goes on; its end reaches nobody.
    EXPECT_TRUE(awaitCondition([&] { return transaction->state() == DistantObjectTransaction::Complete; }));
    EXPECT_EQ(blocking.started.load(), 1);
    EXPECT_EQ(blocking.ended.load(), 0);
}

TEST_F(DistantTransactionsTest, ListsAFolderWithoutHiddenEntriesAndWithSyncIdentifiers)
{
    // The identifier reader is one setting for the whole process, so the destructor takes it back
    // however the test ends, and later listings run without it. A folder without a marker yields
    // null, and its entry then has no "sync_uuid".
    struct Reader {
        Reader()
        {
            DistantDirectoryContentTransaction::setFolderIdentifierReader([](BaseString* folder) -> BaseString* {
                const std::string marker = std::string(folder->view()) + "/.marker";
                return pathExists(marker) ? BaseString::stringWithCString(readFile(marker).c_str()) : nullptr;
            });
        }
        ~Reader() { DistantDirectoryContentTransaction::setFolderIdentifierReader(nullptr); }
    } reader;
    const std::string tree = serverRoot.file("tree");
    ASSERT_EQ(::mkdir(tree.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((tree + "/synced").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((tree + "/plain").c_str(), 0700), 0);
    TemporaryFolder::write(tree + "/synced/.marker", "uuid-1");
    TemporaryFolder::write(tree + "/a.txt", "abc");
    TemporaryFolder::write(tree + "/.hidden", "x");
    // Lies beside the listed folder, not in it, so it does not appear among the entries below. It
    // leads to the client's folder, outside the server's root, and is used for the refusals.
    ASSERT_EQ(::symlink(clientRoot.path().c_str(), serverRoot.file("out").c_str()), 0);

    auto listing =
        BaseRef<DistantDirectoryContentTransaction>::adopt(new DistantDirectoryContentTransaction(baseString("tree")));
    ASSERT_TRUE(run(listing.get()));
    EXPECT_EQ(listing->state(), DistantObjectTransaction::Complete);
    ASSERT_NE(listing->objectForCStringKey("pathsList"), nullptr);
    const std::map<std::string, std::string> entries = listedEntries(listing.get(), "sync_uuid");
    // "-" is how listedEntries shows an entry without the key: the file and the unmarked folder
    // have none. The name .hidden must be missing altogether.
    EXPECT_EQ(entries, (std::map<std::string, std::string>{{"a.txt", "-"}, {"plain", "-"}, {"synced", "uuid-1"}}));

    // A file, a way up and a link out are no folders to list: the requester
    // completes without a list.
    for (const char* path : {"tree/a.txt", "../", "out", "missing"}) {
        BaseAutoreleasePool pool;
        auto refused = BaseRef<DistantDirectoryContentTransaction>::adopt(
            new DistantDirectoryContentTransaction(baseString(path)));
        ASSERT_TRUE(run(refused.get())) << path;
        EXPECT_EQ(refused->state(), DistantObjectTransaction::Complete) << path;
        // The state does not tell a refusal from a listing, as both end Complete. Code that uses a
        // listing has to check for the missing pathsList.
        EXPECT_EQ(refused->objectForCStringKey("pathsList"), nullptr) << path;
    }
}

TEST_F(DistantTransactionsTest, EnvelopesOfTransactionsTakeTurnsOnTheConnection)
{
    // Envelopes are recorded where the server would route them.
    struct Recorder : public DistantObjectDelegate {
        void didReceiveObject(BaseObject* object, DistantObjectsCenter*) override
        {
            DistantEnvelope envelope;
            // Objects that are not envelopes are passed over, so count() is the number of packets
            // that transactions have sent.
            if (!DistantEnvelope::read(object, envelope))
                return;
            std::lock_guard<std::mutex> guard(lock);
            order.emplace_back(envelope.transactionId, envelope.packet->length());
            types.push_back(envelope.type);
        }
        // Each accepted connection has an endpoint of its own, and its objects are told to that
        // endpoint's delegate, so the recorder has to install itself there too. The reference is
        // kept so that the endpoint can be closed at the end of the test.
        void didConnect(DistantObjectsCenter* center) override
        {
            std::lock_guard<std::mutex> guard(lock);
            centers.push_back(BaseRef<DistantObjectsCenter>::retain(center));
            center->setDelegate(this);
        }
        size_t count()
        {
            std::lock_guard<std::mutex> guard(lock);
            return order.size();
        }
        std::mutex lock;
        std::vector<std::pair<int32_t, uint32_t>> order;
        std::vector<int32_t> types;
        std::vector<BaseRef<DistantObjectsCenter>> centers;
    };
    auto recorder = BaseRef<Recorder>::adopt(new Recorder());
    // A second server is used because the fixture's vault would put a multiplexer on the
    // connection and hand the envelopes to twins. Port 0 lets the system choose a free port, which
    // port() then gives to the client.
    auto plain = BaseRef<DistantObjectsCenter>::retain(DistantObjectsCenter::createServer(0, nullptr, nullptr, "127.0.0.1"));
    plain->setDelegate(recorder.get());
    auto center = BaseRef<DistantObjectsCenter>::retain(DistantObjectsCenter::createClient("127.0.0.1", plain->port()));
    ASSERT_TRUE(center);
    ASSERT_EQ(TestLogin::login(center.get()), 0);
    auto multiplexer = BaseRef<ConcurrentTransactionsCenter>::adopt(new ConcurrentTransactionsCenter(center.get(), nullptr));

    auto* blob = new (0) BaseDictionary();
    blob->setObjectForCStringKey(bufferOf(randomBytes(40000, 3)), "blob");
    auto large = BaseRef<TestTransaction>::adopt(new TestTransaction(blob));
    auto small =
        BaseRef<DistantDirectoryContentTransaction>::adopt(new DistantDirectoryContentTransaction(baseString("x")));
    // The passes are driven here, not by the sender thread, so that both
    // transactions are live from the first pass whatever the timing.
    multiplexer->stop();
    // Both messages are queued by hand before the first pass, and the transactions are then added
    // with false so that they are not started a second time.
    large->begin();
    small->begin();
    multiplexer->addTransaction(large.get(), false);
    multiplexer->addTransaction(small.get(), false);
    while (multiplexer->sendPass()) {
    }
    // Four envelopes are expected: three for the 40000 random bytes, which do not fit into two
    // packets of 16384, and one for the short listing request.
    ASSERT_TRUE(awaitCondition([&] { return recorder->count() == 4; }));
    {
        std::lock_guard<std::mutex> guard(recorder->lock);
        std::vector<uint32_t> largeSizes;
        // Positions in order of arrival. An order of large, small, large, large meets the check at
        // the end of this block; large, large, large, small would mean that the long message had
        // held up the short one.
        size_t smallAt = 0;
        size_t lastLargeAt = 0;
        for (size_t i = 0; i < recorder->order.size(); ++i) {
            if (recorder->order[i].first == large->transactionId()) {
                largeSizes.push_back(recorder->order[i].second);
                lastLargeAt = i;
                EXPECT_EQ(recorder->types[i], kTestTransfer);
            } else {
                EXPECT_EQ(recorder->order[i].first, small->transactionId());
                EXPECT_EQ(recorder->types[i], kDistantFolderListing);
                smallAt = i;
            }
        }
        ASSERT_EQ(largeSizes.size(), 3u);
        EXPECT_EQ(largeSizes[0], 16384u);
        EXPECT_EQ(largeSizes[1], 16384u);
        EXPECT_LT(largeSizes[2], 16384u);
        // The small one did not wait for the large one to be sent whole.
        EXPECT_LT(smallAt, lastLargeAt);
    }
    center->close();
    multiplexer->stop();
    multiplexer = nullptr;
    for (auto& endpoint : recorder->centers)
        endpoint->close();
    plain->close();
}

TEST_F(DistantTransactionsTest, BothSidesStartTransactionsWithTheSameIdWithoutMixingThem)
{
    std::vector<BaseRef<TestTransaction>> clientTwins;
    // Without a maker the client's multiplexer has no twin for a transaction the server starts.
    // The twins are also kept here, so that what they received can be read after they have ended.
    clientEvents.makeTwin = [&](int32_t type) -> DistantObjectTransaction* {
        if (type != kTestTransfer)
            return nullptr;
        auto* twin = new TestTransaction();
        clientTwins.push_back(BaseRef<TestTransaction>::retain(twin));
        return twin;
    };
    auto* fromClient = new (0) BaseDictionary();
    fromClient->setCStringForCStringKey("client", "sender");
    auto* fromServer = new (0) BaseDictionary();
    fromServer->setCStringForCStringKey("server", "sender");
    auto ours = BaseRef<TestTransaction>::adopt(new TestTransaction(fromClient));
    auto theirs = BaseRef<TestTransaction>::adopt(new TestTransaction(fromServer));
    // Both sides run in this process and share its id counter, so their ids would differ by
    // themselves. Two separate processes can well pick the same one; setting it before either
    // transaction is added brings that about.
    theirs->setTransactionId(ours->transactionId());
    BaseRef<ConcurrentTransactionsCenter> serverSide = vault->multiplexer(0);
    ASSERT_TRUE(serverSide);
    serverSide->addTransaction(theirs.get(), true);
    ASSERT_TRUE(run(ours.get()));
    ASSERT_TRUE(awaitCondition([&] { return theirs->state() < 0; }));
    EXPECT_EQ(ours->state(), DistantObjectTransaction::Complete);
    EXPECT_EQ(theirs->state(), DistantObjectTransaction::Complete);
    // Each request reached the other side's twin.
    ASSERT_TRUE(twin(0));
    // The "sender" entry tells whose request arrived. If the id alone decided where an envelope
    // goes, a request could land at the other side's requester instead of at a new twin.
    EXPECT_EQ(std::string(twin(0)->received()->stringForCStringKey("sender", nullptr)->view()), "client");
    ASSERT_EQ(clientTwins.size(), 1u);
    EXPECT_EQ(std::string(clientTwins[0]->received()->stringForCStringKey("sender", nullptr)->view()), "server");
    // Only this extra reference goes; the vault keeps its own until closeAll.
    serverSide = nullptr;
    // The client's twin goes before the multiplexer that made it.
    disconnect();
    clientTwins.clear();
}

TEST_F(DistantTransactionsTest, ACancelledTransferIsRemovedFiveSecondsLater)
{
    // Stands before the transfer, so that the cancel and the later sweep read the same settable
    // time.
    ManualTransactionClock clock;
    prepareTwin = [this](TestTransaction* twin) {
        // Holds the twin at its first bytes. With 8 MiB to send, the transfer is then surely under
        // way and unfinished when the test cancels it.
        twin->onProgress = [this](int64_t bytes) {
            if (bytes > 0) {
                reached.raise();
                proceed.wait();
            }
        };
    };
    const std::string sent = clientFile("big.bin", size_t(8) << 20);
    auto transaction = BaseRef<TestTransaction>::adopt(new TestTransaction(fileRequest(sent)));
    client->addTransaction(transaction.get(), true);
    ASSERT_TRUE(reached.wait());
    transaction->cancel();
    // The cancel itself takes effect at once: the state changes and the delegate is told before
    // cancel() returns. Only the removal from the multiplexer's list waits, which is why the count
    // is still 1.
    EXPECT_EQ(transaction->state(), DistantObjectTransaction::Cancelled);
    EXPECT_EQ(clientEvents.ended.load(), 1);
    EXPECT_EQ(client->transactionCount(), 1u);
    // The twin reads again first: while it stalls, the socket is full and the
    // client's sender thread, which also sweeps ended transactions, waits in
    // its send.
    proceed.raise();
    // One second more than the delay, so that the removal is due without the test sleeping through
    // it.
    clock.advance(6);
    EXPECT_TRUE(awaitCondition([&] { return client->transactionCount() == 0; }));
    // The twin never gets the rest; nothing of the file is in place.
    EXPECT_FALSE(pathExists(serverRoot.file("big.bin")));
}

TEST_F(DistantTransactionsTest, ACutTransferResumesFromItsPartialFile)
{
    const size_t length = size_t(16) << 20;
    prepareTwin = [this](TestTransaction* twin) {
        twin->onProgress = [this](int64_t bytes) {
            // Half of 21 MiB, written so to stay in whole numbers: 10.5 MiB, or 11010048 bytes.
            // That is well into the 16 MiB file, with a good part still to come when the
            // connection is cut.
            const int64_t cutAfter = (int64_t(21) << 20) / 2;
            // The exchange lets one call through. Later progress, and the twin of the resumed
            // transfer, which gets this same handler, run on without stopping.
            if (bytes > cutAfter && !cut.exchange(true)) {
                reached.raise();
                proceed.wait();
            }
        };
    };
    const std::string sent = clientFile("large.bin", length, 11);
    auto first = BaseRef<TestTransaction>::adopt(new TestTransaction(fileRequest(sent, true)));
    client->addTransaction(first.get(), true);
    ASSERT_TRUE(reached.wait());
    // The connection is cut while the twin is still held, and only then is the twin let go. In the
    // other order the transfer might finish before the cut, and no partial file would be left.
    disconnect();
    proceed.raise();
    const std::string partial = serverRoot.file(".large.bin.partial");
    // The server has cancelled the twin and ended its reader: the partial
    // file is final.
    ASSERT_TRUE(awaitCondition([&] { return vault->twins.closed.load() == 1; }));
    EXPECT_EQ(twinState(0), DistantObjectTransaction::Cancelled);
    EXPECT_EQ(first->state(), DistantObjectTransaction::Cancelled);
    first = nullptr;
    releaseTwins();
    ASSERT_TRUE(pathExists(partial));
    EXPECT_FALSE(pathExists(serverRoot.file("large.bin")));

    // The sender goes on from the slices both sides agree on.
    BaseAutoreleasePool pool;
    // The checksums are read straight from the server's partial file, in place of a message that
    // would bring them to the sender.
    auto* received = new (0) BaseFile(baseString(partial.c_str()), BaseFileModeExisting);
    BaseArray* slices = received->sliceChecksums();
    connect();
    BaseDictionary* request = fileRequest(sent, true, slices);
    // Every byte received so far is the sender's: it goes on after them.
    EXPECT_EQ(static_cast<BaseFile*>(request->objectForCStringKey("file"))->transferred(), received->size());
    // Makes sure that the resume was worth testing: more than one slice has arrived, so the offset
    // compared above is not a trivial one.
    EXPECT_GT(received->size(), BaseFile::kSliceLength);
    auto second = BaseRef<TestTransaction>::adopt(new TestTransaction(request));
    ASSERT_TRUE(run(second.get()));
    EXPECT_EQ(second->state(), DistantObjectTransaction::Complete);
    EXPECT_EQ(md5Of(serverRoot.file("large.bin")), md5Of(sent));
    EXPECT_FALSE(pathExists(partial));
}

TEST_F(DistantTransactionsTest, AClosedConnectionCancelsEveryTransactionAndIsToldOnce)
{
    // A twin that does not answer keeps both ends open, so the closing connection is what ends
    // them.
    prepareTwin = [](TestTransaction* twin) { twin->answers = false; };
    auto pending = BaseRef<TestTransaction>::adopt(new TestTransaction(fileRequest(clientFile("one.bin", 1))));
    client->addTransaction(pending.get(), true);
    ASSERT_TRUE(awaitCondition([&] {
        // Two things are awaited: the twin exists as soon as its first packet is routed, but its
        // request is there only after the whole message has been read.
        BaseRef<TestTransaction> first = twin(0);
        return first.get() && first->received().get();
    }));
    disconnect();
    EXPECT_TRUE(awaitCondition([&] { return vault->twins.closed.load() == 1; }));
    EXPECT_EQ(twinState(0), DistantObjectTransaction::Cancelled);
    EXPECT_EQ(pending->state(), DistantObjectTransaction::Cancelled);
    // A cancel counts as an end for the owner on each side, once per transaction. The server's
    // count is read after `closed` has been seen, the client's after disconnect() has returned.
    EXPECT_EQ(vault->twins.ended.load(), 1);
    EXPECT_EQ(clientEvents.ended.load(), 1);
}

// The client runs in a process of its own.
TEST(DistantTwoProcessesTest, AnotherProcessListsAFolder)
{
    if (!forkedChildMayStartThreads())
        GTEST_SKIP() << "ThreadSanitizer cannot follow a child that starts threads in a process that has some; run alone";
    // The child is made before the parent has a server or a login of its own, so it shares neither
    // with it and first waits to be told the port.
    ChildProcess child([](ChildProcess& self) {
        std::optional<std::string> port = self.receive();
        BaseAutoreleasePool pool;
        auto center = BaseRef<DistantObjectsCenter>::retain(
            DistantObjectsCenter::createClient("127.0.0.1", static_cast<uint16_t>(port ? std::stoi(*port) : 0)));
        if (!center || TestLogin::login(center.get()) != 0) {
            // A text is sent even on failure, so the parent's comparison fails with the reason in
            // view.
            self.send("no login");
            return;
        }
        RecordingTransactionsDelegate events;
        auto multiplexer = BaseRef<ConcurrentTransactionsCenter>::adopt(new ConcurrentTransactionsCenter(center.get(), &events));
        // An empty path asks for the root folder itself.
        auto listing =
            BaseRef<DistantDirectoryContentTransaction>::adopt(new DistantDirectoryContentTransaction(baseString("")));
        multiplexer->addTransaction(listing.get(), true);
        awaitCondition([&] { return listing->state() < 0; });
        // The set sorts the names. A folder gives its entries in no promised order, and the parent
        // compares one fixed text, "a.txt;b.txt;", although b.txt was written first.
        std::set<std::string> names;
        if (auto* list = dynamic_cast<BaseArray*>(listing->objectForCStringKey("pathsList"))) {
            for (BaseArray::ConstIterator it(list); it; it.next())
                names.insert(std::string(static_cast<BaseDictionary*>(it.object())->stringForCStringKey("fa_name", nullptr)->view()));
        }
        std::string line;
        for (const std::string& name : names)
            line += name + ";";
        self.send(line);
        center->close();
        multiplexer->stop();
    });
    BaseAutoreleasePool pool;
    TestLogin login;
    TemporaryFolder root("pelindor-distant-peer");
    TemporaryFolder::write(root.file("b.txt"), "b");
    TemporaryFolder::write(root.file("a.txt"), "a");
    auto vault = BaseRef<TestVault>::adopt(new TestVault());
    vault->twins.makeTwin = [&](int32_t type) -> DistantObjectTransaction* {
        if (type != kDistantFolderListing)
            return nullptr;
        auto* twin = new DistantDirectoryContentTransaction(nullptr);
        twin->setRootPath(baseString(root.path().c_str()));
        return twin;
    };
    auto server = BaseRef<DistantObjectsCenter>::retain(DistantObjectsCenter::createServer(0, nullptr, nullptr, "127.0.0.1"));
    server->setDelegate(vault.get());
    // The port goes out last, when the login, the vault and its maker of twins are in place,
    // because the child connects as soon as it has it.
    ASSERT_TRUE(child.send(std::to_string(server->port())));
    EXPECT_EQ(child.receive(), std::optional<std::string>("a.txt;b.txt;"));
    EXPECT_TRUE(child.wait());
    server->close();
    vault->closeAll();
}

}  // namespace
