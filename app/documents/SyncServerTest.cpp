/*
 * Runs the synchronisation server and a desktop client in one process, connected over the loopback
 * address, and checks what ends up in the folders of both sides. The fixture signs the device in
 * to a fake account service, starts the server, logs a client in with the pairing secret's digest
 * and runs transactions through `run`, which keeps the main loop turning until they end. Logging
 * in is not enough: a test calls `handshake` on its connection before it expects other
 * transactions to be served. Account names come from global variables, so a test can change who is
 * signed in on either side between two transactions.
 */
#include "app/documents/SyncServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <random>

#include "pelindor/navdocs/DistantSynchronizationTransaction.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/crypto/BaseMD5.h"
#include "pelindor/navdocs/DistantFileSystemOperationTransaction.h"
#include "pelindor/navdocs/PelinFileTransferTransaction.h"
#include "pelindor/navdocs/PelinFinalizeSyncTransaction.h"
#include "pelindor/navdocs/SyncTransactionCodes.h"
#include "pelindor/navdocs/PelinSyncDistantObjectDelegate.h"
#include "pelindor/navdocs/PelinStoragePathBrowseTransaction.h"
#include "pelindor/navdocs/PelinSyncHandshakeTransaction.h"
#include "pelindor/navdocs/PelinSyncTransaction.h"
#include "pelindor/navdocs/SyncStorageTestSupport.h"
#include "pelindor/navdocs/SyncTestSupport.h"
#include "pelindor/services/ServicesTestSupport.h"
#include "qlx/distant/DistantLoginSettings.h"
#include "qlx/distant/DistantTestSupport.h"
#include "qlx/eventloop/EventLoopTestSupport.h"
#include "qlx/files/BaseFile.h"
#include "qlx/notification/NotificationCenter.h"

namespace {

// The number of the routes' data folder; in coded paths such as "/7/a.nav" it is the first part.
constexpr int kRoutes = 7;

// The account each side is signed in to: the device's through its online
// services client and settings, the desktop's as the test says.
std::atomic<OnlineServicesDiscovery*> deviceServices {nullptr};
// The account readers are plain functions and cannot reach the fixture, so what they read is kept
// in globals. `SetUp` fills these and `TearDown` clears the device's two.
std::atomic<BaseUserDefaults*> deviceSettings {nullptr};
std::atomic<const char*> desktopAccount {"pilot"};

// Takes the place of the server's own reader, which asks the shared services client; this one asks
// the client the fixture has made. Without a client, or with one that is signed out, the account
// is null.
BaseString* deviceAccount()
{
    OnlineServicesDiscovery* services = deviceServices.load();
    return services && services->isLoggedIn() ? AccountCredentials::login(deviceSettings.load()) : nullptr;
}

// A null `desktopAccount` plays a desktop that nobody is signed in to.
BaseString* desktopUser()
{
    const char* account = desktopAccount.load();
    return account ? BaseString::stringWithCString(account) : nullptr;
}

// Answers the synchronisation's question about deletions as told, and
// remembers what it was asked.
class DeletionsAnswerer : public BaseObject {
public:
    enum Answer { confirm, refuse, stayQuiet };
    DeletionsAnswerer()
    {
        NotificationCenter::defaultCenter()->addObserver(
            this, baseString(DistantSynchronizationTransaction::kConfirmDeletionsRequest));
    }
    ~DeletionsAnswerer() override { NotificationCenter::defaultCenter()->removeObserverFromAllNames(this); }
    // Counts the request and notes its category before answering, so a test can check both even
    // when no answer is sent. An answer is a notification of its own that carries "confirmed" as 1
    // or 0; the return value is null in each case.
    BaseObject* handleRequest(BaseString*, BaseObject* data, BaseObject* sender) override
    {
        ++asked;
        auto* details = dynamic_cast<BaseDictionary*>(data);
        BaseString* category = details ? details->stringForCStringKey("cat", nullptr) : nullptr;
        lastCategory = category ? std::string(category->view()) : "";
        // No response is posted here. `onQuiet` gives the test the moment at which the question is
        // open, to move the clock past the timeout.
        if (answer == stayQuiet) {
            onQuiet();
            return nullptr;
        }
        auto* response = new (0) BaseDictionary();
        response->setObjectForCStringKey(new (0) BaseNumber(answer == confirm ? 1 : 0), "confirmed");
        NotificationCenter::defaultCenter()->postNotification(
            baseString(DistantSynchronizationTransaction::kDeletionsConfirmationResponse), response, sender, nullptr);
        return nullptr;
    }
    Answer answer = confirm;
    std::function<void()> onQuiet = [] {};
    int asked = 0;
    std::string lastCategory;
};

// The progress a synchronisation announces, in the order the loop delivers it.
class ProgressRecorder : public BaseObject {
public:
    ProgressRecorder()
    {
        NotificationCenter::defaultCenter()->addObserver(this, baseString(PelinSyncTransaction::kProgressNotification));
    }
    ~ProgressRecorder() override { NotificationCenter::defaultCenter()->removeObserverFromAllNames(this); }
    BaseObject* handleRequest(BaseString*, BaseObject* data, BaseObject*) override
    {
        if (auto* details = dynamic_cast<BaseDictionary*>(data))
            values.push_back(details->doubleForCStringKey(PelinSyncTransaction::kProgressNotification, -1));
        return nullptr;
    }
    // Both ends count as inside. The test looks for some value in a range because the number of
    // steps announced is not fixed.
    bool anyWithin(double from, double to) const
    {
        return std::any_of(values.begin(), values.end(), [&](double v) { return v >= from && v <= to; });
    }
    std::vector<double> values;
};

// The device's files are in `device`, a tree of numbered data folders, and the desktop's in
// `desktop`, a single folder. Both are made afresh for each test, as are the server and the
// connection; the fake account service is shared by the suite.
class SyncServerTest : public ServicesTest {
protected:
    void SetUp() override
    {
        // Skipping here leaves the server and the client null, and `TearDown` still runs, so it
        // has to cope with that.
        if (!commandInstalled("python3") || !commandInstalled("openssl"))
            GTEST_SKIP() << "python3 or openssl is not installed (scripts/setup installs them): test skipped";
        // Made by the first test that gets this far and used again by the later ones.
        if (!fake)
            fake = std::make_unique<FakeServices>(std::vector<std::string> {"--account", "pilot:s3cret"});
        ASSERT_TRUE(fake->ok());
        useServices(*fake, "pilot", "s3cret");
        services = newClient(1);
        // The login is answered asynchronously, and until it is, the device counts as signed out
        // and a handshake could not succeed.
        ASSERT_TRUE(pumpUntil([&] { return services->isLoggedIn(); }));
        deviceServices.store(services.get());
        deviceSettings.store(store.get());
        desktopAccount.store("pilot");

        // Port 0 lets the system choose a free port, so tests do not collide with a running
        // server; `server->port()` tells which one it became.
        store->setObjectForKey(new (0) BaseNumber(0), baseString(SyncServer::kPortKey));
        server = adoptRef(SyncServer::startAtLaunch(store.get(), baseString("Test device"), "127.0.0.1"));
        // `startAtLaunch` has just registered its own account reader, so the test's reader must be
        // set after it, not before.
        PelinSyncHandshakeTransaction::setSignedInUserReader(deviceAccount);
        connect();
    }
    void TearDown() override
    {
        // The client goes before the server it talks to. The readers are static and outlive the
        // fixture, so they are reset before the globals they use are cleared.
        disconnect();
        if (server)
            server->stop();
        server = nullptr;
        PelinSyncHandshakeTransaction::setSignedInUserReader(nullptr);
        DistantDirectoryContentTransaction::setFolderIdentifierReader(nullptr);
        deviceServices.store(nullptr);
        deviceSettings.store(nullptr);
    }

    void connect()
    {
        // `createClient` does not hand over a reference, so one is retained here, whereas the
        // `new` objects of this fixture are adopted.
        clientCenter = BaseRef<DistantObjectsCenter>::retain(DistantObjectsCenter::createClient("127.0.0.1", server->port()));
        ASSERT_TRUE(clientCenter);
        // A login result of 0 means admitted. The password is computed at this moment, so a
        // connection made after the secret was replaced uses the new one.
        ASSERT_EQ(clientCenter->login(DistantLoginSettings::clientIdentity(store.get()), baseString(""),
                                      SyncServer::loginPassword()),
                  0);
        client = adoptRef(new ConcurrentTransactionsCenter(clientCenter.get(), &clientEvents));
    }
    // The null checks allow a call after a failed `connect` and a second call in `TearDown`, when
    // a test has already disconnected.
    void disconnect()
    {
        if (clientCenter)
            clientCenter->close();
        if (client)
            client->stop();
        client = nullptr;
        clientCenter = nullptr;
    }

    // Runs the transaction from the desktop, the main loop turning, until it ends.
    // A failure is also told to the multiplexer's delegate: once it has been, lastError is its text.
    int32_t run(DistantObjectTransaction* transaction)
    {
        client->addTransaction(transaction, true);
        // The states in which a transaction has ended, `Complete` and `Failed`, are negative, and
        // the steps on the way are not.
        EXPECT_TRUE(pumpUntil([&] { return transaction->state() < 0; }));
        if (transaction->state() == DistantObjectTransaction::Failed) {
            EXPECT_TRUE(pumpUntil([&] { return clientEvents.failed.load() > failuresSeen; }));
        }
        // The delegate's count runs on through the whole test, so the failures seen so far are
        // remembered; otherwise an earlier failure would end the next wait too soon.
        failuresSeen = clientEvents.failed.load();
        return transaction->state();
    }
    bool handshake()
    {
        auto handshake = adoptRef(new PelinSyncHandshakeTransaction(desktopUser));
        return run(handshake.get()) == DistantObjectTransaction::Complete;
    }
    // A synchronisation of the routes from the desktop's folder.
    BaseRef<PelinSyncTransaction> synchronise()
    {
        auto sync = adoptRef(new PelinSyncTransaction(kRoutes, baseString(desktop.path().c_str())));
        (void)run(sync.get());
        // The transaction is returned whether it succeeded or not, so the caller can look at its
        // state, its paths and its byte counts.
        return sync;
    }
    std::string deviceFile(const std::string& name) const { return device.file(kRoutes, name); }
    std::string desktopFile(const std::string& name) const { return desktop.file(name); }
    // The content of the file, or "-" when there is none.
    static std::string contentOf(const std::string& path)
    {
        // The "-" matches the notation of the decision table below and tells an absent file from
        // an empty one.
        return std::filesystem::exists(path) ? TemporaryFolder::read(path) : "-";
    }
    std::string lastError()
    {
        // The error list is filled by the delegate's callbacks, so it is read under the same lock.
        std::lock_guard<std::mutex> guard(clientEvents.lock);
        return clientEvents.errors.empty() ? "" : clientEvents.errors.back();
    }

    // One fake for the suite: it keeps no state between the tests' logins.
    static void TearDownTestSuite() { fake.reset(); }
    static inline std::unique_ptr<FakeServices> fake;
    BaseRef<OnlineServicesDiscovery> services;
    SyncStorageTree device {"pelindor-sync-device"};
    TemporaryFolder desktop {"pelindor-sync-desktop"};
    BaseRef<SyncServer> server;
    BaseRef<DistantObjectsCenter> clientCenter;
    RecordingTransactionsDelegate clientEvents;
    int failuresSeen = 0;
    BaseRef<ConcurrentTransactionsCenter> client;
    // Present in each test and confirming by default, so a synchronisation that wants to delete
    // something is answered even when the test is about something else.
    DeletionsAnswerer deletions;
};

TEST_F(SyncServerTest, OnlyTheSameSignedInAccountIsAdmitted)
{
    // The cases share one connection, and the first is admitted. The others show that an earlier
    // success does not let a later handshake with a wrong account through.
    struct Case {
        const char* what;
        const char* desktop;
        bool deviceSignedIn;
        int32_t state;
        std::string error;
    } cases[] = {
        {"same account", "pilot", true, DistantObjectTransaction::Complete, ""},
        {"another account", "copilot", true, DistantObjectTransaction::Failed, "Username mismatch"},
        {"device signed out, same name", "pilot", false, DistantObjectTransaction::Failed, "Username mismatch"},
        {"desktop signed out", nullptr, true, DistantObjectTransaction::Failed, "Unknown error"},
    };
    for (const Case& c : cases) {
        desktopAccount.store(c.desktop);
        // Without the services client the device counts as signed out, although its settings still
        // hold the login name "pilot".
        deviceServices.store(c.deviceSignedIn ? services.get() : nullptr);
        auto handshake = adoptRef(new PelinSyncHandshakeTransaction(desktopUser));
        EXPECT_EQ(run(handshake.get()), c.state) << c.what;
        if (!c.error.empty()) {
            EXPECT_EQ(lastError(), c.error) << c.what;
        }
    }
}

// Before a handshake has succeeded on a connection, nothing else is served
// there: the synchronisation sent first is dropped, and the device's folder
// gets no database.
TEST_F(SyncServerTest, NothingButAHandshakeIsServedBeforeOneSucceeded)
{
    // Its first request is queued once `begin` has returned; only then can
    // waiting for its packets to be taken mean they went out first.
    class EarlySync : public PelinSyncTransaction {
    public:
        using PelinSyncTransaction::PelinSyncTransaction;
        // The flag is set after the base class has finished, so whoever sees it knows that the
        // first request has been queued.
        void begin() override
        {
            PelinSyncTransaction::begin();
            begun.store(true);
        }
        std::atomic<bool> begun {false};
    };
    writeFileDated(desktopFile("a.nav"), "alpha", 1000);
    auto early = adoptRef(new EarlySync(kRoutes, baseString(desktop.path().c_str())));
    client->addTransaction(early.get(), true);
    ASSERT_TRUE(pumpUntil([&] { return early->begun.load(); }));
    // In this step the desktop has sent its request for the device's listing and waits for the
    // answer.
    ASSERT_EQ(early->step(), DistantSynchronizationTransaction::listingRemote);
    early->waitUntilSent();
    desktopAccount.store("copilot");
    // A refused handshake must not open the connection either, so one is sent before the one that
    // succeeds.
    EXPECT_FALSE(handshake());
    // The envelopes of one connection are handled in order: once this one
    // has been answered, the earlier ones have been seen.
    desktopAccount.store("pilot");
    ASSERT_TRUE(handshake());
    auto finalize = adoptRef(new PelinFinalizeSyncTransaction());
    // A completed round trip after the handshake shows that the connection now serves requests, so
    // the silence towards the early one is not caused by a dead connection.
    EXPECT_EQ(run(finalize.get()), DistantObjectTransaction::Complete);
    // A state that is not negative means the early transaction is still waiting.
    EXPECT_GE(early->state(), 0) << "the early synchronisation was answered";
    EXPECT_FALSE(std::filesystem::exists(deviceFile(SynchroDataBase::kDatabaseName)));
    EXPECT_EQ(contentOf(deviceFile("a.nav")), "-");
}

// Every file of the folder in another state, synchronised twice: the first
// time makes the shared snapshot, the changes between the two decide.
TEST_F(SyncServerTest, EachFileStateEndsAsTheDecisionTableSays)
{
    SKIP_WITHOUT_COMMAND("sqlite3");
    ASSERT_TRUE(handshake());
    // The date becomes the file's modification time, which decides between two sides that both
    // have a new or changed file.
    struct Version {
        const char* content;  // null: absent
        time_t date;
    };
    // One row follows one file through both rounds. In "changed-on-device-older.nav" both sides
    // start with "a" dated 1000 and the device then gets "d" dated 500; "d" wins although it is
    // older, because the desktop's copy has not changed since the first round.
    struct Case {
        const char* name;
        Version desktopBefore, deviceBefore;  // before the first synchronisation
        Version desktopAfter, deviceAfter;    // changes before the second
        const char* expected;                 // on both sides after it ("-": gone)
    };
    // In the first two columns this means there is no such file, in the last two that the side
    // makes no change. A deletion is written as an empty content instead.
    const Version none {nullptr, 0};
    // Dates count when both sides have something new. In "new-both-device-later.nav" 3000 beats
    // 2000, so the device's "d" stays; with equal dates, as in "new-both-same-date.nav", the
    // desktop's "p" does. A change on one side outweighs a deletion on the other.
    const std::vector<Case> cases = {
        {"unchanged.nav", {"a", 1000}, {"a", 1000}, none, none, "a"},
        {"new-on-device.nav", none, none, none, {"d", 2000}, "d"},
        {"new-on-desktop.nav", none, none, {"p", 2000}, none, "p"},
        {"new-alike.nav", none, none, {"s", 2000}, {"s", 2100}, "s"},
        {"new-both-device-later.nav", none, none, {"p", 2000}, {"d", 3000}, "d"},
        {"new-both-same-date.nav", none, none, {"p", 2000}, {"dd", 2000}, "p"},
        {"changed-on-device.nav", {"a", 1000}, {"a", 1000}, none, {"d", 2000}, "d"},
        {"changed-on-device-older.nav", {"a", 1000}, {"a", 1000}, none, {"d", 500}, "d"},
        {"changed-on-desktop.nav", {"a", 1000}, {"a", 1000}, {"p", 2000}, none, "p"},
        {"changed-both-desktop-later.nav", {"a", 1000}, {"a", 1000}, {"p", 3000}, {"d", 2000}, "p"},
        {"changed-both-device-later.nav", {"a", 1000}, {"a", 1000}, {"p", 2000}, {"d", 3000}, "d"},
        {"deleted-on-desktop.nav", {"a", 1000}, {"a", 1000}, {"", 0}, none, "-"},
        {"deleted-on-device.nav", {"a", 1000}, {"a", 1000}, none, {"", 0}, "-"},
        {"deleted-desktop-changed-device.nav", {"a", 1000}, {"a", 1000}, {"", 0}, {"d", 2000}, "d"},
        {"changed-desktop-deleted-device.nav", {"a", 1000}, {"a", 1000}, {"p", 2000}, {"", 0}, "p"},
        {"deleted-both.nav", {"a", 1000}, {"a", 1000}, {"", 0}, {"", 0}, "-"},
        {"Sub/Deeper/nested.nav", none, none, {"n", 2000}, none, "n"},
    };
    // An empty content deletes the file.
    const auto apply = [](const std::string& path, const Version& version) {
        // Null leaves the path as it is, so a file from the first round is still there in the
        // second.
        if (!version.content)
            return;
        if (*version.content)
            writeFileDated(path, version.content, version.date);
        else
            std::filesystem::remove(path);
    };
    for (const Case& c : cases) {
        apply(desktopFile(c.name), c.desktopBefore);
        apply(deviceFile(c.name), c.deviceBefore);
    }
    // Placed on the device before the first round, so both rounds have the chance to pick it up;
    // its name must not appear on the desktop or in the databases.
    writeFileDated(deviceFile(".hidden"), "h", 1000);
    BaseRef<PelinSyncTransaction> first = synchronise();
    ASSERT_EQ(first->state(), DistantObjectTransaction::Complete) << lastError();
    for (const Case& c : cases) {
        apply(desktopFile(c.name), c.desktopAfter);
        apply(deviceFile(c.name), c.deviceAfter);
    }
    BaseRef<PelinSyncTransaction> second = synchronise();
    ASSERT_EQ(second->state(), DistantObjectTransaction::Complete) << lastError();
    // One question covers the deletions of a whole synchronisation, although several files are to
    // go.
    EXPECT_EQ(deletions.asked, 1);
    EXPECT_EQ(deletions.lastCategory, "Routes");
    for (const Case& c : cases) {
        EXPECT_EQ(contentOf(desktopFile(c.name)), c.expected) << c.name << " on the desktop";
        EXPECT_EQ(contentOf(deviceFile(c.name)), c.expected) << c.name << " on the device";
    }
    EXPECT_FALSE(std::filesystem::exists(desktopFile(".hidden")));
    EXPECT_FALSE(std::filesystem::exists(desktopFile("deleted-both.nav")));

    // Both databases agree on what they share, under each other's identity.
    const std::string shared = "SELECT filepath, md5 FROM files NATURAL JOIN filelist NATURAL JOIN synchro WHERE "
                               "synchro.dbuuid<>(SELECT dbuuid FROM general) ORDER BY filepath";
    // The query leaves out the rows under a database's own identity, so each side lists what it
    // has recorded about the other, and the two lists can be compared directly.
    const std::string onDesktop = sqliteAnswer(desktopFile(SynchroDataBase::kDatabaseName), shared);
    // The exchange's last message takes the desktop's database to the device,
    // which may store it after the desktop's side has ended.
    std::string onDevice;
    EXPECT_TRUE(eventually([&] {
        onDevice = sqliteAnswer(deviceFile(SynchroDataBase::kDatabaseName), shared);
        return onDevice == onDesktop;
    })) << onDevice << "\non the device, and on the desktop\n" << onDesktop;
    // Two empty answers would also be equal, so the comparison above proves something only
    // together with this check.
    EXPECT_FALSE(onDevice.empty());
    EXPECT_EQ(onDevice.find("hidden"), std::string::npos);
    // What the desktop received is announced (hidden files never are).
    const std::vector<std::string> received = second->receivedPaths();
    EXPECT_NE(std::find(received.begin(), received.end(), desktopFile("new-on-device.nav")), received.end());
    for (const std::string& path : received)
        EXPECT_EQ(path.find("/."), std::string::npos) << path;
}

TEST_F(SyncServerTest, DeletionsGoAheadOnlyWhenConfirmed)
{
    // Stands in for the transactions' clock, so the case without an answer can reach its timeout
    // without waiting for it.
    ManualTransactionClock clock;
    ASSERT_TRUE(handshake());
    struct Case {
        const char* what;
        DeletionsAnswerer::Answer answer;
        bool deleted;
    } cases[] = {
        {"confirmed", DeletionsAnswerer::confirm, true},
        {"refused", DeletionsAnswerer::refuse, false},
        {"unanswered", DeletionsAnswerer::stayQuiet, false},
    };
    // One second more than the default timeout: with 120 s the clock jumps by 121 s while the
    // question is open, and the synchronisation has to go on as if refused.
    deletions.onQuiet = [&] { clock.advance(DistantSynchronizationTransaction::kDefaultConfirmationTimeout + 1); };
    for (const Case& c : cases) {
        // Each case starts from the same position: "doomed.nav" alike on both sides, "fresh.nav"
        // on neither. The synchronisation that follows records this as the shared snapshot,
        // without which a missing file would look new on the other side rather than deleted.
        writeFileDated(desktopFile("doomed.nav"), "x", 1000);
        writeFileDated(deviceFile("doomed.nav"), "x", 1000);
        std::filesystem::remove(desktopFile("fresh.nav"));
        std::filesystem::remove(deviceFile("fresh.nav"));
        ASSERT_EQ(synchronise()->state(), DistantObjectTransaction::Complete) << c.what;
        // From here the device has deleted one file and the desktop has gained another, so the
        // second synchronisation has one deletion to ask about and one copy to make.
        std::filesystem::remove(deviceFile("doomed.nav"));
        writeFileDated(desktopFile("fresh.nav"), "new", 2000);
        deletions.answer = c.answer;
        // Set back to zero because the preparing synchronisation may have asked a question of its
        // own.
        deletions.asked = 0;
        auto sync = synchronise();
        EXPECT_EQ(sync->state(), DistantObjectTransaction::Complete) << c.what;
        EXPECT_EQ(deletions.asked, 1) << c.what;
        // The desktop still holds the file that was deleted on the device, so this is the copy
        // that a confirmation removes.
        EXPECT_EQ(std::filesystem::exists(desktopFile("doomed.nav")), !c.deleted) << c.what;
        // A refusal moves nothing at all.
        EXPECT_EQ(std::filesystem::exists(deviceFile("fresh.nav")), c.deleted) << c.what;
        // The next round's preparing synchronisation must be able to finish its deletions,
        // whatever this case answered.
        deletions.answer = DeletionsAnswerer::confirm;
    }
}

TEST_F(SyncServerTest, ProgressIsAnnouncedThroughEachStepAndTheEndTellsTheRate)
{
    ManualTransactionClock clock;
    ASSERT_TRUE(handshake());
    // The two files have different sizes, 30000 bytes out and 10000 in, so the share of the
    // sending can be told from that of the receiving.
    writeFileDated(desktopFile("outgoing.nav"), std::string(30000, 'p'), 2000);
    writeFileDated(deviceFile("incoming.nav"), std::string(10000, 'd'), 2000);
    ProgressRecorder progress;
    BaseRef<PelinSyncTransaction> sync = synchronise();
    ASSERT_EQ(sync->state(), DistantObjectTransaction::Complete) << lastError();
    // The announcements reach the recorder through the main loop and may still be on their way
    // when the transaction has ended, so the test waits for the final 1.0.
    ASSERT_TRUE(pumpUntil([&] { return !progress.values.empty() && progress.values.back() == 1.0; }));
    EXPECT_LE(progress.values.front(), 0.05) << "listing the local folder";
    EXPECT_TRUE(progress.anyWithin(0.15, 0.18)) << "comparing";
    // Three quarters of the bytes go out: sending starts at 0.2 + 0.76 x 0.75.
    const double sendingStart = 0.2 + 0.76 * 30000.0 / 40001.0;
    // The start works out at 0.2 + 0.76 x 30000 / 40001, about 0.77, so an announcement between
    // 0.77 and 0.79 is wanted; the 1e-6 allows for rounding.
    EXPECT_TRUE(progress.anyWithin(sendingStart - 1e-6, sendingStart + 0.02 + 1e-6)) << "sending";
    EXPECT_TRUE(progress.anyWithin(0.98, 1.0)) << "receiving";
    EXPECT_EQ(contentOf(deviceFile("outgoing.nav")), std::string(30000, 'p'));

    // The clock stood still: at least one second, the bytes done in it.
    ASSERT_GT(sync->bytesDone(), 0);
    EXPECT_EQ(std::string(sync->statusText()->view()),
              "Complete (1 sec- " + std::string(BaseFile::formatByteSize(sync->bytesDone())->view()) + "/sec)");
}

TEST_F(SyncServerTest, FoldersThatCannotBeComparedFailTheSynchronisation)
{
    SKIP_WITHOUT_COMMAND("sqlite3");
    ASSERT_TRUE(handshake());
    writeFileDated(desktopFile("a.nav"), "alpha", 1000);
    // The first synchronisation succeeds and leaves a database on each side, which the two
    // failures below start from.
    ASSERT_EQ(synchronise()->state(), DistantObjectTransaction::Complete) << lastError();

    // The desktop holding a copy of the device's database: one identity.
    std::filesystem::copy_file(deviceFile(SynchroDataBase::kDatabaseName), desktopFile(SynchroDataBase::kDatabaseName),
                               std::filesystem::copy_options::overwrite_existing);
    // Each side records what it shares under the other's identity, so two databases with the same
    // one cannot be told apart and the comparison has to fail.
    EXPECT_EQ(synchronise()->state(), DistantObjectTransaction::Failed);
    EXPECT_EQ(lastError(), "Synchronization comparison error");

    // Someone else's file under the database's name on the device stays as it is.
    std::filesystem::remove(desktopFile(SynchroDataBase::kDatabaseName));
    TemporaryFolder::write(deviceFile(SynchroDataBase::kDatabaseName), "not ours");
    EXPECT_EQ(synchronise()->state(), DistantObjectTransaction::Failed);
    EXPECT_EQ(lastError(), "Remote synchronization update error");
    // The synchronisation fails rather than replace a file that is no database of its own.
    EXPECT_EQ(TemporaryFolder::read(deviceFile(SynchroDataBase::kDatabaseName)), "not ours");
}

TEST_F(SyncServerTest, ListingsOfDataFoldersCarryTheIdentityOfSynchronisedSubFolders)
{
    ASSERT_TRUE(handshake());
    std::filesystem::create_directories(deviceFile("Synced"));
    std::filesystem::create_directories(deviceFile("Plain"));
    writeFileDated(deviceFile("a.nav"), "alpha", 1000);
    writeFileDated(deviceFile(".hidden"), "h", 1000);
    // Opening a database on the folder creates it there and with it the identity that the listing
    // must report. "Plain" gets none.
    auto synced = adoptRef(new SynchroDataBase(baseString(deviceFile("Synced").c_str()), nullptr));
    ASSERT_TRUE(synced->isUsable());
    const std::string identity(SynchroDataBase::databaseUuidAtPath(baseString(deviceFile("Synced").c_str()))->view());

    auto listing = adoptRef(new PelinStoragePathBrowseTransaction(kRoutes));
    ASSERT_EQ(run(listing.get()), DistantObjectTransaction::Complete);
    // Entries without an identity are listed as "-". The maps are compared as a whole, so this
    // also shows that ".hidden" is left out of the listing.
    EXPECT_EQ(listedEntries(listing.get(), "sync_uuid"),
              (std::map<std::string, std::string> {{"Synced", identity}, {"Plain", "-"}, {"a.nav", "-"}}));
}

// No fixed password lets anyone in: only the digest of this device's own
// pairing secret, which replacing the secret changes.
TEST_F(SyncServerTest, OnlyTheDigestOfThePairingSecretLogsIn)
{
    BaseString* secret = SyncServer::pairingSecret();
    ASSERT_TRUE(secret);
    // Sixteen random bytes written as two hexadecimal digits each.
    EXPECT_EQ(secret->length(), 32u);
    EXPECT_TRUE(SyncServer::pairingSecret()->isEqual(secret)) << "kept in the keychain";
    EXPECT_TRUE(SyncServer::loginPassword()->isEqual(BaseMD5::md5OfString(secret)));
    // Opens a connection of its own for each attempt, so the fixture's client stays logged in. A
    // client that cannot be created gives -1, which the checks treat like a refusal.
    const auto loginWith = [&](BaseString* password) {
        auto center = BaseRef<DistantObjectsCenter>::retain(DistantObjectsCenter::createClient("127.0.0.1", server->port()));
        const int result = center ? center->login(DistantLoginSettings::clientIdentity(store.get()), baseString(""), password)
                                  : -1;
        if (center)
            center->close();
        return result;
    };
    // Taken before the secret is replaced, because `loginPassword` computes its answer from
    // whatever secret is stored at the time.
    BaseString* oldPassword = BaseString::stringWithString(SyncServer::loginPassword());
    EXPECT_NE(loginWith(BaseMD5::md5OfString(baseString(""))), 0);
    EXPECT_EQ(loginWith(oldPassword), 0);

    ASSERT_TRUE(SyncServer::replacePairingSecret(baseString("a new secret"), store.get()));
    EXPECT_EQ(std::string(SyncServer::pairingSecret()->view()), "a new secret");
    // The old digest stops working without a restart, as replacing the secret also sets the login
    // manager's user again.
    EXPECT_NE(loginWith(oldPassword), 0);
    EXPECT_EQ(loginWith(BaseMD5::md5OfString(baseString("a new secret"))), 0);
    EXPECT_FALSE(SyncServer::replacePairingSecret(baseString(""), store.get()));
}

TEST_F(SyncServerTest, FoldersAndFilesAreMadeAndDeletedOnlyInsideTheDataFolders)
{
    ASSERT_TRUE(handshake());
    writeFileDated(deviceFile("taken.nav"), "t", 1000);
    TemporaryFolder elsewhere("pelindor-sync-elsewhere");
    writeFileDated(elsewhere.file("keep.txt"), "k", 1000);
    // The path starts in data folder 7 and then climbs out of it towards a file that exists;
    // `substr(1)` drops the leading slash of the absolute path, since the text before it already
    // ends in one.
    const std::string escape = "/7/../../../../" + elsewhere.path().substr(1) + "/keep.txt";
    // The cases run in this order on one folder and build on each other. "/7/a/b" alone fails
    // because "/7/a" is missing; given both, parent first, it works; the new file then goes into
    // that folder, and the last case deletes "/7/a" with what is in it.
    struct Case {
        int32_t code;
        std::vector<std::string> paths;
        std::string error;  // empty: success
    } cases[] = {
        {kSyncCreateFolders, {"/7/a/b"}, "Unable to create directory at path : /7/a/b"},
        {kSyncCreateFolders, {"/7/a", "/7/a/b"}, ""},
        {kSyncCreateFiles, {"/7/a/b/new.nav"}, ""},
        {kSyncCreateFiles, {"/7/taken.nav"}, "Unable to create file at path : /7/taken.nav (File exists with same name)"},
        {kSyncCreateFiles, {"/12/x.nav"}, "Unable to create file at path : /12/x.nav (Unknown error)"},
        {kSyncCreateFolders, {elsewhere.path() + "/made"}, "Unable to create directory at path : " + elsewhere.path() + "/made"},
        {kSyncDelete, {escape}, "Unable to delete item at path : " + escape},
        {kSyncDelete, {"/7"}, "Unable to delete item at path : /7"},
        {kSyncDelete, {}, "Missing path"},
        {kSyncDelete, {"/7/a"}, ""},
    };
    for (const Case& c : cases) {
        auto operation = adoptRef(new DistantFileSystemOperationTransaction(c.code, c.paths));
        const int32_t state = run(operation.get());
        // An empty expected error stands for success, so the state needs no column of its own.
        EXPECT_EQ(state, c.error.empty() ? DistantObjectTransaction::Complete : DistantObjectTransaction::Failed)
            << (c.paths.empty() ? "" : c.paths[0]);
        if (!c.error.empty()) {
            EXPECT_EQ(lastError(), c.error);
        }
    }
    // The deleted folder still held "b/new.nav", so a deletion takes the content along.
    EXPECT_FALSE(std::filesystem::exists(deviceFile("a")));
    EXPECT_EQ(contentOf(deviceFile("taken.nav")), "t");
    EXPECT_EQ(contentOf(elsewhere.file("keep.txt")), "k");
    // An absolute path is not accepted in place of a coded one, even where its parent folder
    // exists.
    EXPECT_FALSE(std::filesystem::exists(elsewhere.file("made")));
}

TEST_F(SyncServerTest, FilesTravelByCodedPaths)
{
    ASSERT_TRUE(handshake());
    writeFileDated(deviceFile("one.nav"), "one", 1000);
    writeFileDated(deviceFile("Docs/a.txt"), "a", 1000);
    writeFileDated(deviceFile("Docs/sub/b.txt"), "b", 1000);
    writeFileDated(deviceFile("Docs/.hidden"), "h", 1000);
    const std::string received = desktop.file("received");
    std::filesystem::create_directories(received);
    // Of the four paths two can be served: one climbs out of the data folders and one does not
    // exist. Neither of these makes the transfer fail; the other two still arrive.
    auto download = adoptRef(new PelinFileTransferTransaction(kSyncDownload, nullptr, baseString(received.c_str()),
                                                              {"/7/one.nav", "/7/Docs", "/7/../../x", "/7/missing"}));
    ASSERT_EQ(run(download.get()), DistantObjectTransaction::Complete) << lastError();
    EXPECT_EQ(contentOf(received + "/one.nav"), "one");
    // A folder arrives under its own name with its sub-folders, while the hidden file in it stays
    // behind.
    EXPECT_EQ(contentOf(received + "/Docs/a.txt"), "a");
    EXPECT_EQ(contentOf(received + "/Docs/sub/b.txt"), "b");
    EXPECT_FALSE(std::filesystem::exists(received + "/Docs/.hidden"));

    writeFileDated(desktop.file("Outbox/plane.xml"), "plane", 1000);
    writeFileDated(desktop.file("Outbox/More/other.xml"), "other", 1000);
    // The folder is sent whole and lands under its own name below the destination, so
    // "Outbox/plane.xml" becomes "Sub/Outbox/plane.xml" in data folder 8. The test has not created
    // "Sub"; the upload makes it.
    auto upload = adoptRef(new PelinFileTransferTransaction(kSyncUpload, baseString(desktop.path().c_str()),
                                                            baseString("/8/Sub"), {desktop.file("Outbox")}));
    ASSERT_EQ(run(upload.get()), DistantObjectTransaction::Complete) << lastError();
    EXPECT_EQ(contentOf(device.file(8, "Sub/Outbox/plane.xml")), "plane");
    EXPECT_EQ(contentOf(device.file(8, "Sub/Outbox/More/other.xml")), "other");
}

// An upload to a place the device refuses writes nothing and is answered at
// once with the refusal: the desktop's transaction ends, and the connection
// serves the next one.
TEST_F(SyncServerTest, UploadsToRefusedPlacesAreAnsweredAtOnce)
{
    ASSERT_TRUE(handshake());
    TemporaryFolder elsewhere("pelindor-sync-elsewhere");
    // The link itself lies inside a data folder but leads out of it, so a check of the path's text
    // alone would let the upload through.
    std::filesystem::create_directory_symlink(elsewhere.path(), device.file(kRoutes, "linked"));
    writeFileDated(desktop.file("plane.xml"), "plane", 1000);
    // The destinations climb out of the folder, name numbers that are not accepted, give an
    // absolute path or pass through the link. Each must be refused with the file's full
    // destination in the message.
    for (const std::string& destination :
         {std::string("/7/../../outside"), std::string("/10"), std::string("/-1"), elsewhere.path(),
          std::string("/7/linked")}) {
        SCOPED_TRACE(destination);
        auto upload = adoptRef(new PelinFileTransferTransaction(kSyncUpload, baseString(desktop.path().c_str()),
                                                                baseString(destination.c_str()),
                                                                {desktop.file("plane.xml")}));
        EXPECT_EQ(run(upload.get()), DistantObjectTransaction::Failed);
        EXPECT_EQ(lastError(), "Unable to write file at path : " + destination + "/plane.xml");
    }
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
    // This walk does not follow links to directories, so the folder behind "linked" is checked
    // separately above.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(device.root()))
        EXPECT_NE(entry.path().filename(), "plane.xml") << entry.path();
    // Five refusals later the same connection still has to carry a transaction to its end.
    auto finalize = adoptRef(new PelinFinalizeSyncTransaction());
    EXPECT_EQ(run(finalize.get()), DistantObjectTransaction::Complete);
}

TEST_F(SyncServerTest, ACutUploadResumesWhereItsSlicesStillMatch)
{
    ASSERT_TRUE(handshake());
    // 25 MiB, enough for the upload to be caught halfway.
    std::string content(25 << 20, '\0');
    // The fixed seed gives the same bytes in each run. Random content also keeps one slice from
    // matching another by chance, as a repeated pattern would.
    std::mt19937 random(5);
    for (char& byte : content)
        byte = static_cast<char>(random());
    TemporaryFolder::write(desktop.file("big.bin"), content);
    const std::string partial = device.file(8, ".big.bin.partial");
    auto first = adoptRef(new PelinFileTransferTransaction(kSyncUpload, baseString(desktop.path().c_str()),
                                                           baseString("/8"), {desktop.file("big.bin")}));
    client->addTransaction(first.get(), true);
    ASSERT_TRUE(pumpUntil([&] {
        std::error_code ignored;
        // The file may not exist yet, and `file_size` then returns the largest possible number,
        // which would pass the comparison; the error code is therefore checked as well.
        return std::filesystem::file_size(partial, ignored) > (12u << 20) && !ignored;
    }));
    disconnect();
    connect();
    // The handshake belongs to a connection, so the new one needs its own before the upload is
    // served.
    ASSERT_TRUE(handshake());
    auto second = adoptRef(new PelinFileTransferTransaction(kSyncUpload, baseString(desktop.path().c_str()),
                                                            baseString("/8"), {desktop.file("big.bin")}));
    ASSERT_EQ(run(second.get()), DistantObjectTransaction::Complete) << lastError();
    // More than 12 MiB had arrived and at least 10 must be used again; the difference leaves room
    // for a last slice that was not complete.
    EXPECT_GE(second->resumedBytes(), 10 << 20);
    // Something must remain to be sent, otherwise the first upload was not really cut short.
    EXPECT_LT(second->resumedBytes(), static_cast<int64_t>(content.size()));
    EXPECT_TRUE(TemporaryFolder::read(device.file(8, "big.bin")) == content);
    // The partial file must be gone once the upload is complete.
    EXPECT_FALSE(std::filesystem::exists(partial));
}

// What a stranger sends ends its own connection; the clients already
// connected, and the next ones, are served as before.
TEST_F(SyncServerTest, GarbageFromAnotherClientEndsOnlyItsConnection)
{
    SKIP_WITHOUT_COMMAND("curl");
    ASSERT_TRUE(handshake());
    // Text that is no login, a megabyte of one byte value, and a message that stops after three
    // bytes. The last gives its length because it contains a zero byte, at which a plain C string
    // would end.
    const std::map<std::string, std::string> frames = {
        {"garbage", "GET / HTTP/1.0\r\n\r\n\x01\x02 not a login"},
        {"oversized", std::string(1 << 20, '\xff')},
        {"half-sent", std::string("\x15\x00\x05", 3)},
    };
    for (const auto& [what, bytes] : frames) {
        TemporaryFolder input("pelindor-sync-frame");
        TemporaryFolder::write(input.file("frame"), bytes);
        // curl's telnet mode sends its input as it stands. The two-second limit ends the attempt
        // if the server just waits for the rest of a message.
        const std::string command = "curl -s --max-time 2 --max-filesize 65536 telnet://127.0.0.1:" +
                                    std::to_string(server->port()) + " < '" + input.file("frame") +
                                    "' > /dev/null 2>&1";
        (void)std::system(command.c_str());  // curl's own exit code tells how the server ended it
        // Runs on the connection that was open before the garbage came, so it shows that this
        // client is still served.
        auto finalize = adoptRef(new PelinFinalizeSyncTransaction());
        EXPECT_EQ(run(finalize.get()), DistantObjectTransaction::Complete) << what;
    }
    // A new login and handshake show that the server still accepts connections as well.
    disconnect();
    connect();
    EXPECT_TRUE(handshake());
}

// A folder named by path must lie inside a data folder once resolved.
TEST_F(SyncServerTest, PeerFoldersOutsideTheDataFoldersAreRefused)
{
    ASSERT_TRUE(handshake());
    TemporaryFolder elsewhere("pelindor-sync-elsewhere");
    // The link has a valid coded path, "/7/out", but resolves to a folder outside the device's
    // tree.
    std::filesystem::create_directory_symlink(elsewhere.path(), device.file(kRoutes, "out"));
    const std::string routes = device.folder(kRoutes);
    // "/12/x" names no data folder and "/9x" does not start with a plain number, while "/7" and
    // "/7/" both mean the routes' folder and must work.
    struct Case {
        std::string path;
        int32_t state;
    } cases[] = {
        {"/7/../..", DistantObjectTransaction::Failed},
        {"/12/x", DistantObjectTransaction::Failed},
        {elsewhere.path(), DistantObjectTransaction::Failed},
        {"/7/out", DistantObjectTransaction::Failed},
        {"/9x", DistantObjectTransaction::Failed},
        {"/7", DistantObjectTransaction::Complete},
        {"/7/", DistantObjectTransaction::Complete},
    };
    for (const Case& c : cases) {
        // The base transaction takes the device's folder as a path, where the one used by
        // `synchronise` takes a category number, so the path check can be reached directly.
        auto sync = adoptRef(
            new DistantSynchronizationTransaction(baseString(desktop.path().c_str()), baseString(c.path.c_str())));
        EXPECT_EQ(run(sync.get()), c.state) << c.path;
        if (c.state == DistantObjectTransaction::Failed) {
            EXPECT_EQ(lastError(), "Sync engine internal error path") << c.path;
        }
    }
    // Neither the absolute path nor the link may have led to a database or a file being written
    // there.
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
}

}  // namespace
