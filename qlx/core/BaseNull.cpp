/*
 * Provides a single shared object that stands for null, made on first request. Its text is a fixed
 * word picked from a table by output format.
 */
#include "qlx/core/BaseNull.h"

#include <atomic>

#include "qlx/core/BaseString.h"
#include "qlx/core/BaseTextWriter.h"

BaseNull* BaseNull::null()
{
    static std::atomic<BaseNull*> instance {nullptr};
    return createSingleton(instance, [] { return new BaseNull(); });
}

BaseNull* BaseNull::copy(int) const
{
    // Copying must hand back the same pointer, since equality between nulls rests on identity; the
    // caller owes a release.
    return retain(const_cast<BaseNull*>(this));
}

uint32_t BaseNull::hash() const
{
    return 0;
}

const char* BaseNull::className() const
{
    return "BaseNull";
}

BaseString* BaseNull::toString(uint32_t formatWord) const
{
    return BaseTextWriter::describe(this, formatWord);
}

void BaseNull::appendDescription(BaseTextWriter& writer) const
{
    // By format; 5 to 7 are not formats and write as debug.
    static constexpr const char* texts[8] = {"NULL", "null", "nil", "<BaseNull/>", "null", "NULL", "NULL", "NULL"};
    writer.appendHeader(this, -1, nullptr);
    writer.append(texts[writer.format()]);
}
