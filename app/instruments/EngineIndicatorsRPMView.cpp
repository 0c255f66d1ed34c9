#include "app/instruments/EngineIndicatorsRPMView.h"

#include "app/instruments/EngineRPMLayer.h"
#include "app/sensors/SensorsManager.h"

EngineIndicatorsRPMView* EngineIndicatorsRPMView::sharedEngineIndicatorsView()
{
    static EngineIndicatorsRPMView* const page =
        keptForever(new EngineIndicatorsRPMView(CGRectZero, SensorsManager::sharedManager()));
    return page;
}

Ref<CircleAndArcsGauge> EngineIndicatorsRPMView::createPanel() const { return EngineRPMLayer::createLayer(); }

std::vector<EngineReadings::Reading> EngineIndicatorsRPMView::readings(const SensorsState::EngineParams& ep) const
{
    return EngineReadings::rpmPage(ep);
}
