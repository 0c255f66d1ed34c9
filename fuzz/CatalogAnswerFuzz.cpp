// Feeds arbitrary bytes, as a body of the store catalogue, to its parsing and
// to the normalisation of its items under both clients' rules.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "pelindor/store/BaseStoreCatalog.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/io/BaseBuffer.h"

namespace {

uint32_t membersOf(BaseObject* answer)
{
    if (auto* items = dynamic_cast<BaseArray*>(answer))
        return items->count();
    return dynamic_cast<BaseDictionary*>(answer) ? 1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    BaseAutoreleasePool pool;
    for (bool platform : {false, true}) {
        auto* body = BaseObject::autorelease(new BaseBuffer(data, static_cast<uint32_t>(size)));
        BaseObject* answer = BaseObject::objectWithBuffer(body, nullptr);
        const bool listOrItem = dynamic_cast<BaseArray*>(answer) || dynamic_cast<BaseDictionary*>(answer);
        const uint32_t before = membersOf(answer);
        BaseObject* normalised = BaseStoreCatalog::normalizeAnswer(answer, platform);
        // The answer itself, changed in place, with as many items; nothing else is an answer.
        if (normalised != (listOrItem ? answer : nullptr) || membersOf(normalised) != before)
            std::abort();
    }
    // A name the check lets through is one plain component.
    auto* text = BaseString::newWithText(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size < 64 ? size : 64));
    BaseObject::autorelease(text);
    if (BaseStoreCatalog::isSafeFileComponent(text) &&
        (text->view().find('/') != std::string_view::npos || text->view() == ".." || text->view() == "."))
        std::abort();
    return 0;
}
