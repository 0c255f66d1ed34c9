/*
 * Finds an object's item in two steps. The class name picks a row, from a small ring of remembered
 * name pointers or, on a miss, by comparing the text; then a number's kind or a file's existence
 * settles the item. The ring keeps the row and not the final item, so two numbers of different
 * kinds share one entry and a file is looked at again on each call.
 */
#include "qlx/serializer/ClassItemTypes.h"

#include <cstring>

#include "qlx/core/BaseNumber.h"
#include "qlx/files/BaseFile.h"

namespace {

ClassItemTypes::ItemType numberItem(BaseObject* object)
{
    switch (static_cast<BaseNumber*>(object)->kind()) {
    case BaseNumber::kindInteger: return ClassItemTypes::kIntegerItem;
    case BaseNumber::kindDouble: return ClassItemTypes::kDoubleItem;
    case BaseNumber::kindBoolean: return ClassItemTypes::kBooleanItem;
    }
    return ClassItemTypes::kNoItem;
}

bool fileExists(BaseObject* object)
{
    auto* file = static_cast<BaseFile*>(object);
    file->attributes();  // reads the entry's status again
    return file->exists();
}

}  // namespace

ClassItemTypes::ItemType ClassItemTypes::itemTypeOf(BaseObject* object)
{
    const char* name = object->className();
    ItemType row = kNoItem;
    bool found = false;
    for (const Remembered& remembered : remembered_) {
        if (remembered.name == name) {
            row = remembered.row;
            found = true;
            break;
        }
    }
    // A null name is never stored. It matches an unused entry in the loop above, whose row is
    // kNoItem, or matches nothing and leaves the row at kNoItem.
    if (!found && name) {
        row = rowOfName(name);
        // Names without a row are remembered too, so they also skip the text comparison next time.
        // After entry 7 the next one replaced is (7 + 1) % 8 = 0.
        remembered_[oldest_] = {name, row};
        oldest_ = (oldest_ + 1) % kRemembered;
    }
    switch (row) {
    case kIntegerItem: return numberItem(object);
    case kFileItem: return fileExists(object) ? kFileItem : kNoItem;
    default: return row;
    }
}

ClassItemTypes::ItemType ClassItemTypes::rowOfName(const char* name)
{
    // One comparison per name, picked by the letter after "Base".
    if (std::strncmp(name, "Base", 4) != 0)
        return kNoItem;
    const char* rest = name + 4;
    auto is = [rest](const char* tail) { return std::strcmp(rest, tail) == 0; };
    switch (rest[0]) {
    case 'S': return is("String") ? kStringItem : kNoItem;
    case 'B': return is("Buffer") ? kBufferItem : kNoItem;
    case 'A': return is("Array") ? kArrayItem : kNoItem;
    case 'D': return is("Dictionary") ? kDictionaryItem : is("Date") ? kDateItem : kNoItem;
    case 'N': return is("Number") ? kIntegerItem : is("Null") ? kNullItem : kNoItem;
    case 'F': return is("File") ? kFileItem : kNoItem;
    case 'P': return is("PackageIndex") ? kPackageIndexItem : kNoItem;
    default: return kNoItem;
    }
}
