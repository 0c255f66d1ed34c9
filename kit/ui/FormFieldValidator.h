#pragma once

class BaseDictionary;
class BaseString;

// The field checks of the flight-plan documents, which live with the domain
// code above this kit: the application registers them at start. Without them
// no grammar can be checked and such fields count as invalid.
class FormFieldValidator {
public:
    virtual ~FormFieldValidator() = default;
    // Whether the grammar (an extended regular expression) accepts the whole text.
    virtual bool matchesGrammar(const BaseString* text, BaseString* grammar) const = 0;
    // Whether a field record passes its own checks.
    virtual bool validateField(const BaseDictionary* record, bool emptyAllowed) const = 0;

    static const FormFieldValidator* shared();
    // Not owned; nil removes it.
    static void setShared(const FormFieldValidator* validator);
};
