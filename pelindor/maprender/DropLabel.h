// DropLabel: a text in a rounded box with a small tip at its top, drawn once
// at construction: the runway numbers of the runway pictures. The picture is
// the text's size plus 20 points each way.
#pragma once

#include "qlx/draw/BaseImage.h"

class BaseColor;
class BaseString;

class DropLabel : public BaseImage {
public:
    // Null colours: black text on white.
    DropLabel(BaseString* text, double fontSize, BaseColor* textColor, BaseColor* fillColor, bool shadow);
    DropLabel(const DropLabel&) = delete;
    DropLabel& operator=(const DropLabel&) = delete;
};
