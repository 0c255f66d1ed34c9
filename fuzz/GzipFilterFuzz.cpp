// Feeds arbitrary bytes to the gzip filter's reader: whatever the input, it
// must end with a failed read, never crash, loop forever or read out of bounds.
//
// The first byte picks the reader's settings (block framing, input buffer
// size, request size); the rest is the compressed stream.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/io/IOGzipFilter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > UINT32_MAX)
        return 0;
    BaseAutoreleasePool pool;
    const uint8_t settings = data[0];
    const bool framing = settings & 1;
    const uint32_t inputSize = 10u << ((settings >> 1) & 7);
    const uint32_t requestSize = 1u << ((settings >> 4) & 15);

    auto source = adoptRef(new BaseBuffer(data + 1, static_cast<uint32_t>(size - 1)));
    auto filter = adoptRef(new IOGzipFilter(source, false, framing, 0, inputSize, 10));
    std::vector<uint8_t> destination(requestSize);
    // Each successful read consumes input or yields output, and inflation
    // expands at most about a thousandfold: the bound only catches a reader
    // that stopped making progress.
    const uint64_t bound = 2000 * static_cast<uint64_t>(size) + 16;
    for (uint64_t produced = 0;;) {
        uint32_t count = requestSize;
        if (!filter->read(destination.data(), count))
            break;
        if (count == 0 || count > requestSize || (produced += count) > bound)
            __builtin_trap();
    }
    return 0;
}
