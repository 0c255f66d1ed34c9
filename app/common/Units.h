// Units: the user's units as conversion factors and texts, the choices they
// are picked from, and the stored integers and switches behind them: the
// unit service of the whole application, without a screen.
//
// Every answer reads the platform user defaults at that call (never a copy),
// so a change made by a picker, or a new device home, counts at once; it may
// be asked on any thread.
#pragma once

#include <string>
#include <vector>

#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/Ref.h"

class Units {
public:
    // The application's: over the defaults of whichever device home is current.
    static const Units& sharedUnits();

    // Over `defaults`; null follows the current device home's, as the shared one.
    explicit Units(Ref<NSUserDefaults> defaults = nullptr);

    // Metres per distance unit: 1852 (nm, "units" 0 and any unknown value),
    // 1609.344 (sm, 1) or 1000 (km, 2).
    double distanceFactor() const;
    std::string distanceUnit() const;
    // Speed units per metre per second: knots, miles per hour (2.2374, the
    // value the instruments were calibrated with) or km/h, with "units".
    double speedFactor() const;
    std::string speedUnit() const;
    // Units per metre: 1 for metres ("heightUnit" 1), else 3.2808399 for feet.
    double heightFactor() const;
    std::string heightUnit() const;
    // Runway lengths, the same factors by "runwayUnits".
    double lengthFactor() const;
    // Units per hectopascal: 0.0295300586467 for inHg ("pressureUnit" 1), else 1.
    double pressureFactor() const;
    std::string pressureUnit() const;
    bool autoAdjustObs() const;
    // YES unless "disableDisclaimer" is set.
    bool showDisclaimer() const;

    // The stored integer (a boolean as 0 or 1), 0 when missing or not a number.
    long long integerForKey(const char* key) const;
    bool boolForKey(const char* key) const;

    // ---- choices --------------------------------------------------------------
    static const std::vector<std::string>& units();
    static const std::vector<std::string>& shortUnits();
    static const std::vector<std::string>& heightAndLengthunits();
    static const std::vector<std::string>& pressureUnits();
    static const std::vector<std::string>& northMode();
    static std::vector<std::string> coordinatesMode();
    static std::vector<std::string> shortCoordinatesMode();
    // The text of the choice stored under `key`; an index outside the list is
    // stored back as 0 (and synchronised) and answers the first choice; "n/a"
    // for an empty list.
    std::string getConstrainedValuesForArray(const std::vector<std::string>& values, const char* key) const;

private:
    Ref<NSUserDefaults> defaults() const;

    const Ref<NSUserDefaults> defaults_;
};
