#include "kit/ui/UITableViewCellKeyPath.h"

namespace {

constexpr char kKey[] = "keyPath";

}  // namespace

NSString* UITableViewCellKeyPath::keyPath(const UITableViewCell* cell)
{
    return cell ? dynamic_cast<NSString*>(cell->associatedObject(kKey)) : nullptr;
}

void UITableViewCellKeyPath::setKeyPath(UITableViewCell* cell, Ref<NSString> keyPath)
{
    if (cell)
        cell->setAssociatedObject(kKey, std::move(keyPath));
}
