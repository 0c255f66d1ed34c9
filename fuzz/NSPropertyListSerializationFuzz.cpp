// Feeds arbitrary bytes to the platform's property-list reader, as the
// settings, the keychain and the bundle read their files: whatever the input,
// reading must end in nil or a value, never crash, hang or leak. A value read
// is written back as the settings are saved, and what is written must read
// back and write again to the same bytes (a text holding U+0000 may be refused
// by the writer, with an error). Bytes, not isEqual: a real read as NaN is
// kept as NaN, which is equal to nothing.
#include <cstddef>
#include <cstdint>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSPropertyListSerialization.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Ref<NSData> bytes = NSData::dataWithBytes(data, size);
    Ref<NSError> error;
    Ref<NSObject> value = NSPropertyListSerialization::propertyListWithData(bytes.get(), &error);
    if (!value) {
        if (!error)
            __builtin_trap();
        return 0;
    }
    Ref<NSData> written = NSPropertyListSerialization::dataWithPropertyList(value.get(), &error);
    if (!written)
        return 0;
    Ref<NSObject> again = NSPropertyListSerialization::propertyListWithData(written.get(), nullptr);
    Ref<NSData> rewritten = again ? NSPropertyListSerialization::dataWithPropertyList(again.get(), nullptr) : nullptr;
    if (!rewritten || !rewritten->isEqual(written.get()))
        __builtin_trap();
    return 0;
}
