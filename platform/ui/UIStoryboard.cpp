#include "platform/ui/UIStoryboard.h"

UIStoryboard* UIStoryboard::storyboardWithName(const std::string& name)
{
    // Kept for the life of the process, like the storyboards in it.
    static auto* const storyboards = new std::map<std::string, UIStoryboard*>;
    UIStoryboard*& storyboard = (*storyboards)[name];
    if (!storyboard)
        storyboard = keptForever(new UIStoryboard);
    return storyboard;
}

void UIStoryboard::registerViewController(const std::string& identifier, ControllerMaker maker)
{
    controllers_[identifier] = std::move(maker);
}

void UIStoryboard::registerPrototypeCell(const std::string& identifier, CellMaker maker)
{
    cells_[identifier] = std::move(maker);
}

Ref<UIViewController> UIStoryboard::instantiateViewControllerWithIdentifier(const std::string& identifier) const
{
    auto found = controllers_.find(identifier);
    return found == controllers_.end() ? nullptr : found->second();
}

Ref<UITableViewCell> UIStoryboard::dequeueReusableCellWithIdentifier(const std::string& identifier,
                                                                    UITableView* table) const
{
    if (table)
        if (Ref<UITableViewCell> cell = table->dequeueReusableCellWithIdentifier(identifier))
            return cell;
    auto found = cells_.find(identifier);
    return found == cells_.end() ? nullptr : found->second();
}
