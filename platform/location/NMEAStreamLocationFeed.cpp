/*
 * Reads a TCP stream on a thread of its own and hands the results to the main run loop. Each start
 * runs read(), which resolves the host, connects, passes the received bytes through a sentence
 * reader and posts each fix, then a failure once the stream ends by itself. stop() shuts the
 * socket down to wake a blocked recv and joins the thread. The mutex guards socket_ and stopping_,
 * which both threads use.
 */
#include "platform/location/NMEAStreamLocationFeed.h"

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/PlatformClock.h"
#include "platform/location/CLError.h"
#include "platform/location/NMEASentenceReader.h"
#include "platform/location/LocationTrack.h"

namespace {

constexpr std::string_view kArea = "platform.location";

}  // namespace

NMEAStreamLocationFeed::NMEAStreamLocationFeed(std::string host, int port) : host_(std::move(host)), port_(port) {}

NMEAStreamLocationFeed::~NMEAStreamLocationFeed()
{
    // A std::thread destroyed while still joinable ends the program, so the thread is joined
    // first.
    stop();
}

void NMEAStreamLocationFeed::startWithClient(LocationFeedClient* client)
{
    // Joins any earlier thread, so stopping_ can be cleared without the lock and reader_ can take
    // a new thread.
    stop();
    client_ = client;
    stopping_ = false;
    reader_ = std::thread([this] { read(); });
}

void NMEAStreamLocationFeed::stop()
{
    client_ = nullptr;
    ++generation_;
    {
        // The reader closes the socket under this lock too, so the descriptor shut down here
        // cannot be closed, and its number reused, in between.
        std::lock_guard<std::mutex> hold(mutex_);
        stopping_ = true;
        if (socket_ >= 0)
            ::shutdown(socket_, SHUT_RDWR);  // wakes the reader
    }
    if (reader_.joinable())
        reader_.join();
}

void NMEAStreamLocationFeed::post(Ref<CLLocation> fix, Ref<NSError> error)
{
    // The block holds the feed, so it is there when the block runs; a stop
    // or a new start in between makes the block do nothing.
    Ref<NMEAStreamLocationFeed> self(this);
    NSRunLoop::mainRunLoop()->performBlock([self, fix, error, generation = generation_.load()] {
        if (!self->client_ || generation != self->generation_)
            return;
        if (fix)
            self->client_->feedDidProduceFix(fix.get());
        else
            self->client_->feedDidFail(error.get());
    });
}

void NMEAStreamLocationFeed::read()
{
    std::string why;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* addresses = nullptr;
    const std::string service = std::to_string(port_);
    // getaddrinfo returns codes of its own, which gai_strerror puts into words, not strerror.
    if (const int failed = getaddrinfo(host_.c_str(), service.c_str(), &hints, &addresses); failed != 0) {
        why = gai_strerror(failed);
    } else {
        int fd = -1;
        for (addrinfo* a = addresses; a && fd < 0; a = a->ai_next) {
            fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
            if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
                // Taken before the close, which may change errno.
                why = std::strerror(errno);
                ::close(fd);
                fd = -1;
            }
        }
        freeaddrinfo(addresses);
        bool stopping = false;
        {
            // Setting socket_ and reading stopping_ under one lock leaves no gap: either stop()
            // finds the socket and shuts it down, or its flag is seen here and nothing is read.
            std::lock_guard<std::mutex> hold(mutex_);
            socket_ = fd;
            stopping = stopping_;
        }
        if (fd >= 0 && !stopping) {
            NMEASentenceReader reader(PlatformClock::current().wallSeconds() -
                                      std::fmod(PlatformClock::current().wallSeconds(), 86400.0));
            char buffer[4096];
            // The reader keeps its problems, so this index marks those already reported.
            std::size_t reported = 0;
            const NMEASentenceReader::Take take = [this](Ref<CLLocation> fix, std::size_t) {
                post(std::move(fix), nullptr);
            };
            for (;;) {
                const ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
                if (count <= 0) {
                    why = count == 0 ? "the stream closed" : std::strerror(errno);
                    break;
                }
                reader.readBytes(std::string_view(buffer, static_cast<std::size_t>(count)), take);
                for (; reported < reader.problems().size(); ++reported)
                    Diagnostics::report(Diagnostics::Level::warning, kArea,
                                        "NMEA stream " + host_ + ":" + service + ", " + reader.problems()[reported]);
            }
            // The last moment has no later one to end it; its fix is posted ahead of the failure.
            if (auto fix = reader.finish())
                post(std::move(*fix), nullptr);
        }
        std::lock_guard<std::mutex> hold(mutex_);
        if (socket_ >= 0)
            ::close(socket_);
        // Keeps a later stop() from shutting down a descriptor number that is no longer the
        // feed's.
        socket_ = -1;
        if (stopping_)
            return;
    }
    Diagnostics::report(Diagnostics::Level::warning, kArea, "NMEA stream " + host_ + ":" + service + ": " + why);
    post(nullptr, NSError::errorWithDomain(kCLErrorDomain, kCLErrorNetwork, "NMEA stream " + host_ + ":" + service +
                                                                                ": " + why));
}
