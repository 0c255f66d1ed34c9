// Feeds arbitrary bytes to the block container reader, through a file as the
// engine reads it: whatever the trailer and directory say, a look-up finds an
// entry inside the file or nothing, and reads never pass the entry's end.
//
// The first byte gives the length of the entry name that follows it; the rest
// is the container.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "terrain_engine/storage/BlockContainer.h"

namespace {

const std::string& ContainerPath()
{
    static const std::string path = [] {
        const char* folder = std::getenv("TMPDIR");
        std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/zrl-fuzz-XXXXXX";
        int fd = mkstemp(pattern.data());
        if (fd >= 0)
            close(fd);
        return pattern;
    }();
    static const bool removedAtExit = [] {
        std::atexit([] { std::remove(path.c_str()); });
        return true;
    }();
    (void)removedAtExit;
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size - 1 < data[0])
        return 0;
    const std::string name(reinterpret_cast<const char*>(data + 1), data[0]);
    const size_t at = 1 + static_cast<size_t>(data[0]);
    FILE* file = std::fopen(ContainerPath().c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data + at, 1, size - at, file);
    std::fclose(file);

    BlockContainer container;
    for (bool keep : {true, false}) {
        if (!container.FindEntry(ContainerPath().c_str(), name.c_str(), keep))
            continue;
        std::vector<uint8_t> bytes(static_cast<size_t>(container.EntrySize()) + 16);
        container.ReadEntry(bytes.data(), bytes.size());
        container.CloseEntry();
    }
    return 0;
}
