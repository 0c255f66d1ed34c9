// Feeds arbitrary text to the XML property-list reader of the base library,
// as the loader of buffers and files hands it over: whatever the input,
// reading must end in null or a value, never crash, hang or leak. A refusal
// says where and why; a value read is saved as a property-list document,
// which must load again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/formats/FormatsTestSupport.h"
#include "qlx/formats/PropertyListParser.h"
#include "qlx/io/BaseBuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > INT32_MAX)
        return 0;
    BaseAutoreleasePool pool;
    auto buffer = adoptRef(new BaseBuffer(data, static_cast<uint32_t>(size)));
    ParseError error;
    BaseObject* value = parsePropertyListBuffer(buffer, &error);
    if (!value) {
        // A refusal names a place in the input and what was expected there.
        if (!misplacedFailure(std::string_view(reinterpret_cast<const char*>(data), size), error).empty())
            __builtin_trap();
        return 0;
    }
    BaseBuffer* saved = value->serialize(BaseFormatXMLPropertyList);
    if (!saved || !parsePropertyListBuffer(saved))
        __builtin_trap();
    return 0;
}
