// Feeds arbitrary bytes to the image loader (JPEG tried first, then PNG):
// whatever the input, the image ends decoded or empty, never crashes or reads
// out of bounds, and a decoded image can be drawn.
//
// Inputs that declare a picture of more than a few megapixels are skipped: the
// decoders accept sides up to Cairo's limit, and such a picture would only
// measure the fuzzer's allocation limit, not the decoders.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/draw/BaseImage.h"
#include "qlx/io/BaseBuffer.h"

namespace {

constexpr uint64_t maxPixels = 4096 * 4096;

uint32_t bigEndian(const uint8_t* p, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | p[i];
    return value;
}

// Conservative: every JPEG frame header anywhere in the bytes counts (FF C0 to
// FF CF but for the table markers C4, C8 and CC), and a PNG's header.
bool declaresHugePicture(const uint8_t* data, size_t size)
{
    static const uint8_t pngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (size >= 24 && std::memcmp(data, pngSignature, sizeof pngSignature) == 0 &&
        uint64_t{bigEndian(data + 16, 4)} * bigEndian(data + 20, 4) > maxPixels)
        return true;
    for (size_t i = 0; i + 9 <= size; ++i) {
        const uint8_t marker = data[i + 1];
        if (data[i] != 0xff || (marker & 0xf0) != 0xc0 || marker == 0xc4 || marker == 0xc8 || marker == 0xcc)
            continue;
        if (uint64_t{bigEndian(data + i + 5, 2)} * bigEndian(data + i + 7, 2) > maxPixels)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > UINT32_MAX || declaresHugePicture(data, size))
        return 0;
    BaseAutoreleasePool pool;
    auto* buffer = new BaseBuffer();
    buffer->appendBytes(data, static_cast<uint32_t>(size));
    auto* image = new BaseImage();
    // Small pictures only are drawn, so that each input stays quick.
    if (image->loadFromData(buffer) && image->width() <= 256 && image->height() <= 256) {
        auto* target = new BaseImage();
        if (target->createContext(16, 16))
            image->drawIntoImage(target, 0, 1);
        BaseObject::release(target);
    }
    BaseObject::release(image);
    BaseObject::release(buffer);
    return 0;
}
