// VectorLabel: a text in a white (or coloured) box with a pointer on one
// side, drawn once at construction: the route's leg labels on the map. The
// picture is the text's size plus 20 x 8 points; with the direction flag 1
// the box is drawn pointing west and then turned half round.
#pragma once

#include "qlx/draw/BaseImage.h"

class BaseColor;
class BaseString;

class VectorLabel : public BaseImage {
public:
    // A null fill colour fills white.
    VectorLabel(BaseString* text, int direction, double fontSize, BaseColor* fillColor);
    VectorLabel(const VectorLabel&) = delete;
    VectorLabel& operator=(const VectorLabel&) = delete;
};
