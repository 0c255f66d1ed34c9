#include "platform/location/CLLocationManager.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "platform/foundation/ManualClock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/location/CLError.h"
#include "platform/location/LocationSource.h"
#include "platform/location/LocationTestSupport.h"
#include "platform/testing/CapturingDiagnostics.h"
#include "platform/testing/TemporaryFolder.h"

namespace {

constexpr double kStart = 1367658760;

Ref<CLLocation> fixAt(double seconds, double latitude)
{
    return CLLocation::locationWithCoordinate({latitude, 7.5}, 500, 5, 8, 90, 50, kStart + seconds);
}

LocationTrack trackAt(std::initializer_list<double> times)
{
    LocationTrack track;
    double latitude = 46.9;
    for (double t : times)
        track.fixes.push_back(fixAt(t, latitude += 0.001));
    return track;
}

// Managers on the main run loop under a manual clock; each test sets the source.
class CLLocationManagerTest : public testing::Test {
protected:
    CLLocationManagerTest()
    {
        PlatformClock::setCurrent(&clock);
        manager->setDelegate(&delegate);
    }
    ~CLLocationManagerTest() override
    {
        manager->stopUpdatingLocation();
        manager.reset();
        while (loop->runOnce()) {
        }
        LocationSource::setCurrent(LocationSource::none());
        CLLocationManager::setLocationServicesEnabled(true);
        CLLocationManager::setAuthorizationStatus(kCLAuthorizationStatusAuthorized);
        while (loop->runOnce()) {
        }
        PlatformClock::setCurrent(nullptr);
    }

    // Moves the clock and runs what came due; the number of fixes heard so far.
    std::size_t after(double seconds)
    {
        clock.advance(seconds);
        while (loop->runOnce()) {
        }
        return delegate.fixes.size();
    }
    // Runs the main loop through the next `seconds` of the clock.
    void runFor(double seconds) { loop->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(seconds).get()); }

    ManualClock clock;
    NSRunLoop* const loop = NSRunLoop::mainRunLoop();
    RecordingLocationDelegate delegate;
    Ref<CLLocationManager> manager = makeRef<CLLocationManager>();
};

TEST_F(CLLocationManagerTest, ATrackPlaysAtItsOwnPaceDividedByTheTimeFactor)
{
    struct Case {
        double factor;
        // Fixes heard after each step of the clock, from the start.
        std::vector<std::pair<double, std::size_t>> steps;
    };
    const Case cases[] = {
        {1, {{0, 1}, {0.9, 1}, {0.1, 2}, {1.9, 2}, {0.1, 3}, {5, 3}}},
        {4, {{0, 1}, {0.2, 1}, {0.05, 2}, {0.45, 2}, {0.05, 3}, {5, 3}}},
        {0.5, {{0, 1}, {1.9, 1}, {0.1, 2}, {3.9, 2}, {0.1, 3}}},
    };
    for (const Case& c : cases) {
        LocationSource::setCurrent(LocationSource::track(trackAt({0, 1, 3}), c.factor));
        delegate.fixes.clear();
        manager->startUpdatingLocation();
        for (const auto& [step, heard] : c.steps)
            EXPECT_EQ(after(step), heard) << "factor " << c.factor << " step " << step;
        manager->stopUpdatingLocation();
    }
}

TEST_F(CLLocationManagerTest, EachFixComesWithTheOneBeforeAndStoppingEndsThem)
{
    LocationSource::setCurrent(LocationSource::track(trackAt({0, 1, 2, 3})));
    manager->startUpdatingLocation();
    EXPECT_EQ(after(0), 1u);
    EXPECT_FALSE(delegate.previous[0]);
    EXPECT_EQ(after(1), 2u);
    EXPECT_EQ(delegate.previous[1], delegate.fixes[0]);
    EXPECT_EQ(manager->location(), delegate.fixes[1].get());
    manager->stopUpdatingLocation();
    EXPECT_EQ(after(5), 2u);
    EXPECT_TRUE(delegate.errors.empty());
}

TEST_F(CLLocationManagerTest, TheDistanceFilterDropsFixesCloserThanItToTheLastOne)
{
    LocationTrack track;
    for (int i = 0; i < 4; ++i)  // 0, 55.6 m, 111.2 m, 166.8 m north of the start
        track.fixes.push_back(fixAt(i, 46.9 + i * 0.0005));
    LocationSource::setCurrent(LocationSource::track(std::move(track)));
    manager->setDistanceFilter(100);
    manager->startUpdatingLocation();
    runFor(10);
    ASSERT_EQ(delegate.fixes.size(), 2u);
    EXPECT_DOUBLE_EQ(delegate.fixes[1]->coordinate().latitude, 46.901);
}

TEST_F(CLLocationManagerTest, ServicesOffOrRefusedGiveAFailureAndNoFix)
{
    LocationSource::setCurrent(LocationSource::track(trackAt({0, 1})));
    CLLocationManager::setLocationServicesEnabled(false);
    manager->startUpdatingLocation();
    after(5);
    CLLocationManager::setLocationServicesEnabled(true);
    manager->stopUpdatingLocation();
    CLLocationManager::setAuthorizationStatus(kCLAuthorizationStatusDenied);
    manager->startUpdatingLocation();
    after(5);
    EXPECT_TRUE(delegate.fixes.empty());
    ASSERT_EQ(delegate.errors.size(), 2u);
    for (const Ref<NSError>& error : delegate.errors) {
        EXPECT_EQ(error->domain(), kCLErrorDomain);
        EXPECT_EQ(error->code(), kCLErrorDenied);
    }
    EXPECT_EQ(delegate.statuses, std::vector<CLAuthorizationStatus>{kCLAuthorizationStatusDenied});
}

TEST_F(CLLocationManagerTest, AuthorisationTakenAwayWhileUpdatingEndsTheFixes)
{
    LocationSource::setCurrent(LocationSource::track(trackAt({0, 1, 2, 3})));
    manager->startUpdatingLocation();
    EXPECT_EQ(after(0), 1u);
    CLLocationManager::setAuthorizationStatus(kCLAuthorizationStatusRestricted);
    EXPECT_EQ(after(0), 1u);  // the change arrives on the loop's next pass
    runFor(5);
    EXPECT_EQ(delegate.fixes.size(), 1u);
    EXPECT_EQ(delegate.statuses, std::vector<CLAuthorizationStatus>{kCLAuthorizationStatusRestricted});
    ASSERT_EQ(delegate.errors.size(), 1u);
    EXPECT_EQ(delegate.errors[0]->code(), kCLErrorDenied);
}

TEST_F(CLLocationManagerTest, AFileThatCannotBeReadIsAFailureWithItsPath)
{
    CapturingDiagnostics diagnostics;
    TemporaryFolder folder;
    LocationSource::setCurrent(LocationSource::file(LocationSource::Kind::nmeaLog, folder.file("missing.nmea")));
    manager->startUpdatingLocation();
    after(1);
    ASSERT_EQ(delegate.errors.size(), 1u);
    EXPECT_EQ(delegate.errors[0]->code(), kCLErrorLocationUnknown);
    EXPECT_NE(diagnostics.text().find(folder.file("missing.nmea")), std::string::npos);
}

// A loopback server that sends `text` to the first client and closes.
class OneShotServer {
public:
    explicit OneShotServer(std::string text)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 1) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("no loopback listener");
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this, text = std::move(text)] {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0)
                return;
            for (std::size_t sent = 0; sent < text.size();) {
                const ssize_t n = ::send(client, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += static_cast<std::size_t>(n);
            }
            ::close(client);
        });
    }
    ~OneShotServer()
    {
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    int port() const { return port_; }

private:
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// Streams run on the system clock: the test waits, bounded, for the failure
// that their end brings.
class NMEAStreamTest : public testing::Test {
protected:
    void play(int port)
    {
        LocationSource::setCurrent(LocationSource::nmeaStream("127.0.0.1", port));
        manager->setDelegate(&delegate);
        delegate.stopOnFailure = true;
        manager->startUpdatingLocation();
        NSRunLoop::mainRunLoop()->runUntilDate(NSDate::dateWithTimeIntervalSinceNow(20).get());
    }
    ~NMEAStreamTest() override
    {
        manager->stopUpdatingLocation();
        LocationSource::setCurrent(LocationSource::none());
        while (NSRunLoop::mainRunLoop()->runOnce()) {
        }
    }

    RecordingLocationDelegate delegate;
    Ref<CLLocationManager> manager = makeRef<CLLocationManager>();
};

TEST_F(NMEAStreamTest, AStreamThatClosesGivesItsFixesThenANetworkFailure)
{
    CapturingDiagnostics diagnostics;
    OneShotServer server("$GPGGA,091240.000,4654.750,N,00729.940,E,1,08,1.2,510.000,M,0.0,M,,*6D\r\n"
                         "$GPGGA,091241.000,4654.804,N,00729.994,E,1,08,1.2,530.500,M,0.0,M,,*00\r\n"
                         "$GNGGA,091242.000,4654.858,N,00730.048,E,1,08,1.2,551.000,M,0.0,M,,*7A\r\n");
    play(server.port());
    ASSERT_EQ(delegate.fixes.size(), 2u);
    EXPECT_DOUBLE_EQ(delegate.fixes[0]->altitude(), 510);
    EXPECT_DOUBLE_EQ(delegate.fixes[1]->altitude(), 551);
    ASSERT_EQ(delegate.errors.size(), 1u);
    EXPECT_EQ(delegate.errors[0]->domain(), kCLErrorDomain);
    EXPECT_EQ(delegate.errors[0]->code(), kCLErrorNetwork);
    EXPECT_NE(diagnostics.text().find("line 2: wrong checksum"), std::string::npos);
}

TEST_F(NMEAStreamTest, AStreamThatCannotBeReachedIsANetworkFailure)
{
    int port = 0;
    {
        OneShotServer gone("");
        port = gone.port();
    }
    play(port);
    EXPECT_TRUE(delegate.fixes.empty());
    ASSERT_EQ(delegate.errors.size(), 1u);
    EXPECT_EQ(delegate.errors[0]->code(), kCLErrorNetwork);
}

}  // namespace
