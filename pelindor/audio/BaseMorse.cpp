#include "pelindor/audio/BaseMorse.h"

namespace {

struct Pair {
    const char* key;
    const char* pattern;
};

// "CH" has two letters, so lookups by single character never reach it.
constexpr Pair kPatterns[] = {
    {"a", ". _"}, {"b", "_ . . ."}, {"c", "_ . _ ."}, {"CH", "_ _ _ _"}, {"d", "_ . ."}, {"e", "."},
    {"f", ". . _ ."}, {"g", "_ _ ."}, {"h", ". . . ."}, {"i", ". ."}, {"j", ". _ _ _"}, {"k", "_ . _"},
    {"l", ". _ . ."}, {"m", "_ _"}, {"n", "_ ."}, {"o", "_ _ _"}, {"p", ". _ _ ."}, {"q", "_ _ . _"},
    {"r", ". _ ."}, {"s", ". . ."}, {"t", "_"}, {"u", ". . _"}, {"v", ". . . _"}, {"w", ". _ _"},
    {"x", "_ . . _"}, {"y", "_ . _ _"}, {"z", "_ _ . ."}, {"1", ". _ _ _ _"}, {"2", ". . _ _ _"},
    {"3", ". . . _ _"}, {"4", ". . . . _"}, {"5", ". . . . ."}, {"6", "_ . . . ."}, {"7", "_ _ . . ."},
    {"8", "_ _ _ . ."}, {"9", "_ _ _ _ ."}, {"0", "_ _ _ _ _"}, {".", ". _ . _ . _"}, {",", "_ _ . . _ _"},
    {"?", ". . _ _ . ."}, {"\\", ". _ _ _ _ ."}, {"!", "_ . _ . _ _"}, {"/", "_ . . _ ."}, {"(", "_ . _ _ ."},
    {")", "_ . _ _ . _"}, {"&", ". _ . . ."}, {":", "_ _ _ . . ."},
};

// The length of the UTF-8 sequence that starts with this byte (1 for a
// stray continuation byte, so every byte is walked once).
size_t sequenceLength(unsigned char lead)
{
    if (lead >= 0xF0 && lead < 0xF8)
        return 4;
    if (lead >= 0xE0 && lead < 0xF0)
        return 3;
    if (lead >= 0xC0 && lead < 0xE0)
        return 2;
    return 1;
}

}  // namespace

BaseMorse::BaseMorse()
{
    for (const Pair& pair : kPatterns)
        patterns_.emplace(pair.key, pair.pattern);
}

const char* BaseMorse::className() const { return "BaseMorse"; }

std::string BaseMorse::patternForCharacter(const std::string& character) const
{
    auto found = patterns_.find(character);
    return found == patterns_.end() ? std::string() : found->second;
}

std::string BaseMorse::morseFromText(const std::string& text) const
{
    std::string morse;
    for (size_t i = 0; i < text.size();) {
        size_t length = std::min(sequenceLength(static_cast<unsigned char>(text[i])), text.size() - i);
        std::string character = text.substr(i, length);
        i += length;
        if (character == " ") {
            morse += "       ";
            continue;
        }
        // Only ASCII letters have patterns, so ASCII lower-casing is the whole
        // of it.
        if (length == 1 && character[0] >= 'A' && character[0] <= 'Z')
            character[0] = static_cast<char>(character[0] - 'A' + 'a');
        morse += patternForCharacter(character);
        morse += "   ";
    }
    return morse;
}
