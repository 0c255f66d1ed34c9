// Unicode normalisation of UTF-8 text, the stand-in for the platform's string
// normalisation (over utf8proc).
#pragma once

#include <string>
#include <string_view>

// The canonical composition (normalisation form C) of UTF-8 text. False, with
// `result` untouched, when the text is not valid UTF-8.
bool NSStringNormalizeToNFC(std::string_view text, std::string& result);

// The text as the localized orderings compare it: case folded and accents
// stripped; invalid UTF-8 stays as it is.
std::string NSStringFoldForComparison(std::string_view text);
