// Feeds arbitrary bytes to the reader of distant-object envelopes, as a
// connection's receive thread meets them: objects of the binary object format
// read from a stream that cannot tell its size, each checked as an envelope
// {"i", "t", "d"}, and the packets of the envelopes inflated in order as one
// transaction's stream and decoded as its messages (values only, so nothing
// is written). Whatever the input, this must end, never crash, and take no
// memory the input does not justify.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/distant/DistantEnvelope.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/io/IOGzipFilter.h"
#include "qlx/serializer/BaseSerializer.h"

namespace {

// A stream over the input that cannot tell its position or size, as a socket.
class UnsizedStream : public IOAbstract {
public:
    UnsizedStream(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool read(void* destination, uint32_t& count) override
    {
        if (count == 0)
            return true;
        const size_t n = std::min<size_t>(count, size_ - position_);
        if (n == 0) {
            count = 0;
            return false;
        }
        std::copy(data_ + position_, data_ + position_ + n, static_cast<uint8_t*>(destination));
        position_ += n;
        count = static_cast<uint32_t>(n);
        return true;
    }
    bool write(const void*, uint32_t) override { return false; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BaseAutoreleasePool pool;
    auto stream = BaseRef<UnsizedStream>::adopt(new UnsizedStream(data, size));
    auto reader = BaseRef<BaseSerializer>::adopt(new BaseSerializer(stream.get(), nullptr));
    auto packets = BaseRef<BaseBuffer>::adopt(new BaseBuffer());
    // A connection carries at most what the input holds: the loop ends with it.
    while (BaseObject* object = reader->readObject()) {
        DistantEnvelope envelope;
        if (DistantEnvelope::read(object, envelope))
            packets->appendBytes(envelope.packet->bytes(), envelope.packet->length());
    }
    packets->seek(0);
    auto inflater = BaseRef<IOGzipFilter>::adopt(new IOGzipFilter(packets.get(), false, false, 0, 1024, 10));
    while (BaseObject* message = BaseSerializer::readObjectFromStream(inflater.get()))
        (void)message;
    return 0;
}
