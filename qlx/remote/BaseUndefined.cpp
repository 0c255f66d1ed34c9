#include "qlx/remote/BaseUndefined.h"

#include <atomic>

#include "qlx/core/BaseTextWriter.h"

BaseUndefined* BaseUndefined::undefined()
{
    static std::atomic<BaseUndefined*> instance {nullptr};
    return createSingleton(instance, [] { return new BaseUndefined(); });
}

namespace {
// Made before main, so that it lives for the whole run whoever asks first.
[[maybe_unused]] BaseUndefined* const undefinedAtStart = BaseUndefined::undefined();
}  // namespace

BaseUndefined* BaseUndefined::copy(int) const
{
    return retain(const_cast<BaseUndefined*>(this));
}

const char* BaseUndefined::className() const
{
    return "BaseUndefined";
}

BaseString* BaseUndefined::toString(uint32_t formatWord) const
{
    return BaseTextWriter::describe(this, formatWord);
}

void BaseUndefined::appendDescription(BaseTextWriter& writer) const
{
    // By format; 5 to 7 are not formats and write as debug.
    static constexpr const char* texts[8] = {"NULL",      "undefined", "undefined", "<BaseUndefined/>",
                                             "undefined", "NULL",      "NULL",      "NULL"};
    writer.appendHeader(this, -1, nullptr);
    writer.append(texts[writer.format()]);
}
