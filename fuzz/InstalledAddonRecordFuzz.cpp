// Feeds arbitrary bytes to the reader of installed add-on records (".bir"
// JSON, and the property lists of earlier versions): whatever the input, it
// never crashes, and a record it accepts holds only entries whose members
// have the kinds the record relies on.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "pelindor/store/BaseInstalledAddon.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/io/BaseBuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    BaseAutoreleasePool pool;
    auto* buffer = new (0) BaseBuffer(data, static_cast<uint32_t>(size));
    BaseDictionary* record = BaseInstalledAddon::recordFromBuffer(buffer);
    if (!record)
        return 0;
    BaseTypedArray<BaseString>* keys = record->allKeys();
    for (uint32_t i = 0; i < keys->count(); ++i) {
        auto* entry = dynamic_cast<BaseDictionary*>(record->objectForKey(keys->objectAtIndex(i)));
        if (!entry)
            std::abort();
        for (const char* name : {"name", "hash", "ts", "path", "size"}) {
            BaseObject* value = entry->objectForCStringKey(name);
            if (value && !dynamic_cast<BaseString*>(value))
                std::abort();
        }
        if (BaseObject* cluster = entry->objectForCStringKey("paths-cluster")) {
            auto* paths = dynamic_cast<BaseArray*>(cluster);
            if (!paths)
                std::abort();
            for (uint32_t p = 0; p < paths->count(); ++p)
                if (!dynamic_cast<BaseString*>(paths->objectAtIndex(p)))
                    std::abort();
        }
    }
    return 0;
}
