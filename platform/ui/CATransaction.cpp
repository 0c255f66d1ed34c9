#include "platform/ui/CATransaction.h"

#include <vector>

namespace {

struct Settings {
    bool disableActions = false;
    double animationDuration = 0.25;
    std::function<void()> completion;
};

// The open transactions, innermost last; outside any, the implicit defaults.
std::vector<Settings>& open()
{
    static std::vector<Settings> transactions;
    return transactions;
}

Settings& current()
{
    static Settings implicit;
    return open().empty() ? implicit : open().back();
}

}  // namespace

void CATransaction::begin()
{
    Settings nested = current();
    nested.completion = nullptr;
    open().push_back(std::move(nested));
}

void CATransaction::commit()
{
    if (open().empty())
        return;
    std::function<void()> completion = std::move(open().back().completion);
    open().pop_back();
    if (completion)
        completion();
}

bool CATransaction::disableActions() { return current().disableActions; }
void CATransaction::setDisableActions(bool disable) { current().disableActions = disable; }
double CATransaction::animationDuration() { return current().animationDuration; }
void CATransaction::setAnimationDuration(double duration) { current().animationDuration = duration; }
void CATransaction::setCompletionBlock(std::function<void()> block) { current().completion = std::move(block); }
