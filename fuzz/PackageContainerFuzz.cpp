// Feeds arbitrary bytes to the map package container as a package file
// (header, index, file items): whatever the input, opening it and looking up
// stored files must never crash or allocate beyond the file, and every
// answer is exactly the bytes of the range it names.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "pelindor/maprender/BasePackage.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/files/BaseFile.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/package/BaseIndexRecord.h"
#include "qlx/package/BasePackageIndex.h"

namespace {

// The package file of this process, rewritten for every input.
const std::string& packagePath()
{
    static const std::string path =
        std::string(BaseFile::temporaryDirectory()->view()) + "/PackageContainerFuzz-" + std::to_string(::getpid()) +
        ".hpk";
    return path;
}

// A buffer answered for (offset, size) holds exactly those bytes of the input.
void checkAnswer(const BaseBuffer* buffer, int64_t dataStart, int64_t offset, int64_t size, const uint8_t* data,
                 size_t length)
{
    if (!buffer)
        return;
    if (offset < 0 || size < 0 || uint64_t(dataStart + offset + size) > length || buffer->length() != uint64_t(size) ||
        std::string(buffer->bytes(), buffer->length()) !=
            std::string(reinterpret_cast<const char*>(data) + dataStart + offset, size_t(size)) ||
        buffer->bytes()[size] != '\0')
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    BaseAutoreleasePool pool;
    FILE* file = std::fopen(packagePath().c_str(), "wb");
    if (!file)
        return 0;
    const bool written = std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0 || !written)
        return 0;

    BaseRef<BasePackage> package = adoptRef(new BasePackage(BaseString::stringWithCString(packagePath().c_str())));
    if (package->isOpen() && !package->header())
        __builtin_trap();
    for (const char* path : {"/8/46/4_8.2500_46.7500.png", "/8/46/4_8.2500_46.7500.mask", "/credit.txt",
                             "/7/47/it's.png", ""}) {
        BaseAutoreleasePool lookup;
        BaseBuffer* found = package->findPackageFile(BaseString::stringWithCString(path));
        if (found && (found->length() > size || found->bytes()[found->length()] != '\0'))
            __builtin_trap();
    }
    if (BasePackageIndex* index = package->binaryIndex()) {
        for (uint32_t i = 0; i < index->recordCount() && i < 256; ++i) {
            BaseAutoreleasePool lookup;
            BaseIndexRecord* record = index->recordAtIndex(i, nullptr);
            if (!record)
                continue;
            checkAnswer(package->readRange(record->offset(), record->size()), package->dataStart(), record->offset(),
                        record->size(), data, size);
        }
    }
    if (package->close() && package->reopen())
        (void)package->findPackageFile(BaseString::stringWithCString("/credit.txt"));
    package = nullptr;
    (void)::unlink(packagePath().c_str());
    return 0;
}
