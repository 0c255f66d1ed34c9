#include "app/aircraft/AtcFormFieldValidator.h"

#include "pelindor/flightplans/AtcFlightPlan.h"

bool AtcFormFieldValidator::matchesGrammar(const BaseString* text, BaseString* grammar) const
{
    return AtcFlightPlan::matchesGrammar(text, grammar);
}

bool AtcFormFieldValidator::validateField(const BaseDictionary* record, bool emptyAllowed) const
{
    return AtcFlightPlan::validateField(record, emptyAllowed);
}
