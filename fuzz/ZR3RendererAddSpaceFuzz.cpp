// Feeds mutated 3D package headers to the renderer's package loading: each
// input is written as a header file and loaded, once as it is and once with
// its integrity word made right, so that mutations reach the layer reading.
// Whatever the bytes, a package is refused or attached, never a crash, and
// afterwards no space stays open.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/terrain/ZR3Renderer.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "terrain_engine/space/SpaceIntegrity.h"

namespace {

const std::string& headerPath()
{
    static const std::string path = [] {
        char folder[] = "/tmp/zr3-fuzz-XXXXXX";
        if (!mkdtemp(folder))
            std::abort();
        return std::string(folder) + "/FUZZ.zr3";
    }();
    return path;
}

void load(ZR3Renderer& renderer, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(headerPath().c_str(), "wb");
    if (!file)
        std::abort();
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    Ref<NSMutableDictionary> loaded = NSMutableDictionary::dictionaryWithCapacity(1);
    const int space = renderer.addSpace(headerPath(), loaded.get());
    if ((space >= 0) != (loaded->count() == 1))
        std::abort();
    renderer.removeSpaceAllSpaces(loaded.get());
    int cursor = -1, open = -1;
    if (ZR3NextSpace(renderer.hZR3(), &cursor, &open))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ZR3Renderer* renderer = new ZR3Renderer;
    std::vector<uint8_t> bytes(data, data + size);
    load(*renderer, bytes);
    if (size >= 540) {
        const size_t word = (size - 4) & ~size_t{3};
        const uint32_t check = SpaceIntegrityWord(bytes.data(), bytes.size());
        for (int i = 0; i < 4; ++i)
            bytes[word + i] = static_cast<uint8_t>(check >> (8 * i));
        load(*renderer, bytes);
    }
    return 0;
}
