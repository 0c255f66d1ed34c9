#pragma once

#include <fontconfig/fontconfig.h>

#include <string>

// The installed face of a family at a weight, width and slant, as fontconfig matches
// it; null when fontconfig can only offer another family. The caller destroys
// the pattern. Only this folder's sources include this header.
FcPattern* matchInstalledFace(const std::string& family, int weight, int width, int slant = FC_SLANT_ROMAN);
