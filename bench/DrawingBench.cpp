// Drawing into a 512 × 512 bitmap: 10,000 paths filled and stroked, and 1,000
// labels, through the base library's drawing primitives (the project's side)
// and with Cairo called directly (the reference), the same shapes and texts
// in both, in interleaved rounds.
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/draw/BaseDrawPath.h"
#include "qlx/draw/BaseDrawString.h"
#include "qlx/draw/BaseImage.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdio>
#include <string>
#include <vector>

#include "InterleavedRounds.h"

namespace {

// Width and height of the bitmap in pixels, and the range over which shapes and labels are
// scattered.
constexpr int side = 512;
constexpr int pathCount = 10000;
constexpr int labelCount = 1000;

// Corner i is (x[i], y[i]). Both sides draw from the same list, so they get identical coordinates.
struct Triangle {
    double x[3], y[3];
};

// Deterministic scattered triangles, 4 to 20 pixels across.
std::vector<Triangle> triangles()
{
    std::vector<Triangle> result;
    unsigned seed = 12345;
    auto next = [&seed] {
        // Unsigned arithmetic wraps at 32 bits, which the generator relies on. The low eight bits
        // are dropped and the rest reduced to 0 to 0.9999: the first call gives seed 3554416254,
        // then 13884438, then 0.4438.
        seed = seed * 1103515245u + 12345u;
        return static_cast<double>((seed >> 8) % 10000) / 10000.0;
    };
    for (int i = 0; i < pathCount; ++i) {
        // The three draws happen in this order, so the first cx is 0.4438 * 512, about 227.2. A
        // triangle near the right or bottom edge can reach up to 20 pixels past the bitmap.
        const double cx = next() * side, cy = next() * side, size = 4 + next() * 16;
        result.push_back({{cx, cx + size, cx + size / 2}, {cy, cy, cy + size}});
    }
    return result;
}

std::vector<std::string> labels()
{
    std::vector<std::string> result;
    for (int i = 0; i < labelCount; ++i) {
        char text[32];
        // Gives "LS00 1200" for 0 and "LS23 1323" for 123. The running number makes each text
        // different, though the prefix repeats after 100.
        std::snprintf(text, sizeof text, "LS%02d %d", i % 100, 1200 + i);
        result.emplace_back(text);
    }
    return result;
}

// Each pass draws into a new bitmap and takes its pixels, as a map cell does:
// through the base library's image, or a Cairo surface. False when no
// drawing took place.
template <class Draw>
bool drawInNewImage(Draw draw)
{
    auto* image = new BaseImage();
    const bool created = image->createContext(side, side);
    if (created) {
        draw(image);
        // Taking the image is part of the pass, and DoNotOptimize keeps the compiler from dropping
        // the result.
        benchmark::DoNotOptimize(image->cgImage());
    }
    // Released whether or not a context was created; the caller learns of a failure from the
    // returned flag.
    BaseObject::release(image);
    return created;
}

template <class Draw>
bool drawInNewSurface(Draw draw)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, side, side);
    cairo_t* cairo = cairo_create(surface);
    draw(cairo);
    // Cairo requires a flush before the pixel memory is read directly, as drawing may still be
    // pending.
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    // A Cairo context keeps its first error and ignores later drawing calls, so one check at the
    // end covers the whole pass, including a surface that could not be created.
    const bool drawn = cairo_status(cairo) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cairo);
    cairo_surface_destroy(surface);
    return drawn;
}

bool drawPathsProject(const std::vector<Triangle>& shapes, BaseStyle* fill, BaseStyle* stroke)
{
    return drawInNewImage([&](BaseImage* image) {
        for (const Triangle& t : shapes) {
            // A new path object per triangle, used for both the fill and the stroke, so its
            // creation and release count towards the project's time.
            auto* path = new BaseDrawPath();
            path->moveTo(t.x[0], t.y[0]);
            path->lineTo(t.x[1], t.y[1]);
            path->lineTo(t.x[2], t.y[2]);
            path->closePath();
            path->fill(image->context(), fill);
            path->stroke(image->context(), stroke);
            BaseObject::release(path);
        }
    });
}

bool drawPathsReference(const std::vector<Triangle>& shapes)
{
    return drawInNewSurface([&](cairo_t* cairo) {
        for (const Triangle& t : shapes) {
            cairo_move_to(cairo, t.x[0], t.y[0]);
            cairo_line_to(cairo, t.x[1], t.y[1]);
            cairo_line_to(cairo, t.x[2], t.y[2]);
            cairo_close_path(cairo);
            // Colours and line width repeat the two styles made in DrawPaths; a change to one side
            // has to be made on the other too.
            cairo_set_source_rgba(cairo, 0.2, 0.4, 0.8, 0.6);
            // The preserving fill keeps the outline for the stroke. cairo_stroke() then clears it,
            // so the next triangle starts from an empty path.
            cairo_fill_preserve(cairo);
            cairo_set_source_rgba(cairo, 0, 0, 0, 1);
            cairo_set_line_width(cairo, 1.5);
            cairo_stroke(cairo);
        }
    });
}

bool drawLabelsProject(const std::vector<std::string>& texts, BaseFont* font)
{
    // The texts are autoreleased: a drawing pass drains its own, as the
    // map's cell rendering does, rather than piling them up for the run.
    BaseAutoreleasePool passPool;
    return drawInNewImage([&](BaseImage* image) {
        // One label object serves the whole pass and only its text changes, so the loop measures
        // text drawing rather than object creation.
        auto* label = new BaseDrawString(nullptr, font);
        for (int i = 0; i < labelCount; ++i) {
            label->setText(BaseString::stringWithCString(texts[static_cast<std::size_t>(i)].c_str()));
            // Steps of 37 and 13 scatter the boxes: x stays within 0 to 431 and y within 0 to 495.
            // A 100-wide box can thus pass the right edge by up to 19 pixels, while a 16-high one
            // stays inside.
            label->drawInImage(image, (i * 37) % (side - 80), (i * 13) % (side - 16), 100, 16);
        }
        BaseObject::release(label);
    });
}

bool drawLabelsReference(const std::vector<std::string>& texts, const cairo_font_options_t* options)
{
    return drawInNewSurface([&](cairo_t* cairo) {
        // Font, size and colour are set once, outside the save and restore pairs below, so they
        // hold for all labels.
        cairo_select_font_face(cairo, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cairo, 12);
        cairo_set_font_options(cairo, options);
        cairo_set_source_rgba(cairo, 0, 0, 0, 1);
        for (int i = 0; i < labelCount; ++i) {
            // The y position is mirrored, as Cairo counts from the top. For label 1 the project's
            // side gets (37, 13) and Cairo gets x 37 and y 512 - 13 - 16 = 483, a box that ends 13
            // pixels above the bottom edge.
            const double x = (i * 37) % (side - 80), y = side - (i * 13) % (side - 16) - 16;
            // A clip can only shrink, so without the save and restore the second label's box would
            // be cut by the first one's.
            cairo_save(cairo);
            cairo_rectangle(cairo, x, y, 100, 16);
            cairo_clip(cairo);
            // cairo_show_text() draws from the baseline, placed here 11 pixels below the top of
            // the 16-pixel box.
            cairo_move_to(cairo, x, y + 11);
            cairo_show_text(cairo, texts[static_cast<std::size_t>(i)].c_str());
            cairo_restore(cairo);
        }
    });
}

// A side of a round: the median of a few passes, together about a tenth of a
// second on either side.
template <class Pass>
rounds::Side passes(Pass pass, int count)
{
    // The pass is copied into the returned function, but what it captured by reference is not, so
    // the caller's shapes, styles or fonts have to live until rounds::run() returns.
    return [pass, count] { return rounds::timePasses(pass, count); };
}

void DrawPaths(benchmark::State& state)
{
    const std::vector<Triangle> shapes = triangles();
    BaseAutoreleasePool pool;
    BaseStyle* fill = BaseObject::retain(BaseStyle::styleWithColor(BaseColor::colorWithRGBA(0.2f, 0.4f, 0.8f, 0.6f), 1, 0));
    BaseStyle* stroke = BaseObject::retain(BaseStyle::styleWithColor(BaseColor::colorWithRGBA(0, 0, 0, 1), 1.5f, 0));
    // Three passes a side are enough here, as one pass already draws 10,000 triangles; the label
    // benchmark, with 1,000 texts a pass, takes 25.
    rounds::run(state, passes([&] { return drawPathsProject(shapes, fill, stroke); }, 3),
                passes([&] { return drawPathsReference(shapes); }, 3), "no drawing context", {1.2});
    BaseObject::release(fill);
    BaseObject::release(stroke);
}

void DrawLabels(benchmark::State& state)
{
    const std::vector<std::string> texts = labels();
    BaseAutoreleasePool pool;
    BaseFont* font = BaseObject::retain(BaseFont::helveticaFont(12));
    cairo_font_options_t* options = cairo_font_options_create();
    // Hinting is switched off for outlines and metrics, so glyph shapes are not fitted to the
    // pixel grid and advances are not rounded to whole pixels.
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    rounds::run(state, passes([&] { return drawLabelsProject(texts, font); }, 25),
                passes([&] { return drawLabelsReference(texts, options); }, 25), "no drawing context", {1.5});
    // The reference pass uses this pointer on each call, so the options are destroyed only after
    // the rounds are over.
    cairo_font_options_destroy(options);
    BaseObject::release(font);
}

} // namespace

// One iteration, because a single call already runs all the rounds; otherwise the library could
// repeat the whole set to fill its minimum time.
BENCHMARK(DrawPaths)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(DrawLabels)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
