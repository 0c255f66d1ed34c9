#pragma once

#include <string>

#include "platform/foundation/NSObject.h"

// The old-style text of a value tree, as the platform describes arrays and
// dictionaries: "(\n    a,\n    b\n)" and "{\n    key = value;\n}", nested
// values indented four spaces a level; strings quoted when they hold
// anything but letters, digits and "_".
class NSPropertyListDescription {
public:
    static std::string describe(const NSObject* value, int level);
};
