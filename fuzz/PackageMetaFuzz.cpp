// Feeds arbitrary bytes, as a downloaded file, to the installer's reader of a
// package's meta information: whatever the file holds, it never crashes, it
// always gives the file's MD5 as 32 lower-case hexadecimal characters, and
// every other entry is a text.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/store/AddonsInstaller.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    static const std::string path = "/tmp/package-meta-fuzz-" + std::to_string(::getpid()) + ".hpk";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    const bool written = std::fwrite(data, 1, size, file) == size;
    std::fclose(file);
    if (!written)
        return 0;
    BaseAutoreleasePool pool;
    BaseDictionary* meta = AddonsInstaller::readPackageMeta(BaseString::stringWithCString(path.c_str()));
    auto* checksum = dynamic_cast<BaseString*>(meta->objectForCStringKey("checksum"));
    if (!checksum || checksum->length() != 32)
        std::abort();
    for (const char c : checksum->view())
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            std::abort();
    BaseTypedArray<BaseString>* keys = meta->allKeys();
    for (uint32_t i = 0; i < keys->count(); ++i)
        if (!dynamic_cast<BaseString*>(meta->objectForKey(keys->objectAtIndex(i))))
            std::abort();
    ::unlink(path.c_str());
    return 0;
}
