#include "app/instruments/EngineIndicatorsManFFView.h"

#include "app/instruments/EngineMFLayer.h"
#include "app/sensors/SensorsManager.h"

EngineIndicatorsManFFView* EngineIndicatorsManFFView::sharedEngineIndicatorsView()
{
    static EngineIndicatorsManFFView* const page =
        keptForever(new EngineIndicatorsManFFView(CGRectZero, SensorsManager::sharedManager()));
    return page;
}

Ref<CircleAndArcsGauge> EngineIndicatorsManFFView::createPanel() const { return EngineMFLayer::createLayer(); }

std::vector<EngineReadings::Reading> EngineIndicatorsManFFView::readings(const SensorsState::EngineParams& ep) const
{
    return EngineReadings::manifoldPage(ep);
}
