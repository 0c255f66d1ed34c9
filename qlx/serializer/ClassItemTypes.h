// ClassItemTypes finds the item of an object in the binary object format: its
// exact class name chooses the row, and for a number its kind, for a file its
// existence. Each name's address is remembered with the row it chose, so the
// many objects of a tree compare one pointer instead of texts.
//
// A class name is a constant text: an address that once held a name always
// holds it. One thread at a time.
#pragma once

#include <cstdint>

class BaseObject;

class ClassItemTypes {
public:
    // The type identifiers of the items; kNoItem is not one.
    enum ItemType : int32_t {
        kNoItem = 0,
        kBufferItem = 1,
        kFileItem = 2,
        kStringItem = 10,
        kNullItem = 11,
        kIntegerItem = 12,
        kDoubleItem = 13,
        kDateItem = 14,
        kBooleanItem = 15,
        kArrayItem = 20,
        kDictionaryItem = 21,
        kPackageIndexItem = 23,
    };

    // The object's item; kNoItem when its class has no row or its row's
    // condition fails.
    ItemType itemTypeOf(BaseObject* object);

private:
    // The row of a class name, before its condition: a number stands as
    // kIntegerItem, a file as kFileItem.
    static ItemType rowOfName(const char* name);

    struct Remembered {
        const char* name;
        ItemType row;
    };
    // A tree holds few classes; more replace the oldest.
    static constexpr uint32_t kRemembered = 8;
    Remembered remembered_[kRemembered] = {};
    uint32_t oldest_ = 0;
};
