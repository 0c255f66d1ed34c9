// Feeds arbitrary bytes to the attitude module's binary path: cut into frames
// as the TCP and UDP transports cut them, each frame unstuffed and decoded.
#include <cstddef>
#include <cstdint>
#include <string>

#include "pelindor/sensors/AttitudeModuleParser.h"
#include "pelindor/sensors/MessageBuffer.h"
#include "pelindor/sensors/SocketStreamSplitter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AttitudeModuleParser parser;
    SocketStreamSplitter stream(0x7E, "\r\n");
    stream.feed(reinterpret_cast<const char*>(data), size, [&](const std::string& f) { parser.parseData(f); },
                [&](const std::string& m) { parser.parseMessage(m); });
    MessageBuffer datagrams(0x7E, 256);
    datagrams.append(data, size);
    while (auto frame = datagrams.nextMessage())
        parser.parseData(*frame);
    if (datagrams.length() > 256)
        __builtin_trap();
    parser.processGDL90InputData(data, size);
    return 0;
}
