#include "platform/ui/UIFont.h"

UIFont::UIFont(std::string name, double pointSize, bool bold)
    : name_(std::move(name)), pointSize_(pointSize), bold_(bold)
{
}

Ref<UIFont> UIFont::fontWithName(const std::string& name, double pointSize)
{
    bool bold = name.find("Bold") != std::string::npos;
    return Ref<UIFont>(new UIFont(name, pointSize, bold));
}

Ref<UIFont> UIFont::systemFontOfSize(double pointSize) { return Ref<UIFont>(new UIFont("Helvetica", pointSize, false)); }

Ref<UIFont> UIFont::boldSystemFontOfSize(double pointSize)
{
    return Ref<UIFont>(new UIFont("Helvetica-Bold", pointSize, true));
}

Ref<UIFont> UIFont::italicSystemFontOfSize(double pointSize)
{
    return Ref<UIFont>(new UIFont("Helvetica-Oblique", pointSize, false));
}

UIFont::~UIFont() { CTFontRelease(ctFont_); }

CTFontRef UIFont::ctFont() const
{
    if (!ctFont_)
        ctFont_ = CTFontCreateWithName(name_, pointSize_);
    if (!ctFont_)
        ctFont_ = CTFontCreateSystemFont(pointSize_, bold_);
    return ctFont_;
}
