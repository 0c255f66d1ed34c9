// Validates arbitrary JSON values against a small fixed set of schemas (types,
// bounds, tuples, properties, patterns and a schema that refers to itself),
// as an answer of the online services is checked against its method's
// "returns": whatever the value, validation must end with an answer and leave
// no entry without its paths, never crash, hang or leak. Default values are
// then built from each schema with the value, which must succeed as well.
#include <cstddef>
#include <cstdint>

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseRef.h"
#include "qlx/core/BaseString.h"
#include "qlx/formats/JSONParser.h"
#include "qlx/io/BaseBuffer.h"
#include "qlx/remote/BaseEnvironment.h"
#include "qlx/remote/BaseSchemaUnarchiver.h"
#include "qlx/remote/BaseValidator.h"
#include "qlx/remote/Report.h"

namespace {

constexpr const char* kSchemas[] = {
    R"({"type":["string","number",{"type":"array","items":{"type":"integer"}}],"minLength":1,"maximum":10,
        "divisibleBy":0.5,"uniqueItems":true,"maxItems":4})",
    R"({"type":"object","properties":{"a":{"type":"string","maxLength":3},"b":{"enum":[1,"x",null]}},
        "patternProperties":{"^p[0-9]+$":{"type":"boolean"}},"additionalProperties":false,"required":["a"],
        "minProperties":1,"maxProperties":5})",
    R"({"items":[{"type":"string"},{"type":"number","exclusiveMinimum":true,"minimum":0}],
        "additionalItems":{"disallow":"null"},"minItems":1})",
    R"({"type":"object","properties":{"child":{"$ref":"#"},"list":{"type":"array","items":{"$ref":"#"}}},
        "extends":[{"maxProperties":3},{"type":"object"}]})",
};

struct Fixture {
    BaseEnvironment* environment = new BaseEnvironment();
    BaseArray* schemas = new BaseArray();

    Fixture()
    {
        BaseAutoreleasePool pool;
        int index = 0;
        for (const char* text : kSchemas) {
            auto* schema = static_cast<BaseDictionary*>(parseJson(BaseString::stringWithCString(text)));
            environment->registerSchemaIds(
                schema, BaseString::stringWithFormat("https://%s/fuzz/%d", BaseEnvironment::kDefaultServicesHost, index++));
            schemas->addObject(schema);
        }
    }
};

Fixture& fixture()
{
    static Fixture* shared = new Fixture();
    return *shared;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > INT32_MAX)
        return 0;
    Fixture& f = fixture();
    BaseAutoreleasePool pool;
    auto buffer = adoptRef(new BaseBuffer(data, static_cast<uint32_t>(size)));
    BaseObject* value = parseJsonBuffer(buffer);
    if (!value)
        return 0;
    for (BaseObject* schema : BaseArray::Iterator(f.schemas)) {
        auto report = adoptRef(new Report());
        const bool valid = f.environment->validator()->validate(value, schema, report.get());
        if (valid && report->log()->count() != 0)
            __builtin_trap();
        BaseObject* built = f.environment->unarchiver()->unarchiveObject(schema, value);
        if (!built)
            __builtin_trap();
        BaseObject::release(built);
    }
    return 0;
}
