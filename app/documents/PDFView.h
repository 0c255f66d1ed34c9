// PDFView: one page of a PDF document fitted to the view's width, under a
// translucent title bar with paging arrows and beside a page scroll bar whose
// knob jumps through the document; both bars hide 3 seconds after they show.
// One finger pans the page (or drags the knob), two zoom it between 0.5 and
// 4, a double tap switches between 100 % and 150 %.
// A file that is no PDF shows no page, with the title "<name> (0/0)"; a page
// whose size is not a finite positive number is not laid out (its layer is
// hidden) and the title still counts it.
// Main thread only.
#pragma once

#include <string>

#include "app/documents/PDFPageDraw.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/NSURL.h"
#include "platform/graphics/CGPDFDocument.h"
#include "platform/ui/CATextLayer.h"
#include "platform/ui/UIView.h"

class PDFView : public UIView {
public:
    static constexpr double kMinimumZoom = 0.5;
    static constexpr double kMaximumZoom = 4.0;
    static constexpr double kDoubleTapZoom = 1.5;
    static constexpr double kControlsDelay = 3.0;
    static constexpr double kTitleBarHeight = 46;
    // How near a bar's edge a tap on the title bar turns the page.
    static constexpr double kArrowReach = 50;
    // The knob's centre stays this far from the ends of the scroll bar.
    static constexpr double kKnobInset = 15;

    explicit PDFView(CGRect frame);
    ~PDFView() override;

    // Opens the document at the file URL and shows its first page at zoom 1.
    void loadPDFAtURL(NSURL* url);
    // The bars and the page follow the view's size (after a rotation).
    void layoutLayers();
    void displayCurrentPage();
    void displayPreviousPage();
    void displayNextPage();
    // The knob stands for the shown page.
    void setCursorPosition();
    void refreshTitle();
    void showControls();
    void hideControls();
    // The page's centre the pan may take: per axis the wanted one while the
    // page still covers the view along it, else the current one.
    CGPoint constrainPosition(CGPoint wanted) const;

    void touchesBegan(const UITouchSet& touches) override;
    void touchesMoved(const UITouchSet& touches) override;
    void touchesEnded(const UITouchSet& touches) override;
    void touchesCancelled(const UITouchSet& touches) override;

    CGPDFDocument* pdf() const noexcept { return pdf_.get(); }
    int pageNumber() const noexcept { return pageNumber_; }
    int pagesCount() const noexcept { return pagesCount_; }
    CGRect pageBox() const noexcept { return pageBox_; }
    double zoomFactor() const noexcept { return zoomFactor_; }
    CALayer* pdfLayer() const noexcept { return pdfLayer_.get(); }
    CALayer* topInfoLayer() const noexcept { return topInfoLayer_.get(); }
    CALayer* previousLayer() const noexcept { return previousLayer_.get(); }
    CALayer* nextLayer() const noexcept { return nextLayer_.get(); }
    CATextLayer* titleLayer() const noexcept { return titleLayer_.get(); }
    CALayer* scrollBarLayer() const noexcept { return scrollBarLayer_.get(); }
    CALayer* scrollBlobLayer() const noexcept { return scrollBlobLayer_.get(); }
    PDFPageDraw* drawDelegate() const noexcept { return drawDelegate_.get(); }
    bool controlDisplayed() const noexcept { return controlDisplayed_; }
    bool zooming() const noexcept { return zooming_; }
    bool scrolling() const noexcept { return scrolling_; }
    NSTimer* hideControlsTimer() const noexcept { return hideControlsTimer_.get(); }
    const std::string& documentName() const noexcept { return documentName_; }
    bool embeddedMode() const noexcept { return embeddedMode_; }
    void setEmbeddedMode(bool embedded) noexcept { embeddedMode_ = embedded; }

private:
    void buildLayers();
    // The bars, arrows and title for the view's size, the title's text at `titleY`.
    void placeControls(double titleY);
    void setPageSize(double zoom);
    void endTouch();

    Ref<CGPDFDocument> pdf_;
    int pageNumber_ = 0;
    int pagesCount_ = 0;
    CGRect pageBox_ = CGRectZero;
    double zoomFactor_ = 1.0;
    double originalZoomFactor_ = 1.0;
    double originalTouchDistance_ = 0;
    CGPoint originalTouchPoint_ {};
    CGPoint originalPosition_ {};
    Ref<CALayer> pdfLayer_;
    Ref<CALayer> topInfoLayer_;
    Ref<CALayer> previousLayer_;
    Ref<CALayer> nextLayer_;
    Ref<CATextLayer> titleLayer_;
    Ref<CALayer> scrollBarLayer_;
    Ref<CALayer> scrollBlobLayer_;
    Ref<PDFPageDraw> drawDelegate_;
    bool controlDisplayed_ = false;
    bool zooming_ = false;
    bool scrolling_ = false;
    Ref<NSTimer> hideControlsTimer_;
    std::string documentName_;
    bool embeddedMode_ = false;
};
