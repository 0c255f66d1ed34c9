/*
 * Checks single flight plan fields held as dictionary records. validateField looks for a plain
 * value first, then a single choice, then a list of choices, and the first key present decides the
 * result. Plain values are turned into text and handed to matchesGrammar, which runs them through
 * a short-lived FplGrammarValidator.
 */
#include "pelindor/flightplans/AtcFlightPlan.h"

#include "pelindor/flightplans/FplGrammarValidator.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"

namespace {

// A text as it is; any other value in its quoted property-list text.
const BaseString* textOf(const BaseObject* value)
{
    if (const auto* text = dynamic_cast<const BaseString*>(value))
        return text;
    return value->toString(BaseFormatQuotedPropertyList);
}

} // namespace

bool AtcFlightPlan::matchesGrammar(const BaseString* value, BaseString* pattern)
{
    if (!value || !pattern)
        return false;
    // The validator keeps its own reference to the pattern until the release below, so the
    // caller's reference is untouched.
    auto* validator = new FplGrammarValidator(pattern);
    const bool valid = validator->validate(value);
    release(validator);
    return valid;
}

bool AtcFlightPlan::validateField(const BaseDictionary* record, bool emptyAllowed)
{
    if (!record)
        return false;
    if (const BaseObject* value = record->objectForKey(BaseString::constantString("value"))) {
        const BaseString* text = textOf(value);
        const bool empty = !text || text->isEmpty() || text->view() == "-9999999";
        if (empty && emptyAllowed)
            return true;
        auto* grammar = dynamic_cast<BaseString*>(record->objectForKey(BaseString::constantString("grammar")));
        // An empty value that is not allowed still goes to the grammar, as "" even for the unset
        // number, so a grammar that accepts empty text passes it.
        return matchesGrammar(empty ? BaseString::constantString("") : text, grammar);
    }
    if (const BaseObject* selected = record->objectForKey(BaseString::constantString("selectedValue"))) {
        const auto* index = dynamic_cast<const BaseNumber*>(selected);
        // Only the number -1 means nothing chosen; a selection that is not a number passes.
        return !index || index->longLongValue() != -1;
    }
    if (const BaseObject* selection = record->objectForKey(BaseString::constantString("selectedValues"))) {
        const auto* indices = dynamic_cast<const BaseArray*>(selection);
        return indices && indices->count() > 0;
    }
    return false;
}

const char* AtcFlightPlan::className() const { return "AtcFlightPlan"; }
