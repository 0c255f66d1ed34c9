#include "pelindor/flightplans/FplGrammarValidator.h"

#include "qlx/core/BaseCLocale.h"
#include "qlx/core/BaseString.h"

#include <regex.h>

#include <cstring>

FplGrammarValidator::FplGrammarValidator(BaseString* pattern) : pattern_(retain(pattern)) {}

FplGrammarValidator::~FplGrammarValidator() { release(pattern_); }

bool FplGrammarValidator::validate(const BaseString* text) const
{
    if (!pattern_ || !text)
        return false;
    // A NUL inside either would cut the C strings the library reads short.
    if (std::memchr(pattern_->bytes(), 0, pattern_->length()) || std::memchr(text->bytes(), 0, text->length()))
        return false;
    // Character classes as in the "C" locale, whatever the process's.
    const BaseCLocaleScope cLocale;
    regex_t expression;
    if (regcomp(&expression, pattern_->cString(), REG_EXTENDED) != 0)
        return false;
    regmatch_t match;
    const bool matched = regexec(&expression, text->cString(), 1, &match, 0) == 0;
    regfree(&expression);
    // The leftmost-longest match covers the whole text whenever any match does.
    return matched && match.rm_so == 0 && match.rm_eo == static_cast<regoff_t>(text->length());
}

const char* FplGrammarValidator::className() const { return "FplGrammarValidator"; }

BaseString* FplGrammarValidator::toString(uint32_t formatWord) const
{
    return pattern_ ? pattern_->toString(formatWord) : BaseObject::toString(formatWord);
}
