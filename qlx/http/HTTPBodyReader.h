// HTTPBodyReader, the body of one HTTP message as a stream: it reads from the
// connection, never past the announced length, each wait for data bounded
// by the time limit. The message reader copies plain bodies through it, and
// a multipart body is parsed from it (HTTPFormParser), so that afterwards the
// transaction knows whether the whole body was taken off the connection.
// Each read takes what has arrived, so that a pace (HTTPBodyPace), when
// given, sees every arrival and can cut off a body that trickles.
#pragma once

#include <cstdint>
#include <memory>

#include "qlx/io/IOAbstract.h"

class HTTPBodyPace;
class IODriverAbstract;

class HTTPBodyReader : public IOAbstract {
public:
    // A negative length reads until the peer closes the connection. The time
    // limit is in seconds per wait (kNoTimeLimit: none). The connection is
    // retained; the pace, when given, is shared with whoever else reads the
    // same body.
    HTTPBodyReader(IODriverAbstract* connection, int64_t length, int32_t timeLimit,
                   std::shared_ptr<HTTPBodyPace> pace = nullptr);
    ~HTTPBodyReader() override;

    // At most the bytes still to come, as many as have arrived; false once
    // the body is complete, the connection failed or closed, or a wait ran
    // out of time or the body fell behind its pace (both `timedOut`).
    [[nodiscard]] bool read(void* destination, uint32_t& count) override;
    // False: a body is only read.
    [[nodiscard]] bool write(const void* source, uint32_t count) override;
    const char* className() const override;

    // Bytes of the body not yet read; -1 for a body that ends with the
    // connection.
    int64_t remaining() const { return remaining_; }
    int64_t consumed() const { return consumed_; }
    // The last read failed because a wait ran out of time or the body fell
    // behind its pace (the connection is still open).
    bool timedOut() const { return timedOut_; }

private:
    IODriverAbstract* connection_;
    int64_t remaining_;
    int64_t consumed_ = 0;
    const int32_t timeLimit_;
    std::shared_ptr<HTTPBodyPace> pace_;
    bool timedOut_ = false;
};
