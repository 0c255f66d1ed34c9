#include "kit/ui/UITableViewCellDequeue.h"

#include <map>

#include "platform/diagnostics/Diagnostics.h"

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
    if (it == files().end() || !it->second) {
        // The screen would show an empty row: say which layout was never registered.
        Diagnostics::reportFormat(Diagnostics::Level::error, "kit.ui", "No interface file named %s",
                                  identifier.c_str());
        return nullptr;
    }
    return it->second();
}
