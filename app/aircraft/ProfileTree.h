#pragma once

#include <string>
#include <vector>

class BaseDocument;
class BaseObject;

// Reading and writing the profile trees the screens show: dictionaries by
// key path, keys in display order, single-choice groups of booleans.
class ProfileTree {
public:
    // The keys of a dictionary in ascending byte order ("~" markers last);
    // empty for anything else.
    static std::vector<std::string> sortedKeys(BaseObject* dictionary);
    // The value at the key path (borrowed), or null.
    static BaseObject* valueAt(BaseObject* root, const std::string& keyPath);
    static bool isBoolean(const BaseObject* value);
    // The boolean at the key path; false when missing.
    static bool boolAt(BaseObject* root, const std::string& keyPath);
    // The position of the first key path holding true; -1 when none does.
    static long chosenIndex(BaseObject* root, const std::vector<std::string>& keyPaths);
    // True at the chosen path, false at every other, without creating paths.
    static void writeSingleChoice(BaseDocument* document, const std::vector<std::string>& keyPaths, size_t chosen);
};
