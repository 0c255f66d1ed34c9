/*
 * Keeps a font's name and size and turns them into a platform font when uiFont() first needs it;
 * the named factories all go through fontWithName().
 */
#include "qlx/draw/BaseFont.h"

#include "qlx/core/BaseString.h"

BaseFont::BaseFont(BaseString* name, double size) : name_(retain(name)), size_(size) {}

BaseFont::~BaseFont()
{
    CTFontRelease(platformFont_);
    release(name_);
}

BaseFont* BaseFont::fontWithName(BaseString* name, double size) { return new (0) BaseFont(name, size); }

BaseFont* BaseFont::helveticaFont(double size)
{
    return fontWithName(BaseString::constantString("Helvetica"), size);
}

BaseFont* BaseFont::helveticaBoldFont(double size)
{
    return fontWithName(BaseString::constantString("Helvetica-Bold"), size);
}

BaseFont* BaseFont::futuraCondensedExtraBoldFont(double size)
{
    return fontWithName(BaseString::constantString("Futura-CondensedExtraBold"), size);
}

CTFontRef BaseFont::uiFont()
{
    // A failure leaves the field null and is not remembered; without a name the platform is not
    // asked.
    if (!platformFont_ && name_)
        platformFont_ = CTFontCreateWithName(name_->cString(), static_cast<float>(size_));
    return platformFont_;
}
