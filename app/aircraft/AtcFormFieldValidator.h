// The form cells' checks of flight-plan fields: those of the flight-plan
// document itself. The cell kit cannot reach the domain code, so the
// application hands an instance of this to it (FormFieldValidator::setShared).
#pragma once

#include "kit/ui/FormFieldValidator.h"

class AtcFormFieldValidator : public FormFieldValidator {
public:
    bool matchesGrammar(const BaseString* text, BaseString* grammar) const override;
    bool validateField(const BaseDictionary* record, bool emptyAllowed) const override;
};
