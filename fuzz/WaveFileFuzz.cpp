// Feeds arbitrary bytes to the wave file reader of the audio engine: user
// band samples arrive by file transfer. Whatever the header claims, the
// samples read never exceed what was given.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "pelindor/audio/BaseAudioSource.h"
#include "platform/diagnostics/Diagnostics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        Diagnostics::setSink([](Diagnostics::Level, std::string_view, std::string_view) {});
        return true;
    }();
    (void)quiet;
    auto* source = new BaseAudioSource();
    if (source->loadBytes(data, size, "fuzz") &&
        (source->data().size() != source->dataSize() || source->dataSize() + BaseAudioSource::kHeaderSize > size))
        std::abort();
    BaseObject::release(source);
    return 0;
}
