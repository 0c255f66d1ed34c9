#pragma once

#include "qlx/core/BaseObject.h"

class BaseString;

// Checks a text against one field grammar, a POSIX extended regular
// expression. The whole text must match; a grammar that does not compile
// matches nothing.
class FplGrammarValidator : public BaseObject {
public:
    explicit FplGrammarValidator(BaseString* pattern);
    ~FplGrammarValidator() override;

    bool validate(const BaseString* text) const;

    const char* className() const override;
    BaseString* toString(uint32_t formatWord) const override;

private:
    BaseString* pattern_;
};
