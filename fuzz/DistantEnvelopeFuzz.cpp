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
#include "qlx/io/IOPacketProducer.h"
#include "qlx/serializer/BaseSerializer.h"


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BaseAutoreleasePool pool;
    // Queued as packets, as a socket's bytes arrive: the reader cannot tell
    // how many are left.
    auto stream = BaseRef<IOPacketProducer>::adopt(new IOPacketProducer(16384, 0));
    for (size_t offset = 0; offset < size; offset += 16384) {
        const size_t length = std::min<size_t>(16384, size - offset);
        // A packet longer than the packet size is refused, as from a peer.
        (void)stream->pushPacket(new (0) BaseBuffer(data + offset, static_cast<uint32_t>(length)));
    }
    (void)stream->close();
    auto reader = BaseRef<BaseSerializer>::adopt(new BaseSerializer(stream.get(), nullptr));
    auto packets = BaseRef<BaseBuffer>::adopt(new BaseBuffer());
    // A connection carries at most what the input holds: the loop ends with it.
    while (BaseObject* object = reader->readObject()) {
        DistantEnvelope envelope;
        if (DistantEnvelope::read(object, envelope))
            packets->appendBytes(envelope.packet->bytes(), envelope.packet->length());
    }
    (void)packets->seek(0);
    auto inflater = BaseRef<IOGzipFilter>::adopt(new IOGzipFilter(packets.get(), false, false, 0, 1024, 10));
    while (BaseObject* message = BaseSerializer::readObjectFromStream(inflater.get()))
        (void)message;
    return 0;
}
