#pragma once

#include <map>
#include <string>

#include "qlx/core/BaseObject.h"

// Text to Morse patterns: a dot is ".", a dash "_", and the elements of one
// character are separated by one blank.
class BaseMorse : public BaseObject {
public:
    BaseMorse();

    const char* className() const override;

    // The pattern of one character (its UTF-8 bytes), or "" when the table
    // lacks it.
    std::string patternForCharacter(const std::string& character) const;
    // Each character lower-cased, its pattern then three blanks; a blank
    // gives seven blanks.
    std::string morseFromText(const std::string& text) const;

private:
    std::map<std::string, std::string> patterns_;
};
