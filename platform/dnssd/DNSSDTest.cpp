/*
 * Exercises publishing, browsing and resolving of services, partly across two processes. Each test
 * gets its own registry folder before it forks, so a child publishes where the parent looks. The
 * parent and a publisher child keep in step by exchanging lines, while a browse gathers arrivals
 * and departures in a log that is compared whole. Replies reach the callbacks when
 * dnssdProcessResult is called, so the helpers wait on the socket or process a result before they
 * look at what arrived.
 */
#include "platform/dnssd/DNSSD.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/dnssd/DNSSDTestSupport.h"
#include "platform/dnssd/DNSSDTXTRecord.h"

namespace {

constexpr const char* kType = "_pelin_sync._tcp";

// What a browse reported, in order: "+name" for an arrival, "-name" for a departure.
struct BrowseLog {
    std::vector<std::string> events;

    static void reply(DNSSDRef, DNSSDFlags flags, uint32_t, DNSSDError error, const char* name, const char*,
                      const char*, void* context)
    {
        auto* log = static_cast<BrowseLog*>(context);
        // A failed reply is logged without touching the name.
        log->events.push_back(error ? "error" : std::string(flags & kDNSSDFlagAdd ? "+" : "-") + name);
    }
};

struct Resolution {
    // Starts as an error, so a resolve that never gets a reply cannot pass for a success.
    DNSSDError error = 1;
    std::string fullName;
    std::string host;
    uint16_t port = 0;
    std::string txt;

    static void reply(DNSSDRef, DNSSDFlags, uint32_t, DNSSDError error, const char* fullName, const char* host,
                      uint16_t port, uint16_t txtLength, const unsigned char* txt, void* context)
    {
        auto* resolution = static_cast<Resolution*>(context);
        resolution->error = error;
        if (error)
            return;
        resolution->fullName = fullName;
        resolution->host = host;
        // The port travels in network byte order; registerService does the opposite conversion.
        resolution->port = ntohs(port);
        resolution->txt.assign(reinterpret_cast<const char*>(txt), txtLength);
    }
};

// A browse of one type; `until` processes its results until the log holds
// the events expected, or a bound passes.
class Browse {
public:
    explicit Browse(const char* type = kType)
    {
        // The callback writes to this object's own log through the context pointer, so a Browse
        // must stay where it was built while its ref lives.
        error = dnssdBrowse(&ref, 0, 0, type, nullptr, BrowseLog::reply, &log);
    }
    // Runs before the log member is destroyed, so the ref goes while its context still exists.
    ~Browse() { dnssdRefDeallocate(ref); }

    // Processes the first result (what is there when the browse begins).
    bool processFirst()
    {
        // Handles one result and says nothing about events: a browse that begins with no services
        // still delivers a first result, with an empty log.
        pollfd wait {dnssdRefSocket(ref), POLLIN, 0};
        return poll(&wait, 1, 10000) == 1 && dnssdProcessResult(ref) == kDNSSDNoError;
    }

    bool until(const std::vector<std::string>& expected, std::chrono::milliseconds bound = std::chrono::seconds(10))
    {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        // The whole log must match, in order. One unexpected event can never be undone, so the
        // loop then runs into the bound and returns false.
        while (log.events != expected) {
            // Recomputed on each pass, so that many small results together cannot outlast the
            // bound.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd wait {dnssdRefSocket(ref), POLLIN, 0};
            // Zero from poll is a timeout and a negative number a failure; both end the wait.
            if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) <= 0)
                return false;
            if (dnssdProcessResult(ref) != kDNSSDNoError)
                return false;
        }
        return true;
    }

    DNSSDRef ref = nullptr;
    DNSSDError error;
    BrowseLog log;
};

Resolution resolve(const char* name, const char* type = kType)
{
    Resolution resolution;
    DNSSDRef ref = nullptr;
    // A refused call or a missing reply leaves the initial error of 1 in place.
    if (dnssdResolve(&ref, 0, 0, name, type, nullptr, Resolution::reply, &resolution) == kDNSSDNoError)
        dnssdProcessResult(ref);
    dnssdRefDeallocate(ref);
    return resolution;
}

// Registers in the calling process; "ok" or the error as text.
std::string registerService(DNSSDRef* ref, const char* name, uint16_t port, const DNSSDTXTRecord* txt = nullptr)
{
    // No callback is given, so success shows in the return values alone: first of the call, then
    // of processing its reply. The caller owns the ref and withdraws the service by deallocating
    // it.
    const DNSSDError error = dnssdRegister(ref, 0, 0, name, kType, nullptr, nullptr, htons(port),
                                           txt ? txtRecordLength(txt) : 0, txt ? txtRecordBytes(txt) : nullptr,
                                           nullptr, nullptr);
    if (error)
        return std::to_string(error);
    return dnssdProcessResult(*ref) == kDNSSDNoError ? "ok" : "no reply";
}

// A second process that publishes one service, reports "ok", and withdraws
// it when told "withdraw" (or, told "crash", leaves without withdrawing).
std::unique_ptr<ChildProcess> publisherProcess(const char* name, uint16_t port)
{
    return std::make_unique<ChildProcess>([=](ChildProcess& self) {
        DNSSDTXTRecord txt;
        txtRecordCreate(&txt, 512);
        txtRecordSetValue(&txt, "txtvers", 1, "1");
        txtRecordSetValue(&txt, "path", 6, "/a b=c");
        DNSSDRef ref = nullptr;
        // Sent after the registration was answered, so a parent that has read "ok" can expect the
        // service to be published.
        self.send(registerService(&ref, name, port, &txt));
        // Any other line, or none within the bound, ends the body with the ref still held; the
        // child then leaves through _exit.
        if (self.receive() == "withdraw") {
            dnssdRefDeallocate(ref);
            self.send("withdrawn");
            // Keeps the child alive after the withdrawal, so the departure the parent sees comes
            // from the withdrawal and not from the process ending.
            self.receive();
        }
    });
}

class DNSSDTest : public testing::Test {
protected:
    // Constructed before the test body runs, so children forked there inherit the folder setting.
    TemporaryRegistry registry;
};

}  // namespace

TEST_F(DNSSDTest, AServicePublishedByAnotherProcessIsBrowsedResolvedAndSeenLeaving)
{
    auto publisher = publisherProcess("Cockpit pad", 21777);
    ASSERT_EQ(publisher->receive(), "ok");

    Browse browse;
    ASSERT_EQ(browse.error, kDNSSDNoError);
    ASSERT_TRUE(browse.until({"+Cockpit pad"}));

    const Resolution resolution = resolve("Cockpit pad");
    ASSERT_EQ(resolution.error, kDNSSDNoError);
    // Instance name, type and domain are joined with dots, and the space in the name stays
    // unescaped.
    EXPECT_EQ(resolution.fullName, "Cockpit pad._pelin_sync._tcp.local.");
    EXPECT_EQ(resolution.host, "localhost");
    EXPECT_EQ(resolution.port, 21777);
    uint8_t length = 0;
    const void* path = txtRecordValue(static_cast<uint16_t>(resolution.txt.size()), resolution.txt.data(), "path", &length);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(path), length), "/a b=c");
    // The key ends at the first "=", so the second one belongs to the value: "path=/a b=c" is 11
    // bytes, 0x0b.
    EXPECT_EQ(resolution.txt, std::string("\x09txtvers=1\x0bpath=/a b=c"));

    publisher->send("withdraw");
    ASSERT_EQ(publisher->receive(), "withdrawn");
    EXPECT_TRUE(browse.until({"+Cockpit pad", "-Cockpit pad"}));
    EXPECT_EQ(resolve("Cockpit pad").error, kDNSSDNoSuchName);
}

TEST_F(DNSSDTest, APublisherThatEndedWithoutWithdrawingIsNotListed)
{
    auto crashed = publisherProcess("Crashed", 1000);
    ASSERT_EQ(crashed->receive(), "ok");
    crashed->send("crash");
    // The publisher must be gone before the browse begins, otherwise it could rightly be listed.
    ASSERT_TRUE(crashed->wait());

    Browse browse;
    // Without this wait the empty log would prove nothing, as no result would have been processed
    // yet.
    ASSERT_TRUE(browse.processFirst());
    EXPECT_TRUE(browse.log.events.empty());
    DNSSDRef own = nullptr;
    ASSERT_EQ(registerService(&own, "Alive", 2000), "ok");
    // Shows that the browse does report arrivals, and that the crashed service did not turn up
    // late.
    EXPECT_TRUE(browse.until({"+Alive"}));
    EXPECT_EQ(resolve("Crashed").error, kDNSSDNoSuchName);
    dnssdRefDeallocate(own);
    EXPECT_TRUE(browse.until({"+Alive", "-Alive"}));
}

TEST_F(DNSSDTest, APublisherKilledWhileBrowsedLeavesTheList)
{
    auto publisher = publisherProcess("Doomed", 3000);
    ASSERT_EQ(publisher->receive(), "ok");
    Browse browse;
    ASSERT_TRUE(browse.until({"+Doomed"}));
    kill(publisher->pid(), SIGKILL);
    // A killed child keeps its process id until it is reaped, so it is reaped before the departure
    // is expected.
    ASSERT_TRUE(publisher->wait());
    // No file event tells of a killed process: the periodic rescan does.
    EXPECT_TRUE(browse.until({"+Doomed", "-Doomed"}, std::chrono::seconds(5)));
}

TEST_F(DNSSDTest, ABrowseSeesOnlyItsTypeAndOneNameOnce)
{
    DNSSDRef other = nullptr;
    // Registered with a trailing dot and browsed below without one: both spellings mean the same
    // type.
    ASSERT_EQ(dnssdRegister(&other, 0, 0, "Web", "_http._tcp.", nullptr, nullptr, htons(8080), 0, nullptr, nullptr,
                            nullptr),
              kDNSSDNoError);
    DNSSDRef first = nullptr;
    DNSSDRef twin = nullptr;
    // Two publications of one name are both accepted, yet the browse reports a single arrival.
    ASSERT_EQ(registerService(&first, "Twin", 1), "ok");
    ASSERT_EQ(registerService(&twin, "Twin", 2), "ok");

    Browse browse;
    ASSERT_TRUE(browse.until({"+Twin"}));
    Browse web("_http._tcp");
    ASSERT_TRUE(web.until({"+Web"}));

    // The name stays while one of its publications does.
    dnssdRefDeallocate(first);
    DNSSDRef marker = nullptr;
    // The marker is published after the first twin is withdrawn. Once it arrives with no "-Twin"
    // in the log, the name has outlived that withdrawal, with no need to wait out a fixed time.
    ASSERT_EQ(registerService(&marker, "Marker", 3), "ok");
    ASSERT_TRUE(browse.until({"+Twin", "+Marker"}));
    dnssdRefDeallocate(twin);
    EXPECT_TRUE(browse.until({"+Twin", "+Marker", "-Twin"}));
    dnssdRefDeallocate(marker);
    dnssdRefDeallocate(other);
}

TEST_F(DNSSDTest, BadArgumentsAreRefused)
{
    // Starts as a non-null value, so the null check below proves that a refused call clears it.
    DNSSDRef ref = reinterpret_cast<DNSSDRef>(1);
    // One byte more than the 63 a DNS label can hold.
    const std::string longName(64, 'n');
    EXPECT_EQ(dnssdRegister(&ref, 0, 0, "ok", "http", nullptr, nullptr, 1, 0, nullptr, nullptr, nullptr),
              kDNSSDBadParameter);
    EXPECT_EQ(ref, nullptr);
    EXPECT_EQ(dnssdRegister(&ref, 0, 0, longName.c_str(), kType, nullptr, nullptr, 1, 0, nullptr, nullptr, nullptr),
              kDNSSDBadParameter);
    EXPECT_EQ(dnssdRegister(&ref, 0, 0, "", kType, nullptr, nullptr, 1, 0, nullptr, nullptr, nullptr),
              kDNSSDBadParameter);
    // An empty text is refused where the other calls pass null.
    EXPECT_EQ(dnssdRegister(&ref, 0, 0, "ok", kType, nullptr, "", 1, 0, nullptr, nullptr, nullptr),
              kDNSSDBadParameter);
    // Claims four bytes of TXT data but passes none.
    EXPECT_EQ(dnssdRegister(&ref, 0, 0, "ok", kType, nullptr, nullptr, 1, 4, nullptr, nullptr, nullptr),
              kDNSSDBadParameter);
    EXPECT_EQ(dnssdRegister(nullptr, 0, 0, "ok", kType, nullptr, nullptr, 1, 0, nullptr, nullptr, nullptr),
              kDNSSDBadParameter);
    EXPECT_EQ(dnssdBrowse(&ref, 0, 0, "_tcp", nullptr, nullptr, nullptr), kDNSSDBadParameter);
    EXPECT_EQ(dnssdResolve(&ref, 0, 0, nullptr, kType, nullptr, nullptr, nullptr), kDNSSDBadParameter);
    EXPECT_EQ(dnssdProcessResult(nullptr), kDNSSDBadParameter);
    EXPECT_EQ(dnssdRefSocket(nullptr), -1);
    dnssdRefDeallocate(nullptr);
}

TEST_F(DNSSDTest, AnUnsafeRegistryFolderStopsPublicationAndDiscovery)
{
    ASSERT_EQ(mkdir(registry.folder().c_str(), 0700), 0);
    // Set separately because mkdir's mode is cut down by the umask; the folder must really be
    // writable by everyone for the refusal to be tested.
    ASSERT_EQ(chmod(registry.folder().c_str(), 0777), 0);
    DNSSDRef ref = nullptr;
    EXPECT_EQ(registerService(&ref, "Exposed", 1), std::to_string(kDNSSDRegistryFailure));
    EXPECT_EQ(ref, nullptr);
    EXPECT_EQ(dnssdBrowse(&ref, 0, 0, kType, nullptr, nullptr, nullptr), kDNSSDRegistryFailure);
    EXPECT_EQ(resolve("Exposed").error, 1);  // no reply at all
}
