#pragma once

#include "platform/graphics/CGGeometry.h"

#include <cstddef>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct cairo_path cairo_path_t;

// The clips of a Cairo context and the matrix of each level it saved: what
// Cairo keeps of a bitmap context beyond the paint and line settings set
// before every drawing. With it the same state is built again over another
// surface, when a context moves its drawing off a surface an image now holds.
class ClipStack {
public:
    ClipStack() = default;
    ~ClipStack();
    ClipStack(const ClipStack&) = delete;
    ClipStack& operator=(const ClipStack&) = delete;

    // Clip `cairo` to a rectangle of user space, or to its current path.
    void clipToRect(cairo_t* cairo, CGRect rect);
    void clipToPath(cairo_t* cairo, bool evenOdd);
    // Beside cairo_save and cairo_restore of the same context.
    void save(cairo_t* cairo);
    void restore();
    // Gives `target`, new over a copy of the surface, the saved levels and
    // clips kept here, then the matrix, path and settings `source` has now.
    void replay(cairo_t* source, cairo_t* target) const;

private:
    struct Clip {
        std::size_t level;
        CGAffineTransform matrix; // the rectangle's user space
        CGRect rect;
        cairo_path_t* path; // in device space; null for a rectangle
        bool evenOdd;
        int antialias;
    };

    static void clipAgain(cairo_t* target, const Clip& clip);

    std::vector<Clip> clips_;
    std::vector<CGAffineTransform> savedMatrices_;
};
