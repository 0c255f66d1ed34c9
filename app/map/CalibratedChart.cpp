#include "app/map/CalibratedChart.h"

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/foundation/NSString.h"

namespace {

NSObject* valueFor(const NSDictionary* dictionary, const char* key)
{
    return dictionary->objectForKey(NSString::stringWithUTF8String(key).get()).get();
}

double numberFor(const NSDictionary* dictionary, const char* key)
{
    auto* number = dynamic_cast<NSNumber*>(valueFor(dictionary, key));
    return number ? number->doubleValue() : 0;
}

std::string textFor(const NSDictionary* dictionary, const char* key)
{
    auto* value = dynamic_cast<NSString*>(valueFor(dictionary, key));
    return value ? value->text() : std::string();
}

// The picture must lie in the chart's own folder: a bare file name.
bool isFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

} // namespace

Ref<CalibratedChart> CalibratedChart::chartWithData(const void* bytes, std::size_t length, const std::string& folder)
{
    Ref<NSObject> list = NSPropertyListSerialization::propertyListWithData(NSData::dataWithBytes(bytes, length).get(),
                                                                           nullptr);
    auto* dictionary = dynamic_cast<NSDictionary*>(list.get());
    if (!dictionary)
        return {};
    const std::string picture = textFor(dictionary, "calibrated_app_chart");
    if (!isFileName(picture))
        return {};
    Ref<CalibratedChart> chart(new CalibratedChart());
    chart->imagePath = folder + "/" + picture;
    chart->startLongitude = numberFor(dictionary, "start_longitude");
    chart->startLatitude = numberFor(dictionary, "start_latitude");
    chart->endLongitude = numberFor(dictionary, "end_longitude");
    chart->endLatitude = numberFor(dictionary, "end_latitude");
    chart->maxRadius = numberFor(dictionary, "max_radius");
    chart->chartScale = numberFor(dictionary, "chart_scale");
    chart->tag = textFor(dictionary, "tag");
    return chart;
}

Ref<CalibratedChart> CalibratedChart::chartWithContentsOfFile(const std::string& path)
{
    Ref<NSData> data = NSData::dataWithContentsOfFile(path, nullptr);
    if (!data)
        return {};
    const std::size_t slash = path.rfind('/');
    return chartWithData(data->bytes(), data->length(), slash == std::string::npos ? "." : path.substr(0, slash));
}
