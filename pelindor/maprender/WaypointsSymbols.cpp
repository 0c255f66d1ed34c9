/*
 * Turns a waypoint's type code into its picture, colour, label style, label offset and name. The
 * constructor walks a constant table once and fills parallel arrays indexed by the type code; the
 * const lookups then only read those arrays, which is why they need no lock. Codes come from
 * waypoint dictionaries and may hold any integer, so a lookup checks the range before it indexes.
 * Airports take a separate path, where the runway angle picks one of the pictures turned in
 * advance.
 */
#include "pelindor/maprender/WaypointsSymbols.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/diagnostics/Diagnostics.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/draw/BaseColor.h"
#include "qlx/draw/BaseDrawString.h"
#include "qlx/draw/BaseFont.h"
#include "qlx/draw/BaseImage.h"
#include "qlx/draw/BaseStyle.h"

namespace {

constexpr int kAirportType = 1;
constexpr int kUserWaypointType = 3;
constexpr int kSignificantPointType = 8;
constexpr double kLabelFontSize = 15.5;

// The flag is separate from the components because black, 0 0 0, is a real colour here: type 0 is
// black, while type 9 has no colour.
struct TypeLook {
    const char* imageFile;  // null: no image of its own
    bool coloured;
    float red, green, blue;
};

constexpr TypeLook kNone{nullptr, false, 0, 0, 0};
constexpr TypeLook aerodromeLook(const char* file) { return {file, true, 0.5f, 0, 0.5f}; }
constexpr TypeLook navaidLook(const char* file) { return {file, true, 1, 0.5f, 0}; }

// Indexed by waypoint type code.
constexpr std::array<TypeLook, WaypointsSymbols::kTypeCount> kTypeLooks = {{
    {"waypoint_r@2x.png", true, 0, 0, 0},       // 0 unknown
    aerodromeLook("airport_no_rw@2x.png"),         // 1 airport
    {"fix_b@2x.png", true, 0, 0, 0.5f},         // 2 fix
    {"waypoint_r@2x.png", true, 0, 0, 0},       // 3 user waypoint
    aerodromeLook("heliport@2x.png"),              // 4
    aerodromeLook("seaplane_base@2x.png"),         // 5
    aerodromeLook("ulmfield@2x.png"),              // 6
    aerodromeLook("gliderfield@2x.png"),           // 7
    {"waypoint_p@2x.png", true, 1, 0, 0.8f},    // 8 significant point
    kNone,                                      // 9
    navaidLook("dme_o@2x.png"),                    // 10
    navaidLook("ndb_o@2x.png"),                    // 11
    navaidLook("vor_o@2x.png"),                    // 12
    navaidLook("ndbdme_o@2x.png"),                 // 13
    navaidLook("vordme_o@2x.png"),                 // 14
    navaidLook("tacan_o@2x.png"),                  // 15
    navaidLook("vortac_o@2x.png"),                 // 16
    kNone, kNone, kNone,                        // 17 to 19
    {"fix_dis@2x.png", true, 0, 0, 0.5f},       // 20 holding left
    {"fix_dis@2x.png", true, 0, 0, 0.5f},       // 21 holding right
    {"fix_dis@2x.png", true, 1, 0, 0},          // 22 obstacle
    kNone, kNone, kNone, kNone, kNone, kNone, kNone,  // 23 to 29
    {"mount@2x.png", true, 0, 0, 0},            // 30 mountain
    {"populated_place@2x.png", true, 0, 0, 0},  // 31 locality
}};

// Guards the array lookups; negative codes are refused as well as those from kTypeCount up.
bool isTypeCode(int type) { return type >= 0 && type < WaypointsSymbols::kTypeCount; }

// A loaded picture, retained; a missing one is reported and stays null.
BaseImage* loadImage(const char* file)
{
    BaseImage* image = BaseImage::imageWithContentsOfFile(BaseString::stringWithCString(file));
    if (!image)
        Diagnostics::reportFormat(Diagnostics::Level::warning, "pelindor.maprender",
                                  "waypoint symbol \"%s\" cannot be loaded from the images folder", file);
    // The caller owns this reference. Without it the picture would depend on the constructor's
    // pool, which ends before the symbols are used.
    return BaseObject::retain(image);
}

// Turned once here, so that the picture is final before any thread draws it.
BaseImage* rotatedRunwaySymbol(BaseImage* aerodrome, float angle)
{
    // Created with new, so the caller owns it. A turned symbol is an object even when the
    // aerodrome picture failed to load and null was passed in.
    auto* symbol = new BaseImage();
    symbol->drawRotated(angle, aerodrome);
    (void)symbol->cgImage();
    return symbol;
}

} // namespace

std::atomic<WaypointsSymbols*> WaypointsSymbols::shared_ {nullptr};

WaypointsSymbols* WaypointsSymbols::sharedInstance()
{
    // The pointer is atomic because the first calls may come from several threads at once, and
    // they must all end up with the same instance.
    return createSingleton(shared_, [] { return new WaypointsSymbols(); });
}

WaypointsSymbols::WaypointsSymbols()
{
    // Collects the temporary strings, the font and the colours made below. Whatever a member array
    // keeps must be retained or created with new, or it would be left dangling when the pool ends.
    BaseAutoreleasePool pool;
    // Slot 0 means "no direction known" and uses the picture without a runway; slots 1 to 18 hold
    // the runway picture turned by 10 to 180 degrees.
    runwaySymbols_[0] = loadImage("airport_no_rw@2x.png");
    BaseImage* aerodrome = loadImage("airport@2x.png");
    for (int k = 1; k < kRunwaySymbolCount; ++k)
        runwaySymbols_[k] = rotatedRunwaySymbol(aerodrome, static_cast<float>(k * 10));
    // The turned pictures are finished by now, so their source can go.
    release(aerodrome);

    BaseFont* font = BaseFont::futuraCondensedExtraBoldFont(kLabelFontSize);
    BaseColor* white = BaseColor::colorWithRGBA(1, 1, 1, 1);
    for (int type = 0; type < kTypeCount; ++type) {
        const TypeLook& look = kTypeLooks[static_cast<std::size_t>(type)];
        if (look.imageFile)
            typeImages_[type] = loadImage(look.imageFile);
        if (look.coloured)
            typeColors_[type] = retain(BaseColor::colorWithRGBA(look.red, look.green, look.blue, 1));
        typeLabels_[type] = new BaseDrawString(BaseString::constantString(""), font);
        // Null for a type without a colour, such as 9: it still gets a label, but one without a
        // fill colour.
        typeLabels_[type]->setFillColor(typeColors_[type]);
        typeLabels_[type]->setStrokeColor(white, 1);
        labelOffsets_[type] = labelOffsetForType(type);
    }
}

WaypointsSymbols::~WaypointsSymbols()
{
    // Frees the references taken in the constructor. Slots of types without a picture or colour
    // are still null and are passed to release as they are.
    for (BaseImage* image : runwaySymbols_)
        release(image);
    for (int type = 0; type < kTypeCount; ++type) {
        release(typeImages_[type]);
        release(typeColors_[type]);
        release(typeLabels_[type]);
    }
}

BaseImage* WaypointsSymbols::imageForWaypoint(const BaseDictionary* waypoint) const
{
    // A missing key, or a null dictionary, reads as type 0 and ends at the user waypoint's picture
    // below.
    const int type = BaseDictionary::intForCStringKey(waypoint, "waypoint_type", 0);
    if (type == kAirportType) {
        // An angle of 0 counts as not given, so the orientation is asked next; if that is 0 too,
        // slot 0 is shown.
        int angle = BaseDictionary::intForCStringKey(waypoint, "runwayAngle", 0);
        if (angle == 0)
            angle = BaseDictionary::intForCStringKey(waypoint, "main_runway_orientation", 0);
        // Tens of degrees, halves away from zero: below 5 degrees no direction is shown.
        const float tens = std::round(static_cast<float>(angle) * 0.1f);
        // Limited before it becomes an index: 94 gives 9.4 and slot 9, 185 gives 18.5, rounded to
        // 19 and cut to 18, and −170 gives −17 and slot 0.
        const float index = std::clamp(tens, 0.0f, static_cast<float>(kRunwaySymbolCount - 1));
        return runwaySymbols_[static_cast<int>(index)];
    }
    // Type 1 has returned already, and type 0 goes to the fallback, which uses the same file.
    // Codes outside the table and types without a loaded picture end there too; the result is null
    // if the fallback itself did not load.
    if (type >= 2 && type < kTypeCount && typeImages_[type])
        return typeImages_[type];
    return typeImages_[kUserWaypointType];
}

BaseColor* WaypointsSymbols::colorForWaypoint(const BaseDictionary* waypoint) const
{
    const int type = BaseDictionary::intForCStringKey(waypoint, "waypoint_type", 0);
    return isTypeCode(type) ? typeColors_[type] : nullptr;
}

BaseDrawString* WaypointsSymbols::labelForType(int type, LabelOffset* offset) const
{
    // Written before the range check returns, so a caller with an unknown code still gets the
    // default offset.
    if (offset)
        *offset = isTypeCode(type) ? labelOffsets_[type] : labelOffsetForType(type);
    if (!isTypeCode(type))
        return nullptr;
    const BaseDrawString* style = typeLabels_[type];
    // Copies font, fill and stroke from the stored label, which is never handed out: a caller that
    // sets a text changes only its own copy.
    auto* label = new (0) BaseDrawString(BaseString::constantString(""), style->font());
    label->setFillColor(style->fillStyle()->color());
    label->setStrokeColor(style->strokeStyle()->color(), style->strokeStyle()->lineWidth());
    return label;
}

// Accepts any integer. The groups do not overlap, so the order of the tests does not matter: 12
// gives −38, −16 and 30 falls through to 13, 8.
WaypointsSymbols::LabelOffset WaypointsSymbols::labelOffsetForType(int type)
{
    if (isAirfieldType(type))
        return {13.0, -16.0};
    if (isNavaidType(type))
        return {-38.0, -16.0};
    if (type == kSignificantPointType)
        return {-48.0, 8.0};
    return {13.0, 8.0};
}

bool WaypointsSymbols::isAirfieldType(int type) { return type == 1 || (type >= 4 && type <= 7); }

// A narrower set than the airfields, and not the rule for turned symbols: imageForWaypoint turns
// type 1 only.
bool WaypointsSymbols::isRunwayAirfieldType(int type) { return type == 1 || type == 6 || type == 7; }

bool WaypointsSymbols::isNavaidType(int type) { return type >= 10 && type <= 16; }

bool WaypointsSymbols::isIcaoLocationIndicator(const BaseString* text)
{
    if (!text || text->length() != 4)
        return false;
    const std::string_view bytes = text->view();
    // Compares bytes, so it does not depend on the locale; bytes of multi-byte characters fall
    // outside A to Z whether char is signed or not.
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

BaseString* WaypointsSymbols::waypointTypeName(int type)
{
    // Made once, on the first call, and kept for the process.
    static const std::array<BaseString*, kTypeCount> names = [] {
        std::array<BaseString*, kTypeCount> table {};
        // One shared object for the codes without a name, so these return the same pointer.
        auto* unknown = new BaseString("Unknown");
        table.fill(unknown);
        const std::pair<int, const char*> named[] = {
            {1, "Airport"},        {2, "Fix"},           {3, "Waypoint"},          {4, "Helipad"},
            {5, "Seaplane base"},  {6, "ULM field"},     {7, "Glider field"},      {8, "Significant point"},
            {10, "DME"},           {11, "NDB"},          {12, "VOR"},              {13, "NDB DME"},
            {14, "VOR DME"},       {15, "TACAN"},        {16, "VORTAC"},           {20, "Holding left"},
            {21, "Holding right"}, {22, "Obstacle"},     {30, "Mountain"},         {31, "Locality"},
        };
        // The codes must stay below kTypeCount, since this index is not checked. Code 0 must stay
        // unnamed, because the return below sends codes outside the table to slot 0.
        for (const auto& [code, name] : named)
            table[static_cast<std::size_t>(code)] = new BaseString(name);
        return table;
    }();
    return names[static_cast<std::size_t>(isTypeCode(type) ? type : 0)];
}
