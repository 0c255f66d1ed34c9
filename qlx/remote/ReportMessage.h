// ReportMessage, one entry of a report: who emitted it, what failed, the
// details and a syslog-like level.
#pragma once

#include <cstdint>

#include "qlx/core/BaseObject.h"

class BaseString;

class ReportMessage : public BaseObject {
public:
    static constexpr int32_t kLevelError = 3;
    static constexpr int32_t kLevelUnknown = 8;

    // Level 8 ("unknown") unless given.
    ReportMessage(BaseString* emitter, BaseString* description, BaseObject* data, int32_t level = kLevelUnknown);
    ~ReportMessage() override;

    ReportMessage(const ReportMessage&) = delete;
    ReportMessage& operator=(const ReportMessage&) = delete;

    BaseString* emitter() const { return emitter_; }
    BaseString* description() const { return description_; }
    BaseObject* data() const { return data_; }
    int32_t level() const { return level_; }

    // "emergency" (0) to "debug" (7), "unknown" (8); null for other levels.
    static const char* levelName(int32_t level);

    // A new pool-owned dictionary {"emitter", "description", "data", "level", "type"}.
    BaseDictionary* dictionary() const;

    const char* className() const override;
    // The text of dictionary() in the format.
    BaseString* toString(uint32_t formatWord) const override;
    void appendDescription(BaseTextWriter& writer) const override;

private:
    BaseString* emitter_;
    BaseString* description_;
    BaseObject* data_;
    int32_t level_;
};
