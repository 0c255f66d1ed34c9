#pragma once

#include <string>

#include "qlx/core/BaseObject.h"

// A distance band of the user's own approach samples: the band up to `value`
// metres, announced by the documents file `fileName` ("OVH_<value>.<ext>").
class PeripheralArea : public BaseObject {
public:
    PeripheralArea(int value, std::string fileName) : value_(value), fileName_(std::move(fileName)) {}

    const char* className() const override;

    // The area a documents file stands for, or null when its name does not
    // begin with "OVH_" or holds no "."; a new object owned by the caller.
    static PeripheralArea* areaForFileName(const std::string& fileName);

    int value() const { return value_; }
    const std::string& fileName() const { return fileName_; }

private:
    int value_;
    std::string fileName_;
};
