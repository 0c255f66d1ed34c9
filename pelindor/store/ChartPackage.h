// ChartPackage, an approach-chart package unpacked into a destination
// folder: every file goes to the folder + "fa_ctx" + "fa_name" (the package's
// "fa_ctx" values carry the chart folder names). A file already at a path is
// replaced whole.
#pragma once

#include "pelindor/store/PackageUnpacker.h"

class BaseString;

class ChartPackage : public PackageUnpacker {
public:
    ChartPackage();
    ~ChartPackage() override;

    const char* className() const override;

    void setDestinationFolder(BaseString* folder);

protected:
    BaseString* folderForFile() override;

private:
    BaseString* destinationFolder_;
};
