#pragma once

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"

// Property lists in the XML form (version 1.0): strings, numbers (an integer
// as <integer>, a boolean as <true/> or <false/>, a double as <real> in its
// shortest exact text), dates (UTC, whole seconds), data (Base64),
// arrays and dictionaries with string keys.
class NSPropertyListSerialization {
public:
    // The document's bytes; nil, with an error, when the value or anything in
    // it cannot be written (another class, a key that is not a string, a text
    // holding U+0000).
    static Ref<NSData> dataWithPropertyList(const NSObject* propertyList, Ref<NSError>* error);
    // The value of a document, with mutable containers; nil, with an error,
    // for anything that is not a well-formed property list.
    static Ref<NSObject> propertyListWithData(const NSData* data, Ref<NSError>* error);
};
