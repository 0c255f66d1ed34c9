/*
 * Shows one PDF page at a time in layers and turns touches into paging, panning and zooming. The
 * first load builds the layers together, so a non-null pdfLayer_ tells the layout and touch code
 * that the others exist too. Page number, page count and zoom are the shared state:
 * displayCurrentPage turns them into the page layer's geometry and a redraw through the delegate,
 * setCursorPosition into the knob's place, refreshTitle into text. A touch starts in touchesBegan,
 * which stores the starting values; touchesMoved measures against them, and touchesEnded or
 * touchesCancelled finishes in endTouch.
 */
#include "app/documents/PDFView.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/foundation/NSString.h"
#include "platform/ui/CATransaction.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIImage.h"

namespace {

constexpr double kArrowSize = 32;
constexpr double kArrowInset = 23;
constexpr double kTitleInset = 64;
constexpr double kTitleFontSize = 20;
constexpr double kFirstTitleY = 39;
constexpr double kLaterTitleY = 37;
constexpr double kScrollBarWidth = 30;
constexpr double kScrollBarTop = 50;
constexpr double kScrollBarShorter = 60;
constexpr double kKnobSize = 26;

double distance(CGPoint a, CGPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Moves of the page and the knob follow the finger, without implicit animations.
template <class Change>
void withoutActions(Change change)
{
    CATransaction::begin();
    CATransaction::setDisableActions(true);
    change();
    CATransaction::commit();
}

}  // namespace

PDFView::PDFView(CGRect frame) : UIView(frame)
{
    setBackgroundColor(UIColor::grayColor());
    // A zoomed or tall page never spills over the bars of the screen around the reader.
    setClipsToBounds(true);
}

PDFView::~PDFView()
{
    // The timer's block refers to this view.
    if (hideControlsTimer_)
        hideControlsTimer_->invalidate();
}

// The page state is set before the layers are built or refreshed, because the title, the page and
// the knob are derived from it. A null URL gives an empty path and so an empty name.
void PDFView::loadPDFAtURL(NSURL* url)
{
    const std::string path = url && url->path() ? url->path()->text() : std::string();
    documentName_ = std::filesystem::path(path).filename().string();
    pdf_ = CGPDFDocument::documentWithPath(path);
    pagesCount_ = pdf_ ? static_cast<int>(pdf_->numberOfPages()) : 0;
    // Without a page there is nothing to count from.
    pageNumber_ = pagesCount_ > 0 ? 1 : 0;
    zoomFactor_ = 1.0;
    // Later loads reuse the layers and leave the bars shown or hidden as they are.
    if (!pdfLayer_) {
        buildLayers();
        showControls();
    }
    refreshTitle();
    displayCurrentPage();
    setCursorPosition();
}

void PDFView::buildLayers()
{
    // Made together with pdfLayer_, so code that has tested pdfLayer_ may use the delegate without
    // a test of its own.
    drawDelegate_ = makeRef<PDFPageDraw>(this);
    pdfLayer_ = CALayer::layer();
    pdfLayer_->setDelegate(drawDelegate_.get());
    // poppler paints the marks, not the paper.
    pdfLayer_->setBackgroundColor(UIColor::whiteColor());
    topInfoLayer_ = CALayer::layer();
    topInfoLayer_->setBackgroundColor(UIColor::colorWithRed(0, 0, 0, 0.65));
    previousLayer_ = CALayer::layer();
    previousLayer_->setContents(UIImage::imageNamed("previous.png"));
    nextLayer_ = CALayer::layer();
    nextLayer_->setContents(UIImage::imageNamed("next.png"));
    titleLayer_ = CATextLayer::layer();
    titleLayer_->setFontSize(kTitleFontSize);
    titleLayer_->setAlignmentMode(kCAAlignmentCenter);
    topInfoLayer_->addSublayer(previousLayer_);
    topInfoLayer_->addSublayer(nextLayer_);
    topInfoLayer_->addSublayer(titleLayer_);
    scrollBarLayer_ = CALayer::layer();
    scrollBarLayer_->setBackgroundColor(UIColor::colorWithRed(0, 0, 0, 0.65));
    scrollBarLayer_->setCornerRadius(14);
    scrollBlobLayer_ = CALayer::layer();
    scrollBlobLayer_->setBackgroundColor(UIColor::colorWithRed(1, 1, 1, 0.65));
    scrollBlobLayer_->setCornerRadius(12);
    scrollBlobLayer_->setBounds(CGRectMake(2, 2, kKnobSize, kKnobSize));
    // An x of 15 centres the knob on the 30 wide bar; later moves keep this x and change only y.
    scrollBlobLayer_->setPosition(CGPointMake(kKnobInset, kKnobInset));
    // As a sublayer of the bar the knob disappears with it, so hideControls need not hide the knob
    // itself.
    scrollBarLayer_->addSublayer(scrollBlobLayer_);
    placeControls(kFirstTitleY);
    // The page goes in first so that both bars lie above it.
    layer()->addSublayer(pdfLayer_);
    layer()->addSublayer(topInfoLayer_);
    layer()->addSublayer(scrollBarLayer_);
}

void PDFView::placeControls(double titleY)
{
    const double w = bounds().size.width, h = bounds().size.height;
    withoutActions([&] {
        topInfoLayer_->setBounds(CGRectMake(0, 0, w, kTitleBarHeight));
        topInfoLayer_->setPosition(CGPointMake(w / 2, kTitleBarHeight / 2));
        previousLayer_->setBounds(CGRectMake(0, 0, kArrowSize, kArrowSize));
        previousLayer_->setPosition(CGPointMake(kArrowInset, kArrowInset));
        nextLayer_->setBounds(CGRectMake(0, 0, kArrowSize, kArrowSize));
        nextLayer_->setPosition(CGPointMake(w - kArrowInset, kArrowInset));
        // The title leaves 64 points free on each side for the arrows: 192 wide in a 320 wide
        // view, and 0 rather than negative below 128.
        titleLayer_->setBounds(CGRectMake(0, 0, std::max(0.0, w - 2 * kTitleInset), kTitleBarHeight));
        titleLayer_->setPosition(CGPointMake(w / 2, titleY));
        const double barHeight = std::max(0.0, h - kScrollBarShorter);
        scrollBarLayer_->setBounds(CGRectMake(0, 0, kScrollBarWidth, barHeight));
        // In a view 480 high the bar is 420 high with its centre at 260, so it runs from 50, just
        // under the title bar, to 470.
        scrollBarLayer_->setPosition(CGPointMake(w - 17, barHeight / 2 + kScrollBarTop));
    });
}

void PDFView::layoutLayers()
{
    if (!pdfLayer_)
        return;
    // This comes before setCursorPosition, which reads the new height of the scroll bar.
    placeControls(kLaterTitleY);
    displayCurrentPage();
    setCursorPosition();
}

void PDFView::setPageSize(double zoom)
{
    // The size is scaled from pageBox_, the box at zoom 1, and not from the layer's present
    // bounds, so repeated calls during a pinch do not multiply up.
    pdfLayer_->setBounds(CGRectMake(pageBox_.origin.x, pageBox_.origin.y, pageBox_.size.width * zoom,
                                    pageBox_.size.height * zoom));
}

void PDFView::displayCurrentPage()
{
    if (!pdfLayer_)
        return;
    CGPDFPage* page = pdf_ ? pdf_->page(static_cast<std::size_t>(pageNumber_)) : nullptr;
    const CGRect media = page ? page->boxRect(kCGPDFMediaBox) : CGRectZero;
    const double width = bounds().size.width;
    // The page fills the width and keeps its proportions: a 612 by 792 page in a 320 wide view
    // becomes about 414 high. Without a page this is 0 / 0, a NaN, which the isfinite test below
    // turns away.
    const double height = width * media.size.height / media.size.width;
    const bool laidOut = page && std::isfinite(height) && height > 0;
    withoutActions([&] {
        // A page of no size never reaches the geometry: its layer hides instead.
        pageBox_ = laidOut ? CGRectMake(media.origin.x, media.origin.y, width, height) : CGRectZero;
        pdfLayer_->setHidden(!laidOut);
        // The zoom carries over to the next page, while the position goes back to the centre of
        // the view.
        setPageSize(zoomFactor_);
        pdfLayer_->setPosition(CGPointMake(width / 2, bounds().size.height / 2));
    });
    // The delegate gets its page before the redraw is requested, or it could paint the previous
    // one.
    drawDelegate_->setPDFPage(laidOut ? page : nullptr);
    pdfLayer_->setNeedsDisplay();
    refreshTitle();
}

void PDFView::displayPreviousPage()
{
    // This also stops an empty document, whose page number is 0.
    if (pageNumber_ <= 1)
        return;
    --pageNumber_;
    displayCurrentPage();
    // displayCurrentPage leaves the knob alone, so paging moves it separately.
    setCursorPosition();
}

void PDFView::displayNextPage()
{
    if (pageNumber_ >= pagesCount_)
        return;
    ++pageNumber_;
    displayCurrentPage();
    setCursorPosition();
}

void PDFView::setCursorPosition()
{
    if (!scrollBlobLayer_)
        return;
    // The integer division drops the fraction: page 3 of 10 gives 200 / 9 = 22 percent, and on a
    // 420 high bar the knob's centre goes to 390 * 22 / 100 + 15 = 100.8. The first page gives 0
    // and the last 100; a single page takes 0 to avoid dividing by zero.
    const int percent = pagesCount_ > 1 ? (pageNumber_ * 100 - 100) / (pagesCount_ - 1) : 0;
    const double barHeight = scrollBarLayer_->bounds().size.height;
    withoutActions([&] {
        scrollBlobLayer_->setPosition(CGPointMake(scrollBlobLayer_->position().x,
                                                  (barHeight - 2 * kKnobInset) * percent / 100 + kKnobInset));
    });
}

void PDFView::refreshTitle()
{
    if (!titleLayer_)
        return;
    const std::string count = std::to_string(pageNumber_) + "/" + std::to_string(pagesCount_);
    // The title reads "3/10" in embedded mode and "name.pdf (3/10)" otherwise. setEmbeddedMode
    // changes just the flag, so the text follows at the next refresh.
    titleLayer_->setString(embeddedMode_ ? count : documentName_ + " (" + count + ")");
}

void PDFView::showControls()
{
    controlDisplayed_ = true;
    CATransaction::begin();
    scrollBarLayer_->setHidden(false);
    topInfoLayer_->setHidden(false);
    scrollBlobLayer_->setHidden(false);
    CATransaction::commit();
    if (hideControlsTimer_)
        hideControlsTimer_->invalidate();
    // The previous timer was stopped above, so the bars get a full delay from the latest call
    // instead of being hidden early by an older one.
    hideControlsTimer_ = NSTimer::scheduledTimerWithTimeInterval(kControlsDelay, false, [this](NSTimer*) { hideControls(); });
}

void PDFView::hideControls()
{
    CATransaction::begin();
    scrollBarLayer_->setHidden(true);
    topInfoLayer_->setHidden(true);
    CATransaction::commit();
    // A tap can bring us here before the timer fires, and a timer left running would later hide
    // bars that had been shown again.
    if (hideControlsTimer_)
        hideControlsTimer_->invalidate();
    hideControlsTimer_ = nullptr;
    controlDisplayed_ = false;
}

CGPoint PDFView::constrainPosition(CGPoint wanted) const
{
    const CGSize size = pdfLayer_->bounds().size;
    const CGSize view = bounds().size;
    const CGPoint current = pdfLayer_->position();
    // A page 480 wide in a 320 wide view covers it while its centre lies between 80 and 240.
    // Beyond that the axis keeps its current value and is not moved up to the limit. A page
    // smaller than the view along an axis cannot be panned along it.
    auto covers = [](double centre, double extent, double viewExtent) {
        return centre - extent / 2 <= 0 && centre + extent / 2 >= viewExtent;
    };
    return CGPointMake(covers(wanted.x, size.width, view.width) ? wanted.x : current.x,
                       covers(wanted.y, size.height, view.height) ? wanted.y : current.y);
}

void PDFView::touchesBegan(const UITouchSet& touches)
{
    if (!pdfLayer_)
        return;
    if (touches.size() == 2) {
        zooming_ = true;
        // The pinch is measured from this zoom and this finger distance, not from the previous
        // move.
        originalZoomFactor_ = zoomFactor_;
        originalTouchDistance_ = distance(touches[0]->locationInView(this), touches[1]->locationInView(this));
    } else if (touches.size() == 1) {
        originalTouchPoint_ = touches[0]->locationInView(this);
        if (scrollBarLayer_->hitTest(originalTouchPoint_) == scrollBlobLayer_.get()) {
            // originalPosition_ holds the knob's position during a knob drag and the page's during
            // a pan; scrolling_ tells which.
            originalPosition_ = scrollBlobLayer_->position();
            scrolling_ = true;
            // The bar must not vanish under the dragging finger; the lift starts the timer again
            // through showControls.
            if (hideControlsTimer_)
                hideControlsTimer_->invalidate();
            hideControlsTimer_ = nullptr;
        } else {
            originalPosition_ = pdfLayer_->position();
        }
    }
}

void PDFView::touchesMoved(const UITouchSet& touches)
{
    if (!pdfLayer_)
        return;
    if (touches.size() == 2 && zooming_) {
        // Fingers going from 100 to 250 points apart turn zoom 1 into 2.5, and zoom 2 into 5,
        // which is clamped to 4. Fingers that start and stay on one point give 0 / 0, and the zoom
        // is then left unchanged.
        const double zoom = distance(touches[0]->locationInView(this), touches[1]->locationInView(this)) /
                            originalTouchDistance_ * originalZoomFactor_;
        if (!std::isnan(zoom))
            zoomFactor_ = std::clamp(zoom, kMinimumZoom, kMaximumZoom);
    } else if (touches.size() == 1) {
        const CGPoint point = touches[0]->locationInView(this);
        if (scrolling_) {
            const double barHeight = scrollBarLayer_->bounds().size.height;
            // The inner max keeps the upper limit from falling below the lower one on a very short
            // bar, which std::clamp does not allow.
            const double y = std::clamp(originalPosition_.y + point.y - originalTouchPoint_.y, kKnobInset,
                                        std::max(kKnobInset, barHeight - kKnobInset));
            const int percent = barHeight > 2 * kKnobInset
                                    ? static_cast<int>((y - kKnobInset) * 100 / (barHeight - 2 * kKnobInset))
                                    : 0;
            // On a 420 high bar y = 210 is 50 percent, and in a 10 page document that is 9 * 50 /
            // 100 + 1 = page 5.
            pageNumber_ = pagesCount_ > 0 ? (pagesCount_ - 1) * percent / 100 + 1 : 0;
            withoutActions([&] { scrollBlobLayer_->setPosition(CGPointMake(scrollBlobLayer_->position().x, y)); });
            // While the knob moves just the number in the title changes; the page itself is
            // displayed at the lift.
            refreshTitle();
        } else {
            const CGPoint wanted {originalPosition_.x + point.x - originalTouchPoint_.x,
                                  originalPosition_.y + point.y - originalTouchPoint_.y};
            withoutActions([&] { pdfLayer_->setPosition(constrainPosition(wanted)); });
        }
    }
    // During a pinch the page image only stretches; it is drawn again when the fingers lift.
    if (zooming_)
        withoutActions([&] { setPageSize(zoomFactor_); });
}

void PDFView::touchesEnded(const UITouchSet& touches)
{
    if (!pdfLayer_)
        return;
    if (touches.size() == 1) {
        const CGPoint point = touches[0]->locationInView(this);
        // Read before showControls sets the flag, so the tap that brings the bars back neither
        // hides them nor turns a page.
        const bool wereShown = controlDisplayed_;
        const bool onScrollBar = wereShown && scrollBarLayer_->hitTest(point);
        const bool onTitleBar = wereShown && topInfoLayer_->hitTest(point);
        if (scrolling_) {
            displayCurrentPage();
            showControls();
        } else if (touches[0]->tapCount() == 2 && !onScrollBar && !onTitleBar) {
            // Any zoom other than 1, such as 2.3 left by a pinch, goes back to 1 first.
            zoomFactor_ = zoomFactor_ == 1.0 ? kDoubleTapZoom : 1.0;
            withoutActions([&] {
                pdfLayer_->setPosition(CGPointMake(bounds().size.width / 2, bounds().size.height / 2));
                setPageSize(zoomFactor_);
            });
            // Borrows the pinch flag so that endTouch redraws the page at its new size.
            zooming_ = true;
            showControls();
        } else {
            showControls();
            // With the bars up, a tap on the page hides them again. On the title bar of a 320 wide
            // view x up to 50 pages back and x from 270 pages on, while a tap between them just
            // renews the delay.
            if (wereShown && !onScrollBar) {
                if (!onTitleBar)
                    hideControls();
                else if (point.x <= kArrowReach)
                    displayPreviousPage();
                else if (point.x >= bounds().size.width - kArrowReach)
                    displayNextPage();
            }
        }
    }
    endTouch();
}

void PDFView::touchesCancelled(const UITouchSet&)
{
    if (pdfLayer_)
        endTouch();
}

void PDFView::endTouch()
{
    scrolling_ = false;
    if (zooming_) {
        // A pan or a knob drag changes no zoom, so it needs no redraw here.
        pdfLayer_->setNeedsDisplay();
        zooming_ = false;
    }
}
