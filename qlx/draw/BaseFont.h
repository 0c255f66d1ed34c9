#pragma once

#include "platform/graphics/CTFont.h"
#include "qlx/core/BaseObject.h"

class BaseString;

// A font by name and size in points; the platform font is made on first use.
class BaseFont : public BaseObject {
public:
    BaseFont(BaseString* name, double size);
    ~BaseFont() override;

    static BaseFont* fontWithName(BaseString* name, double size);
    static BaseFont* helveticaFont(double size);
    static BaseFont* helveticaBoldFont(double size);
    static BaseFont* futuraCondensedExtraBoldFont(double size);

    // The platform font, or null when the platform has none of that name (the
    // next call asks again). Callers hold the text-drawing lock.
    CTFontRef uiFont();
    BaseString* name() const { return name_; }
    double size() const { return size_; }

private:
    CTFontRef platformFont_ = nullptr;
    BaseString* name_;
    double size_;
};
