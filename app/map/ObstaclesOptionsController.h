// ObstaclesOptionsController: whether the map draws obstacles
// ("obstaclesOnMap", off and locked without an obstacle database), the
// database's date, and how far below the aircraft an obstacle may lie and
// still be drawn ("obstaclesAircraftMaxAltDelta", feet; 40000 for all).
// The switch and the slider write at once. Main thread only.
#pragma once

#include <string>

#include "app/map/AbstractOptionsTableController.h"

class ObstaclesOptionsController : public AbstractOptionsTableController {
public:
    static constexpr char kOnMapKey[] = "obstaclesOnMap";
    static constexpr char kMaxAltDeltaKey[] = "obstaclesAircraftMaxAltDelta";
    // Slider steps of 100 ft; the top step shows every obstacle.
    static constexpr int kSliderMaximum = 100;
    static constexpr int kShowAllFeet = 40000;

    // A new screen titled "kObstaclesOptions".
    static Ref<ObstaclesOptionsController> tempObstaclesOptionsController(const AppContext* context = nullptr);

    explicit ObstaclesOptionsController(const AppContext* context = nullptr);

    // The feet stored for a slider value.
    static int storedFeet(double sliderValue);
    // The text shown for a slider value: the obstacle loader keeps every
    // obstacle closer than its floor below the aircraft, so less shows as
    // that floor.
    static std::string filterText(double sliderValue);

    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void changed(const FormRow& row);
    // "YYYY-MM-DD" of the first obstacle database; empty without one.
    static std::string databaseDateText();
};
