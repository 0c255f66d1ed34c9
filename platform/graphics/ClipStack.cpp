#include "platform/graphics/ClipStack.h"

#include <cairo.h>

namespace {

cairo_matrix_t toCairo(const CGAffineTransform& t) { return {t.a, t.b, t.c, t.d, t.tx, t.ty}; }

CGAffineTransform matrixOf(cairo_t* cairo)
{
    cairo_matrix_t m;
    cairo_get_matrix(cairo, &m);
    return {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
}

// The current path in device space, where Cairo keeps it: copied and added
// again there, it comes back exactly.
cairo_path_t* devicePath(cairo_t* cairo)
{
    cairo_matrix_t m;
    cairo_get_matrix(cairo, &m);
    cairo_identity_matrix(cairo);
    cairo_path_t* path = cairo_copy_path(cairo);
    cairo_set_matrix(cairo, &m);
    return path;
}

void appendDevicePath(cairo_t* cairo, const cairo_path_t* path)
{
    cairo_identity_matrix(cairo);
    cairo_new_path(cairo);
    cairo_append_path(cairo, path);
}

} // namespace

ClipStack::~ClipStack()
{
    for (const Clip& clip : clips_)
        cairo_path_destroy(clip.path);
}

void ClipStack::clipToRect(cairo_t* cairo, CGRect rect)
{
    clips_.push_back({savedMatrices_.size(), matrixOf(cairo), rect, nullptr, false, cairo_get_antialias(cairo)});
    clipAgain(cairo, clips_.back());
}

void ClipStack::clipToPath(cairo_t* cairo, bool evenOdd)
{
    clips_.push_back({savedMatrices_.size(), {}, {}, devicePath(cairo), evenOdd, cairo_get_antialias(cairo)});
    cairo_set_fill_rule(cairo, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_clip(cairo);
}

void ClipStack::save(cairo_t* cairo) { savedMatrices_.push_back(matrixOf(cairo)); }

void ClipStack::restore()
{
    if (savedMatrices_.empty())
        return;
    savedMatrices_.pop_back();
    while (!clips_.empty() && clips_.back().level > savedMatrices_.size()) {
        cairo_path_destroy(clips_.back().path);
        clips_.pop_back();
    }
}

void ClipStack::clipAgain(cairo_t* target, const Clip& clip)
{
    if (clip.path) {
        appendDevicePath(target, clip.path);
    } else {
        const cairo_matrix_t m = toCairo(clip.matrix);
        cairo_set_matrix(target, &m);
        cairo_new_path(target);
        cairo_rectangle(target, clip.rect.origin.x, clip.rect.origin.y, clip.rect.size.width, clip.rect.size.height);
    }
    cairo_set_fill_rule(target, clip.evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_set_antialias(target, static_cast<cairo_antialias_t>(clip.antialias));
    cairo_clip(target);
}

void ClipStack::replay(cairo_t* source, cairo_t* target) const
{
    auto clip = clips_.begin();
    for (std::size_t level = 0;; ++level) {
        for (; clip != clips_.end() && clip->level == level; ++clip)
            clipAgain(target, *clip);
        if (level == savedMatrices_.size())
            break;
        const cairo_matrix_t m = toCairo(savedMatrices_[level]);
        cairo_set_matrix(target, &m);
        cairo_save(target);
    }
    cairo_path_t* path = devicePath(source);
    appendDevicePath(target, path);
    cairo_path_destroy(path);
    const cairo_matrix_t m = toCairo(matrixOf(source));
    cairo_set_matrix(target, &m);
    cairo_set_operator(target, cairo_get_operator(source));
    cairo_set_antialias(target, cairo_get_antialias(source));
    cairo_set_fill_rule(target, cairo_get_fill_rule(source));
    cairo_set_tolerance(target, cairo_get_tolerance(source));
}
