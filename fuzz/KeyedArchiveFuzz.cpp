// Feeds arbitrary bytes to the restricted keyed-archive reader, as a link
// from another device hands them over. Whatever the input, reading ends with
// nothing or with plain values, never a crash, hang or leak; what is read
// archives again and reads back equal.
#include <cstddef>
#include <cstdint>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSKeyedUnarchiver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Ref<NSData> bytes = NSData::dataWithBytes(data, size);
    Ref<NSError> error;
    Ref<NSObject> value = NSKeyedUnarchiver::unarchivedPlainObjectWithData(bytes.get(), &error);
    if (!value)
        return 0;
    Ref<NSData> again = NSKeyedArchiver::archivedDataWithRootObject(value.get(), &error);
    if (!again)
        __builtin_trap();
    Ref<NSObject> reread = NSKeyedUnarchiver::unarchivedPlainObjectWithData(again.get(), &error);
    if (!reread || !reread->isEqual(value.get()))
        __builtin_trap();
    return 0;
}
