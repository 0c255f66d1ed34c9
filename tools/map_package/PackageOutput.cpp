#include "tools/map_package/PackageOutput.h"

bool PackageOutput::write(const PackagePlan& plan, const std::string& folder, std::string& error)
{
    error = "cannot write " + folder + "/" + plan.fileName + ": the package writer is not built yet";
    return false;
}
