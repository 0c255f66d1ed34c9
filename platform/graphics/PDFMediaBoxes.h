#pragma once

#include <string>
#include <vector>

#include "platform/graphics/CGGeometry.h"

// Each page's media box of a PDF file, in PDF units, read by poppler's own
// parser (poppler-glib hands out only the crop box); empty when the file does
// not read. Kept apart because poppler's core headers clash with our names.
// Call after poppler-glib has opened a document, which sets up poppler.
std::vector<CGRect> PDFMediaBoxes(const std::string& path);
