#include "platform/ui/NSIndexPath.h"

#include <string>

Ref<NSIndexPath> NSIndexPath::indexPathForRow(long row, long section)
{
    return Ref<NSIndexPath>(new NSIndexPath(row, section));
}

bool NSIndexPath::isEqual(const NSObject* other) const
{
    const auto* path = dynamic_cast<const NSIndexPath*>(other);
    return path && path->row_ == row_ && path->section_ == section_;
}

std::size_t NSIndexPath::hash() const { return static_cast<std::size_t>(section_) * 7919u + static_cast<std::size_t>(row_); }

std::string NSIndexPath::description() const
{
    return "[" + std::to_string(section_) + ", " + std::to_string(row_) + "]";
}
