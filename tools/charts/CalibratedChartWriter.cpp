#include "tools/charts/CalibratedChartWriter.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSStringFromText.h"
#include "tools/documents/DemoDocumentsWriter.h"

namespace {

constexpr const char* kStamp = "Synthetic \xE2\x80\x94 not for navigation";
constexpr double kMetresPerNauticalMile = 1852;
constexpr double kMetresPerDegree = 6371000 * M_PI / 180;

std::string lower(std::string value)
{
    std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return value;
}

} // namespace

CalibratedChartWriter::CalibratedChartWriter(Aerodrome aerodrome) : aerodrome_(std::move(aerodrome)) {}

CalibratedChartWriter::Box CalibratedChartWriter::box() const
{
    const double half = 2 * kMaxRadius * kMetresPerNauticalMile / kMetresPerDegree;
    const double halfLongitude = half / std::cos(aerodrome_.latitude * M_PI / 180);
    return {aerodrome_.longitude - halfLongitude, aerodrome_.latitude - half, aerodrome_.longitude + halfLongitude,
            aerodrome_.latitude + half};
}

std::pair<double, double> CalibratedChartWriter::pixelOf(double latitude, double longitude) const
{
    const Box b = box();
    return {(longitude - b.startLongitude) / (b.endLongitude - b.startLongitude) * kPictureSize,
            (b.endLatitude - latitude) / (b.endLatitude - b.startLatitude) * kPictureSize};
}

bool CalibratedChartWriter::writePicture(const std::string& path) const
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kPictureSize, kPictureSize);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, kPaper[0] / 255.0, kPaper[1] / 255.0, kPaper[2] / 255.0);
    cairo_paint(cr);

    // The grid at whole multiples of its step, labelled in degrees.
    const Box b = box();
    cairo_set_source_rgb(cr, 0.2, 0.35, 0.75);
    cairo_set_line_width(cr, 1);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 12);
    char label[32];
    for (double lon = std::ceil(b.startLongitude / kGridStep) * kGridStep; lon < b.endLongitude; lon += kGridStep) {
        const double x = pixelOf(b.startLatitude, lon).first;
        cairo_move_to(cr, x, 0);
        cairo_line_to(cr, x, kPictureSize);
        cairo_stroke(cr);
        std::snprintf(label, sizeof label, "%.2f E", lon);
        cairo_move_to(cr, x + 3, kPictureSize - 24);
        cairo_show_text(cr, label);
    }
    for (double lat = std::ceil(b.startLatitude / kGridStep) * kGridStep; lat < b.endLatitude; lat += kGridStep) {
        const double y = pixelOf(lat, b.startLongitude).second;
        cairo_move_to(cr, 0, y);
        cairo_line_to(cr, kPictureSize, y);
        cairo_stroke(cr);
        std::snprintf(label, sizeof label, "%.2f N", lat);
        cairo_move_to(cr, 14, y - 3);
        cairo_show_text(cr, label);
    }

    // The runway from its landing threshold along its heading.
    const auto [x0, y0] = pixelOf(aerodrome_.latitude, aerodrome_.longitude);
    const double heading = aerodrome_.runwayHeading * M_PI / 180;
    const double north = aerodrome_.runwayLength * std::cos(heading) / kMetresPerDegree;
    const double east =
        aerodrome_.runwayLength * std::sin(heading) / (kMetresPerDegree * std::cos(aerodrome_.latitude * M_PI / 180));
    const auto [x1, y1] = pixelOf(aerodrome_.latitude + north, aerodrome_.longitude + east);
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    cairo_set_line_width(cr, 10);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    cairo_stroke(cr);

    // The title on a band of its own, the stamp and the frame.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, 0, 0, kPictureSize, 56);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.3);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 22);
    cairo_move_to(cr, 24, 40);
    cairo_show_text(cr, (aerodrome_.identifier + "  " + aerodrome_.name + "  VAC").c_str());
    cairo_set_source_rgba(cr, 0.85, 0.1, 0.1, 0.85);
    cairo_set_font_size(cr, 26);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, kStamp, &extents);
    cairo_move_to(cr, (kPictureSize - extents.width) / 2, kPictureSize * 0.85);
    cairo_show_text(cr, kStamp);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 6);
    cairo_rectangle(cr, 3, 3, kPictureSize - 6, kPictureSize - 6);
    cairo_stroke(cr);

    cairo_destroy(cr);
    const bool written = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return written;
}

bool CalibratedChartWriter::writeDescription(const std::string& path, const std::string& pictureName) const
{
    const Box b = box();
    Ref<NSMutableDictionary> description = NSMutableDictionary::dictionaryWithCapacity(8);
    description->setObject(nsString(pictureName), nsString("calibrated_app_chart"));
    description->setObject(NSNumber::numberWithDouble(b.startLongitude), nsString("start_longitude"));
    description->setObject(NSNumber::numberWithDouble(b.startLatitude), nsString("start_latitude"));
    description->setObject(NSNumber::numberWithDouble(b.endLongitude), nsString("end_longitude"));
    description->setObject(NSNumber::numberWithDouble(b.endLatitude), nsString("end_latitude"));
    description->setObject(NSNumber::numberWithDouble(kMaxRadius), nsString("max_radius"));
    description->setObject(NSNumber::numberWithDouble(kChartScale), nsString("chart_scale"));
    description->setObject(nsString("VAC"), nsString("tag"));
    Ref<NSData> data = NSPropertyListSerialization::dataWithPropertyList(description.get(), nullptr);
    return data && data->writeToFile(path, 0644, nullptr);
}

std::vector<std::string> CalibratedChartWriter::writeCalibrated(const std::string& chartsFolder) const
{
    const std::filesystem::path folder = std::filesystem::path(chartsFolder) / aerodrome_.identifier;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::string picture = aerodrome_.identifier + "_VAC.png";
    const std::string picturePath = (folder / picture).string();
    const std::string descriptionPath = (folder / (aerodrome_.identifier + "_VAC.cac")).string();
    if (error || !writePicture(picturePath) || !writeDescription(descriptionPath, picture))
        return {};
    return {picturePath, descriptionPath};
}

std::string CalibratedChartWriter::writePdf(const std::string& folder) const
{
    const std::string path = (std::filesystem::path(folder) / (lower(aerodrome_.identifier) + "_vac.pdf")).string();
    if (!DemoDocumentsWriter::writeChart(path, aerodrome_.identifier + "  " + aerodrome_.name,
                                         "Visual approach chart"))
        return {};
    return path;
}
