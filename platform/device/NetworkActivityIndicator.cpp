#include "platform/device/NetworkActivityIndicator.h"

#include <atomic>

namespace {
std::atomic<bool> visibleFlag {false};
}  // namespace

void NetworkActivityIndicator::setVisible(bool visible)
{
    visibleFlag.store(visible);
}

bool NetworkActivityIndicator::isVisible()
{
    return visibleFlag.load();
}
