#include "app/instruments/EngineIndicatorsManFFView.h"

#include "app/instruments/EngineMFLayer.h"

EngineIndicatorsManFFView* EngineIndicatorsManFFView::sharedEngineIndicatorsView()
{
    static EngineIndicatorsManFFView* const page = keptForever(new EngineIndicatorsManFFView(CGRectZero));
    return page;
}

Ref<CircleAndArcsGauge> EngineIndicatorsManFFView::createPanel() const { return EngineMFLayer::createLayer(); }

std::vector<EngineReadings::Reading> EngineIndicatorsManFFView::readings(const SensorsState::EngineParams& ep) const
{
    return EngineReadings::manifoldPage(ep);
}
