// Feeds arbitrary bytes to the GPX document reader; whatever it reads must
// write out as a file it reads again, to the same tree from then on.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "pelindor/flights/GPXDocument.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"

namespace {

std::string scratch(const char* name)
{
    return "/tmp/pelindor-gpx-fuzz-" + std::to_string(getpid()) + "-" + name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    BaseAutoreleasePool pool;
    const std::string input = scratch("in.gpx"), first = scratch("first.gpx"), second = scratch("second.gpx");
    if (FILE* file = std::fopen(input.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    BaseDictionary* read = GPXDocument::load(BaseString::stringWithCString(input.c_str()));
    if (read) {
        if (!GPXDocument::save(read, BaseString::stringWithCString(first.c_str())))
            std::abort();
        BaseDictionary* once = GPXDocument::load(BaseString::stringWithCString(first.c_str()));
        if (!once || !GPXDocument::save(once, BaseString::stringWithCString(second.c_str())))
            std::abort();
        BaseDictionary* twice = GPXDocument::load(BaseString::stringWithCString(second.c_str()));
        if (!twice || !once->isEqual(twice))
            std::abort();
    }
    for (const std::string& path : {input, first, second})
        std::remove(path.c_str());
    return 0;
}
