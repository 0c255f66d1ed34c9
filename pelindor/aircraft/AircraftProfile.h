// An aircraft profile document: a form model whose content is a tree of
// dictionaries, lists, numbers and texts edited by key path. Keys beginning
// with "~" are markers, numeric prefixes ("1_unit") fix the display order,
// and entry 0 of a weight-and-balance list is the template of new entries.
// The general document and the performance tables are plain profiles; the
// units, weight-and-balance and ATC documents derive from it.
#pragma once

#include "qlx/document/BaseDocument.h"

class BaseNumber;

class AircraftProfile : public BaseDocument {
public:
    // The number stored where a number has not been entered.
    static constexpr long long kUnsetMark = -9999999;

    AircraftProfile() = default;

    // Both contents, written as compact JSON with sorted keys, are the same
    // text (under both documents' locks).
    bool isEqual(const BaseObject* other) const override;
    const char* className() const override;
    // A plain profile takes the name of its folder as the call sign; a
    // derived document drops a stray "general" entry.
    void didLoad() override;

    // Nothing here; the weight-and-balance document converts its numbers.
    virtual void convertToInternalUnits();
    virtual void convertToDisplayUnits();
    // Writes the default content (the empty call sign here) through setDefault.
    virtual void writeDefaults(bool overwrite);
    // A text naming the first missing datum, or null when complete (always
    // null here).
    virtual BaseString* missingDataMessage();

    // Sets the value at the key path, creating containers, when overwrite is
    // true or nothing is there yet.
    void setDefault(BaseObject* value, const char* keyPath, bool overwrite);
    // The value at a key path (borrowed), or null.
    BaseObject* valueAtPath(const char* keyPath);
    // The boolean at a key path; false when it is missing or not a number.
    bool boolAtPath(const char* keyPath);
    // Sets a value at a key path, creating containers (null removes).
    void setValueAtPath(BaseObject* value, const char* keyPath);

    // The unset mark, the empty text, or nothing at all.
    static bool isUnsetOrEmpty(const BaseObject* value);
    // The value as a number when it is one and not the unset mark, else null.
    static BaseNumber* enteredNumber(BaseObject* value);
};
