// Feeds arbitrary text to the JSON reader, as the loader of buffers and the
// localisation dictionaries hand it over: whatever the input, reading must end
// in null or a value, never crash, hang or leak. A refusal says where and
// why; a value read is written back as JSON, which must read again.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/formats/FormatsTestSupport.h"
#include "qlx/core/BaseString.h"
#include "qlx/formats/JSONParser.h"
#include "qlx/io/BaseBuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > INT32_MAX)
        return 0;
    BaseAutoreleasePool pool;
    auto buffer = adoptRef(new BaseBuffer(data, static_cast<uint32_t>(size)));
    ParseError error;
    BaseObject* value = parseJsonBuffer(buffer, &error);
    if (!value) {
        // A refusal names a place in the input and what was expected there.
        if (!misplacedFailure(std::string_view(reinterpret_cast<const char*>(data), size), error).empty())
            __builtin_trap();
        return 0;
    }
    if (!parseJson(value->toString(BaseFormatJSON)))
        __builtin_trap();
    return 0;
}
