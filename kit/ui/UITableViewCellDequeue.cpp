#include "kit/ui/UITableViewCellDequeue.h"

#include <map>

namespace {

std::map<std::string, UITableViewCellDequeue::Maker>& files()
{
    static std::map<std::string, UITableViewCellDequeue::Maker> makers;
    return makers;
}

}  // namespace

void UITableViewCellDequeue::registerInterfaceFile(const std::string& name, Maker maker)
{
    files()[name] = std::move(maker);
}

Ref<UITableViewCell> UITableViewCellDequeue::dequeueCellWithIdentifier(const std::string& identifier,
                                                                     UITableView* table)
{
    if (table)
        if (Ref<UITableViewCell> cell = table->dequeueReusableCellWithIdentifier(identifier))
            return cell;
    auto it = files().find(identifier);
    return it == files().end() || !it->second ? nullptr : it->second();
}
