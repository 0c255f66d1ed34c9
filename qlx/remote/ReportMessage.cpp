/*
 * Holds one report entry and builds a dictionary from it on demand, which is what its text is
 * written from. The entry keeps its own references to emitter, description and data, from
 * constructor to destructor.
 */
#include "qlx/remote/ReportMessage.h"

#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNull.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"
#include "qlx/core/BaseTextWriter.h"

ReportMessage::ReportMessage(BaseString* emitter, BaseString* description, BaseObject* data, int32_t level)
    : emitter_(retain(emitter)), description_(retain(description)), data_(retain(data)), level_(level)
{
}

ReportMessage::~ReportMessage()
{
    release(emitter_);
    release(description_);
    release(data_);
}

const char* ReportMessage::levelName(int32_t level)
{
    static constexpr const char* names[] = {"emergency", "alert",  "critical", "error", "warning",
                                            "notice",    "info",   "debug",    "unknown"};
    // The table must keep one name for each level from 0 to kLevelUnknown: 8 gives "unknown",
    // while 9 and -1 give null.
    return level >= 0 && level <= kLevelUnknown ? names[level] : nullptr;
}

BaseDictionary* ReportMessage::dictionary() const
{
    auto* entry = new (0) BaseDictionary();
    entry->setObjectForCStringKey(emitter_, "emitter");
    entry->setObjectForCStringKey(description_, "description");
    // Missing data is stored as the null value, so the key is present in each entry.
    entry->setObjectForCStringKey(data_ ? data_ : BaseNull::null(), "data");
    entry->setObjectForCStringKey(new (0) BaseNumber(static_cast<int>(level_)), "level");
    // A level without a name, such as 9, leaves "type" out.
    if (const char* name = levelName(level_))
        entry->setCStringForCStringKey(name, "type");
    return entry;
}

const char* ReportMessage::className() const
{
    return "ReportMessage";
}

BaseString* ReportMessage::toString(uint32_t formatWord) const
{
    return BaseTextWriter::describe(this, formatWord);
}

void ReportMessage::appendDescription(BaseTextWriter& writer) const
{
    // Frees the temporary dictionary as soon as it is written.
    BaseAutoreleasePool pool;
    dictionary()->appendDescription(writer);
}
