#pragma once

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"

// Property lists in the binary form ("bplist00"), the form keyed archives
// travel in: strings, numbers, dates, data, arrays, dictionaries with string
// keys, and the reference values of keyed archives (NSKeyedArchiveUID).
// Reading checks every offset and count against the document and refuses
// nesting deeper than 64, so no input can read outside it or recurse without
// end.
class NSBinaryPropertyList {
public:
    static constexpr int kMaximumDepth = 64;

    // nil, with an error, for a value of another class.
    static Ref<NSData> dataWithPropertyList(const NSObject* propertyList, Ref<NSError>* error);
    // nil, with an error saying where, for anything that is not a
    // well-formed binary property list.
    static Ref<NSObject> propertyListWithData(const NSData* data, Ref<NSError>* error);
};
