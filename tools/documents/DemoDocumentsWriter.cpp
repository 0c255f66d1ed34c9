#include "tools/documents/DemoDocumentsWriter.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cmath>
#include <filesystem>
#include <system_error>

namespace {

constexpr double kWidth = 595;   // A4 in points
constexpr double kHeight = 842;
constexpr const char* kStamp = "Synthetic \xE2\x80\x94 not for navigation";

void text(cairo_t* cr, double x, double y, double size, const std::string& words)
{
    cairo_set_font_size(cr, size);
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, words.c_str());
}

}  // namespace

const std::vector<std::string>& DemoDocumentsWriter::aerodromes()
{
    static const std::vector<std::string> codes {"LFMN", "LFMD", "LIMJ"};
    return codes;
}

bool DemoDocumentsWriter::writeChart(const std::string& path, const std::string& title, const std::string& subtitle)
{
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), kWidth, kHeight);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
    // In plain ASCII, so any reader of the file's information finds it.
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_KEYWORDS, "Synthetic - not for navigation");
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.3);
    text(cr, 40, 70, 28, title);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    text(cr, 40, 100, 14, subtitle);

    // A runway with its circuit, as a sketch.
    cairo_save(cr);
    cairo_translate(cr, kWidth / 2, kHeight / 2);
    cairo_rotate(cr, -0.35);
    cairo_set_source_rgb(cr, 0.25, 0.25, 0.25);
    cairo_rectangle(cr, -160, -12, 320, 24);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.1, 0.4, 0.8);
    cairo_set_line_width(cr, 3);
    cairo_rectangle(cr, -220, -140, 440, 280);
    cairo_stroke(cr);
    cairo_restore(cr);

    // The stamp, across the page.
    cairo_save(cr);
    cairo_translate(cr, kWidth / 2, kHeight * 0.78);
    cairo_rotate(cr, -0.2);
    cairo_set_source_rgba(cr, 0.85, 0.1, 0.1, 0.85);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 30);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, kStamp, &extents);
    cairo_move_to(cr, -extents.width / 2, 0);
    cairo_show_text(cr, kStamp);
    cairo_restore(cr);

    cairo_show_page(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    const bool written = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return written;
}

std::vector<std::string> DemoDocumentsWriter::write(const std::string& documents)
{
    std::vector<std::string> written;
    std::error_code error;
    const std::filesystem::path root(documents);
    for (const std::string& code : aerodromes()) {
        const std::filesystem::path folder = root / "Airport charts" / code;
        std::filesystem::create_directories(folder, error);
        for (const auto& [name, kind] : {std::pair<const char*, const char*> {"VAC.pdf", "Visual approach chart"},
                                         {"Aerodrome.pdf", "Aerodrome chart"}}) {
            const std::string path = (folder / (code + " " + name)).string();
            if (!writeChart(path, code + " \xE2\x80\x94 " + kind, "Demo region aerodrome"))
                return {};
            written.push_back(path);
        }
    }
    const std::filesystem::path notes = root / "Flight notes";
    std::filesystem::create_directories(notes, error);
    for (const char* name : {"Checklist", "Radio phraseology"}) {
        const std::string path = (notes / (std::string(name) + ".pdf")).string();
        if (!writeChart(path, name, "Pilot's own document"))
            return {};
        written.push_back(path);
    }
    return written;
}
