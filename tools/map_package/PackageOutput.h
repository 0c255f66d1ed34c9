#pragma once

#include <string>

#include "tools/map_package/PackagePlan.h"

// Writes a planned package into a folder with the package writer (and its
// ".pidx" side file in index mode 2).
class PackageOutput {
public:
    [[nodiscard]] static bool write(const PackagePlan& plan, const std::string& folder, std::string& error);
};
