#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UITableViewCell.h"

class InputAdapterClass;
class SensorsManager;

inline constexpr char kInputAdapterStatusChangedNotification[] = "INPUTADAPTER_STATUS_CHANGED_NOTIFICATION";

// A source of position, attitude or air data for the sensors manager. The
// manager never waits for a source: it asks each one, on its own thread, to
// hand over what it holds (updateManager), and the source writes its values
// into the manager's state. Status: 0 stopped, 1 started but not connected,
// 2 connecting or waiting for data, 3 connected and delivering.
class InputAdapterAbstract : public NSObject {
public:
    static constexpr int kStatusStopped = 0;
    static constexpr int kStatusNotConnected = 1;
    static constexpr int kStatusConnecting = 2;
    static constexpr int kStatusConnected = 3;

    explicit InputAdapterAbstract(const InputAdapterClass& adapterClass);
    ~InputAdapterAbstract() override;

    const InputAdapterClass& adapterClass() const noexcept { return adapterClass_; }
    const std::string& make() const noexcept { return make_; }
    const std::string& model() const noexcept { return model_; }
    // The make and model, as the sensors screens name a source ("X-Plane Flight simulator").
    std::string title() const { return make_ + " " + model_; }
    const std::string& adapterDescription() const noexcept { return description_; }
    double refreshRate() const noexcept { return refreshRate_; }

    // The manager this adapter registers with and writes into; the shared
    // manager unless one was set (not retained).
    SensorsManager* manager() const;
    void setManager(SensorsManager* manager) noexcept { manager_ = manager; }
    // The manager set, or nullptr (without making the shared one).
    SensorsManager* assignedManager() const noexcept { return manager_; }

    // From status 0 only: status 1, then _startAdapter. Always true.
    bool startAdapter();
    // From a status above 0 only: status 0, then _stopAdapter.
    void stopAdapter();
    // Forgets the values; the base clears the three validity flags.
    virtual void resetValues();

    int status() const noexcept { return status_; }
    // Any thread. A change (and only a change) is announced on the main
    // thread, at once (the caller waits for it) and again 2 s later.
    void setStatus(int status);
    static const char* statusImageName(int status);
    Ref<UIImage> statusImage() const;
    // The class's default entry with "on" for a started adapter.
    Ref<NSDictionary> currentSettings() const;

    // Sensors thread: writes the pending values into the manager when there
    // are any (clearing dirty); false when there was nothing to hand over.
    [[nodiscard]] virtual bool updateManager(SensorsManager* manager);
    // Whether a connected source of positions has one to give; a source that
    // stands in the location list for its other data answers false while it
    // has none, so the walk goes on past it.
    virtual bool hasLocation() const { return true; }

    virtual void parseMessage(const NSString* message);
    virtual void parseData(const NSData* data);

    bool dirty() const noexcept { return dirty_; }
    void setDirty(bool dirty) noexcept { dirty_ = dirty; }
    bool locationValid() const noexcept { return locationValid_; }
    bool attitudeValid() const noexcept { return attitudeValid_; }
    bool pressureValid() const noexcept { return pressureValid_; }

    // The rows this adapter adds to its settings screen.
    virtual int settingsCount() const { return 0; }
    virtual Ref<NSString> titleForSection(int section) const;
    virtual UITableViewCell* settingCellAtIndex(int index) const;
    virtual void didSelectCellAtIndexPath(const NSIndexPath* path);
    UITableViewCell* additionalSettingCell() const noexcept { return additionalSettingCell_.get(); }
    void setAdditionalSettingCell(Ref<UITableViewCell> cell) { additionalSettingCell_ = std::move(cell); }

protected:
    // Opens the device or connection; the base registers with the manager.
    virtual bool _startAdapter();
    // Closes it; the base forgets the values.
    virtual bool _stopAdapter();

    void setLocationValid(bool valid) noexcept { locationValid_ = valid; }
    void setAttitudeValid(bool valid) noexcept { attitudeValid_ = valid; }
    void setPressureValid(bool valid) noexcept { pressureValid_ = valid; }
    void setRefreshRate(double rate) noexcept { refreshRate_ = rate; }

    // Guards the values a subclass received until the manager takes them.
    std::mutex lock;

private:
    void notifyStatusChanged();

    const InputAdapterClass& adapterClass_;
    const std::string make_, model_, description_;
    double refreshRate_ = 1.0;
    std::atomic<int> status_ {kStatusStopped};
    std::atomic<bool> dirty_ {false};
    std::atomic<bool> locationValid_ {false}, attitudeValid_ {false}, pressureValid_ {false};
    std::atomic<SensorsManager*> manager_ {nullptr};
    Ref<UITableViewCell> additionalSettingCell_;
};
