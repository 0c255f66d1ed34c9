#include "pelindor/maprender/AirspacesLabelsRasterFactory.h"

#include <mutex>

#include "pelindor/maprender/ToponymImage.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/draw/BaseColor.h"
#include "qlx/draw/BaseDrawPath.h"
#include "qlx/draw/BaseDrawString.h"
#include "qlx/draw/BaseFont.h"
#include "qlx/draw/BaseImage.h"
#include "qlx/draw/BaseStyle.h"
#include "qlx/notification/NotificationCenter.h"

namespace {

BaseString kMaskKey("zonesFilteredMask"_lit);
BaseString kStyleDidUpdate("AIRSPACES_STYLE_DID_UPDATE_NOTIFICATION"_lit);
constexpr unsigned kLabelsBit = 30;

constexpr BaseRect kShortClassText {4, 7, 25, 25};
constexpr BaseRect kLongClassText {3, 10, 32, 17};
constexpr BaseRect kUpperLimit {34, 2, 70, 20};
constexpr BaseRect kLowerLimit {34, 19, 70, 20};
constexpr BaseRect kName {7, 36, 97, 40};

bool labelsBit(int mask) { return (static_cast<unsigned>(mask) >> kLabelsBit) & 1u; }

BaseDrawString* newDrawString(BaseFont* font) { return new BaseDrawString(BaseString::stringWithCString(""), font); }

void drawText(BaseDrawString* string, BaseString* text, CGContextRef context, const BaseRect& rect)
{
    string->setText(text ? text : BaseString::stringWithCString(""));
    string->drawInContext(context, rect.x, rect.y, rect.width, rect.height);
}

}  // namespace

BaseString* airspaceClassText(int zoneClass)
{
    static BaseString* const texts[] = {
        nullptr,
        BaseString::constantString("A"),   BaseString::constantString("B"),   BaseString::constantString("C"),
        BaseString::constantString("D"),   BaseString::constantString("E"),   BaseString::constantString("F"),
        BaseString::constantString("G"),   BaseString::constantString("!"),   nullptr,
        nullptr,                           nullptr,                           nullptr,
        nullptr,                           nullptr,                           nullptr,
        BaseString::constantString("DGR"), BaseString::constantString("R"),   BaseString::constantString("P"),
        BaseString::constantString("GP"),  BaseString::constantString("CTR"), BaseString::constantString("TMZ"),
        BaseString::constantString("WW"),  BaseString::constantString("TSA"), BaseString::constantString("TRA"),
        BaseString::constantString("MIL"), BaseString::constantString("RCT"), BaseString::constantString("NR"),
        BaseString::constantString("FIR"),
    };
    constexpr int count = sizeof texts / sizeof texts[0];
    if (zoneClass >= 0 && zoneClass < count && texts[zoneClass])
        return texts[zoneClass];
    return BaseString::constantString("-");
}

AirspacesLabelsRasterFactory::AirspacesLabelsRasterFactory(double rasterScale)
    : RasterCacheFactory(rasterScale),
      framePath_(new BaseDrawPath()),
      shortBoxPath_(new BaseDrawPath()),
      longBoxPath_(new BaseDrawPath()),
      separatorPath_(new BaseDrawPath())
{
    BaseAutoreleasePool pool;
    framePath_->addRoundedRect(kFrame, 5.0);
    shortBoxPath_->addRect(kShortClassBox);
    longBoxPath_->addRect(kLongClassBox);
    separatorPath_->moveTo(34.0, 19.0);
    separatorPath_->lineTo(100.0, 19.0);
    classTextShort_ = newDrawString(BaseFont::helveticaBoldFont(22.0));
    classTextLong_ = newDrawString(BaseFont::helveticaBoldFont(13.0));
    for (BaseDrawString* classText : {classTextShort_, classTextLong_}) {
        classText->setFillColor(BaseColor::whiteColor());
        classText->setStrokeColor(BaseColor::whiteColor(), 1.0);
    }
    limitsText_ = newDrawString(BaseFont::helveticaBoldFont(14.0));
    nameText_ = newDrawString(BaseFont::helveticaFont(12.0));
    backgroundStyle_ = retain(BaseStyle::styleWithColor(BaseColor::colorWithRGBA(1, 1, 1, 0.8f), 0, 0));
    lineStyle_ = retain(BaseStyle::styleWithColor(BaseColor::whiteColor(), 2.0f, 0));
    BaseUserDefaults* settings = BaseUserDefaults::standardUserDefaults(1);
    labelsFlag_ = labelsBit(settings->integerForKey(&kMaskKey));
    observing_ = true;
    settings->addObserver(this, &kMaskKey);
}

AirspacesLabelsRasterFactory::~AirspacesLabelsRasterFactory()
{
    stopObservingSettings();
    for (BaseObject* object : std::initializer_list<BaseObject*> {framePath_, shortBoxPath_, longBoxPath_, separatorPath_,
                                                                  classTextShort_, classTextLong_, limitsText_,
                                                                  nameText_, backgroundStyle_, lineStyle_})
        release(object);
}

void AirspacesLabelsRasterFactory::stopObservingSettings()
{
    if (observing_.exchange(false))
        BaseUserDefaults::standardUserDefaults(1)->removeObserver(this, &kMaskKey);
}

void AirspacesLabelsRasterFactory::didChangeValueForKey(BaseString* key, BaseObject* value, int, BaseObject*)
{
    if (!areEqual(key, &kMaskKey))
        return;
    const bool enabled = labelsBit(intFromObject(value, 0));
    if (!enabled)
        flushRastersNotInArray(nullptr);
    if (labelsFlag_.exchange(enabled) != enabled)
        NotificationCenter::defaultCenter()->postNotification(&kStyleDidUpdate, nullptr, this, nullptr);
}

BaseImage* AirspacesLabelsRasterFactory::renderRaster(BaseString* key, BaseObject* item, BaseDictionary* style)
{
    auto* airspace = dynamic_cast<BaseDictionary*>(item);
    const double s = rasterScale();
    const int zoneClass = BaseDictionary::intForCStringKey(airspace, "zone_class", 0);
    double latitude = BaseDictionary::doubleForCStringKey(airspace, "label_lat", 0);
    double longitude = BaseDictionary::doubleForCStringKey(airspace, "label_lon", 0);
    if (latitude == 0 && longitude == 0) {
        auto value = [airspace](const char* name) { return BaseDictionary::doubleForCStringKey(airspace, name, 0); };
        latitude = (value("zone_min_lat") + value("zone_max_lat")) * 0.5;
        longitude = (value("zone_min_lon") + value("zone_max_lon")) * 0.5;
    }
    auto* card = autorelease(new ToponymImage(key, latitude, longitude));
    auto* color = dynamic_cast<BaseColor*>(BaseDictionary::objectForCStringKey(style, "airspaceColor"));
    if (!color)
        color = BaseColor::whiteColor();

    std::lock_guard<std::recursive_mutex> textLock(BaseDrawString::textDrawingMutex());
    lineStyle_->setColor(color);
    lineStyle_->setLineWidth(2.0f);
    for (BaseDrawString* text : {limitsText_, nameText_}) {
        text->setFillColor(color);
        text->setStrokeColor(BaseColor::clearColor(), 1.0);
    }
    if (!card->createContext(static_cast<int32_t>(kCardWidth * s), static_cast<int32_t>(s * kCardHeight)))
        return nullptr;
    CGContextRef context = card->context();
    framePath_->fill(context, backgroundStyle_);
    framePath_->stroke(context, lineStyle_);

    BaseString* classText = airspaceClassText(zoneClass);
    if (classText->length() < 2) {
        shortBoxPath_->fill(context, lineStyle_);
        drawText(classTextShort_, classText, context, kShortClassText);
    } else {
        longBoxPath_->fill(context, lineStyle_);
        drawText(classTextLong_, classText, context, kLongClassText);
    }
    drawText(limitsText_, BaseDictionary::stringForCStringKey(airspace, "zone_upper", nullptr), context, kUpperLimit);
    drawText(limitsText_, BaseDictionary::stringForCStringKey(airspace, "zone_lower", nullptr), context, kLowerLimit);
    drawText(nameText_, BaseDictionary::stringForCStringKey(airspace, "zone_name", nullptr), context, kName);
    lineStyle_->setLineWidth(1.5f);
    separatorPath_->stroke(context, lineStyle_);
    card->cgImage();
    return card;
}
