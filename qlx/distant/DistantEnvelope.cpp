/*
 * Builds and checks the dictionary that wraps a packet. Ids and types are written as decimal texts
 * but read back through readCode, which takes numbers as well. The reader tests class, range and
 * packet size before it hands out the packet, so a caller that gets true needs no further tests.
 */
#include "qlx/distant/DistantEnvelope.h"

#include <charconv>

#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/io/BaseBuffer.h"

namespace {

BaseString* decimalText(int32_t value)
{
    return BaseString::stringWithFormat("%d", value);
}

}  // namespace

BaseDictionary* DistantEnvelope::newEnvelope(int32_t transactionId, int32_t type, BaseBuffer* packet,
                                             bool fromResponder)
{
    auto* envelope = new (0) BaseDictionary();
    envelope->setObjectForCStringKey(decimalText(transactionId), "i");
    envelope->setObjectForCStringKey(decimalText(type), "t");
    envelope->setObjectForCStringKey(packet, "d");
    if (fromResponder)
        envelope->setCStringForCStringKey("1", "r");
    return envelope;
}

bool DistantEnvelope::read(BaseObject* object, DistantEnvelope& envelope)
{
    if (!BaseObject::hasClassName(object, "BaseDictionary"))
        return false;
    auto* dictionary = static_cast<BaseDictionary*>(object);
    BaseObject* packet = dictionary->objectForCStringKey("d");
    // A refusal can come after the id or type has been stored, so the fields of the envelope count
    // only when the result is true.
    if (!readCode(dictionary->objectForCStringKey("i"), envelope.transactionId) ||
        !readCode(dictionary->objectForCStringKey("t"), envelope.type) ||
        !BaseObject::hasClassName(packet, "BaseBuffer") ||
        static_cast<BaseBuffer*>(packet)->length() > kPacketSize)
        return false;
    envelope.packet = static_cast<BaseBuffer*>(packet);
    int32_t responder = 0;
    // A missing or unreadable "r", or a value other than 1, is no error: the packet counts as the
    // requester's.
    envelope.fromResponder = readCode(dictionary->objectForCStringKey("r"), responder) && responder == 1;
    return true;
}

bool DistantEnvelope::readCode(const BaseObject* object, int32_t& value)
{
    if (BaseObject::hasClassName(object, "BaseNumber")) {
        const long long number = static_cast<const BaseNumber*>(object)->longLongValue();
        // Tested before narrowing: 1 << 40 cut to 32 bits would pass as 0.
        if (number < INT32_MIN || number > INT32_MAX)
            return false;
        value = static_cast<int32_t>(number);
        return true;
    }
    if (!BaseObject::hasClassName(object, "BaseString"))
        return false;
    auto* text = static_cast<const BaseString*>(object);
    const char* end = text->bytes() + text->length();
    int32_t parsed = 0;
    // Leading blanks are refused by from_chars itself, "12a" because it stops before the end, and
    // "2147483648" as out of range. The result is stored only after these tests, so a refused text
    // leaves value untouched.
    auto [stop, error] = std::from_chars(text->bytes(), end, parsed);
    if (error != std::errc() || stop != end || text->isEmpty())
        return false;
    value = parsed;
    return true;
}
