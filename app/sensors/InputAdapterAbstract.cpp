#include "app/sensors/InputAdapterAbstract.h"

#include "app/sensors/InputAdapterClass.h"
#include "app/sensors/SensorsManager.h"
#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"

namespace {

constexpr std::string_view kLogArea = "app.sensors";
constexpr double kRepeatNotificationDelay = 2.0;

}  // namespace

InputAdapterAbstract::InputAdapterAbstract(const InputAdapterClass& adapterClass)
    : adapterClass_(adapterClass),
      make_(adapterClass.make()),
      model_(adapterClass.model()),
      description_(adapterClass.description())
{
}

InputAdapterAbstract::~InputAdapterAbstract() = default;

SensorsManager* InputAdapterAbstract::manager() const
{
    SensorsManager* manager = manager_;
    return manager ? manager : SensorsManager::sharedManager();
}

bool InputAdapterAbstract::startAdapter()
{
    if (status_ == kStatusStopped) {
        setStatus(kStatusNotConnected);
        (void)_startAdapter();  // a source that cannot open stays red
    }
    return true;
}

void InputAdapterAbstract::stopAdapter()
{
    if (status_ > kStatusStopped) {
        setStatus(kStatusStopped);
        (void)_stopAdapter();
    }
}

bool InputAdapterAbstract::_startAdapter()
{
    manager()->registerSource(this);
    return true;
}

bool InputAdapterAbstract::_stopAdapter()
{
    resetValues();
    return true;
}

void InputAdapterAbstract::resetValues()
{
    locationValid_ = false;
    attitudeValid_ = false;
    pressureValid_ = false;
}

void InputAdapterAbstract::setStatus(int status)
{
    if (status_.exchange(status) == status)
        return;
    if (status == kStatusConnected)
        Diagnostics::reportFormat(Diagnostics::Level::info, kLogArea, "Our adapter is connected %s",
                                  adapterClass_.shortID().c_str());
    Ref<InputAdapterAbstract> self(this);
    NSRunLoop::performOnMainThread([self] { self->notifyStatusChanged(); }, true);
}

void InputAdapterAbstract::notifyStatusChanged()
{
    auto post = [](const Ref<InputAdapterAbstract>& adapter) {
        NSNotificationCenter::defaultCenter()->postNotificationName(
            NSString::stringWithUTF8String(kInputAdapterStatusChangedNotification), adapter, nullptr);
    };
    Ref<InputAdapterAbstract> self(this);
    post(self);
    NSRunLoop::mainRunLoop()->performAfterDelay([self, post] { post(self); }, kRepeatNotificationDelay);
}

const char* InputAdapterAbstract::statusImageName(int status)
{
    switch (status) {
    case kStatusStopped:
        return "st_gray.png";
    case kStatusConnecting:
        return "st_orange.png";
    case kStatusConnected:
        return "st_green.png";
    default:
        return "st_red.png";
    }
}

Ref<UIImage> InputAdapterAbstract::statusImage() const
{
    return UIImage::imageNamed(statusImageName(status_));
}

Ref<NSDictionary> InputAdapterAbstract::currentSettings() const
{
    return adapterClass_.entryWithOn(status_ > kStatusStopped);
}

bool InputAdapterAbstract::updateManager(SensorsManager*)
{
    return false;
}

void InputAdapterAbstract::parseMessage(const NSString* message)
{
    Diagnostics::reportFormat(Diagnostics::Level::warning, kLogArea, "InputAdapter : unknown message : %s",
                              message ? message->UTF8String() : "(null)");
}

void InputAdapterAbstract::parseData(const NSData*) {}

Ref<NSString> InputAdapterAbstract::titleForSection(int section) const
{
    return section == 0 ? NSString::stringWithUTF8String("Information") : nullptr;
}

UITableViewCell* InputAdapterAbstract::settingCellAtIndex(int) const
{
    return additionalSettingCell_.get();
}

void InputAdapterAbstract::didSelectCellAtIndexPath(const NSIndexPath*) {}
