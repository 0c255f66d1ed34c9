#include "app/instruments/POISelectorPaneController.h"

#include <atomic>

namespace {

std::atomic<POISelectorPaneController*> selectorInstalled{nullptr};

}  // namespace

POISelectorPaneController* POISelectorPaneController::installed() noexcept { return selectorInstalled.load(); }

void POISelectorPaneController::install(POISelectorPaneController* selector) noexcept
{
    selectorInstalled.store(selector);
}
