// PDFPageDraw: draws one PDF page into the reader's page layer, the crop box
// filling the layer's height, with a thin frame around the layer.
// Main thread only.
#pragma once

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"
#include "platform/graphics/CGPDFPage.h"
#include "platform/ui/CALayer.h"

class UIView;

class PDFPageDraw : public NSObject, public CALayerDelegate {
public:
    explicit PDFPageDraw(UIView* view) : aView_(view) {}

    UIView* aView() const noexcept { return aView_; }
    CGPDFPage* thePage() const noexcept { return thePage_.get(); }
    // Keeps the new page (or none) in place of the old one.
    void setPDFPage(CGPDFPage* page) { thePage_ = Ref<CGPDFPage>(page); }

    void drawLayerInContext(CALayer* layer, CGContextRef context) override;

private:
    UIView* aView_;  // not retained: the view owns this object
    Ref<CGPDFPage> thePage_;
};
