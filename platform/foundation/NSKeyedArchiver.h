#pragma once

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"

// Archives a value tree in the platform's keyed-archive layout, as a binary
// property list: {"$archiver": "NSKeyedArchiver", "$version": 100000,
// "$top": {"root": reference}, "$objects": ["$null", …]}. Strings, numbers
// and data stand in "$objects" themselves; dictionaries ("NS.keys",
// "NS.objects"), arrays ("NS.objects") and dates ("NS.time", seconds since
// 2001) are dictionaries naming their class through "$class". Links made on
// other devices hold the same layout.
class NSKeyedArchiver {
public:
    // nil, with an error, when the tree holds a value of another class.
    static Ref<NSData> archivedDataWithRootObject(const NSObject* root, Ref<NSError>* error);
};
