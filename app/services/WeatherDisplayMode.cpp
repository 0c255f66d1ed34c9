#include "app/services/WeatherDisplayMode.h"

#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSUserDefaults.h"

bool WeatherDisplayMode::isRaw()
{
    Ref<NSObject> value =
        NSUserDefaults::standardUserDefaults()->objectForKey(NSString::stringWithUTF8String(kRawWeatherKey).get());
    auto* number = dynamic_cast<NSNumber*>(value.get());
    return number && number->boolValue();
}

void WeatherDisplayMode::setRaw(bool raw)
{
    Ref<NSUserDefaults> defaults = NSUserDefaults::standardUserDefaults();
    defaults->setObject(NSNumber::numberWithBool(raw), NSString::stringWithUTF8String(kRawWeatherKey));
    if (!defaults->synchronize())
        Diagnostics::report(Diagnostics::Level::warning, "app.services", "the weather display mode was not written");
}
