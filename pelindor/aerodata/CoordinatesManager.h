#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "qlx/core/BaseObject.h"

class BaseArray;
class BaseDictionary;
class BaseString;
class BaseUserDefaults;

// Shows and reads positions in the coordinate mode the user chose: three
// geographic notations and fifteen grid notations, described by a built-in
// definitions table (names, areas, entry fields and their ranges).
class CoordinatesManager : public BaseObject {
public:
    static constexpr int kModeCount = 18;

    // Bound to "coordinateMode", default mode 0, on the shared settings store.
    static CoordinatesManager* sharedManager();

    // Follows `settingsKey` (may be null) of `store` (the shared settings
    // store when null); a stored mode outside 0..17 reads as `defaultMode`.
    CoordinatesManager(BaseString* settingsKey, int defaultMode, BaseUserDefaults* store = nullptr);
    ~CoordinatesManager() override;
    const char* className() const override;

    void didChangeValueForKey(BaseString* key, BaseObject* value, int result, BaseObject* origin) override;
    // Writes the mode to the settings store first when `store` is set and a key is bound.
    void setMode(int mode, bool store);
    int mode() const { return mode_; }

    BaseArray* definitions() const { return definitions_; }
    uint32_t fieldCount() const;
    // The field's "abbr" or "label"; null for an index out of range. Borrowed.
    BaseString* fieldLabel(uint32_t index, bool abbreviated) const;
    // A new pool-owned array of every mode's "abbr" or "name", in mode order.
    BaseArray* modeNames(bool abbreviated) const;
    bool isInArea(double latitude, double longitude) const;

    // The mode's text, pool-owned; null outside the mode's areas or where the
    // grid cannot be computed.
    BaseString* formatCoordinate(double latitude, double longitude, const BaseString* separator) const;
    // The components of formatCoordinate, or null. Pool-owned.
    BaseArray* componentsOfCoordinate(double latitude, double longitude) const;
    // The display text, "n/a" when there is none. Pool-owned.
    BaseString* formattedCoordinate(double latitude, double longitude, const BaseString* labelSeparator,
        const BaseString* lineSeparator) const;
    // 0 with the position, else the number of the faulty field with the
    // reason written into `message` (when given).
    int parseComponents(const BaseArray* components, double& latitude, double& longitude, BaseString* message) const;

private:
    static CoordinatesManager* createShared();
    BaseDictionary* definition() const;
    BaseDictionary* field(uint32_t index) const;
    // The ranges of the mode's fields (where the table gives them) tested for `values`, field by field.
    int checkFields(const double* values, uint32_t count, std::string* message) const;
    int parseGeographic(const BaseString* latitudeText, const BaseString* longitudeText, double& latitude,
        double& longitude, std::string* message) const;
    int parseGrid(const BaseArray* components, double& latitude, double& longitude, std::string* message) const;

    std::atomic<uint8_t> mode_ {0};
    BaseArray* definitions_ = nullptr;
    BaseString* settingsKey_ = nullptr;
    BaseUserDefaults* store_ = nullptr;
};
