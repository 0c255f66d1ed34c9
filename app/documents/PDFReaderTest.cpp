/*
 * Drives the PDF reader with synthetic touches, a hand-advanced clock and small PDFs written to a
 * temporary folder, then checks the view's layers, state and pixels. The fixture's open writes a
 * file, puts a controller for it on screen and keeps its PDFView, which the gesture helpers act
 * on, so a document has to be opened before they are used. Expected positions are often worked out
 * from the view's own size. The last test leaves the fixture aside and sends touches to a bare
 * TouchDelegateView, whose reports a recorder collects.
 */
#include "app/documents/PDFReaderViewController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "app/documents/PDFTestFile.h"
#include "app/documents/TouchDelegateView.h"
#include "app/testing/ScreenHarness.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/testing/TemporaryFolder.h"
#include "platform/ui/UIBarButtonItem.h"

namespace {

// Page 1 portrait with a red top-left quarter, page 2 landscape with a blue
// bottom-left quarter, page 3 square with its crop box inset by 50.
const std::vector<PDFTestPage> kChart {
    {"0 0 200 400", "", "1 0 0 rg 0 300 100 100 re f"},
    {"0 0 400 200", "", "0 0 1 rg 0 0 200 100 re f"},
    {"0 0 300 300", "50 50 250 250", "0 1 0 rg 50 150 100 100 re f"},
};

class PDFReaderTest : public ::testing::Test {
protected:
    void SetUp() override { PlatformClock::setCurrent(&clock); }
    void TearDown() override
    {
        // The screen comes down while the manual clock is still current; the reset then keeps a
        // pointer to this fixture's clock from outliving it.
        harness.leave();
        PlatformClock::setCurrent(nullptr);
    }

    PDFView* open(const std::string& name, const std::vector<PDFTestPage>& pages)
    {
        const std::string path = folder.path() + "/" + name;
        writeTestPDF(path, pages);
        return openPath(path);
    }
    PDFView* openPath(const std::string& path)
    {
        reader = PDFReaderViewController::createController();
        reader->setPdfPath(path);
        harness.show(reader);
        view = reader->pdfView();
        return view;
    }
    void wait(double seconds)
    {
        // The run loop pass after the advance lets timers that have come due fire, so no test has
        // to sleep.
        clock.advance(seconds);
        NSRunLoop::mainRunLoop()->runOnce();
    }
    // The touch carries the tap count, so a double tap is one press and lift with a count of 2,
    // not two calls.
    void tap(CGPoint point, long taps = 1) { UIDriver::touchUp(UIDriver::touchDown(view, {point}, taps)); }
    void drag(CGPoint from, CGPoint to)
    {
        UITouchSet touches = UIDriver::touchDown(view, {from});
        UIDriver::touchMove(touches, view, {to});
        UIDriver::touchUp(touches);
    }
    // Two fingers across the middle of the view, from one distance apart to another.
    void pinch(double from, double to)
    {
        // The fingers stay level and symmetric about the centre, so the zoom asked for is the old
        // one times to / from: 100 to 150 asks for 1.5 times as much.
        const CGPoint c = centre();
        UITouchSet touches = UIDriver::touchDown(view, {{c.x - from / 2, c.y}, {c.x + from / 2, c.y}});
        UIDriver::touchMove(touches, view, {{c.x - to / 2, c.y}, {c.x + to / 2, c.y}});
        EXPECT_EQ(view->pdfLayer()->bounds().size.width, view->pageBox().size.width * view->zoomFactor())
            << "the page stretches while the fingers move";
        UIDriver::touchUp(touches);
    }
    CGPoint centre() const { return {view->bounds().size.width / 2, view->bounds().size.height / 2}; }
    double width() const { return view->bounds().size.width; }
    double height() const { return view->bounds().size.height; }
    // The knob's centre in the view's coordinates.
    CGPoint knob() const
    {
        // The knob's layer sits inside the scroll bar's, so the bar's origin is added: a bar at (w
        // - 32, 50) and a knob at (15, 15) give (w - 17, 65).
        const CGRect bar = view->scrollBarLayer()->frame();
        const CGPoint p = view->scrollBlobLayer()->position();
        return {bar.origin.x + p.x, bar.origin.y + p.y};
    }
    std::size_t drawnPage() const
    {
        // Asks the drawing delegate because it can lag behind the title: during a knob drag the
        // title may read 3/3 while the delegate still holds page 1. 0 stands for no page.
        return view->drawDelegate()->thePage() ? view->drawDelegate()->thePage()->pageNumber() : 0;
    }

    ManualClock clock;
    ScreenHarness harness;
    TemporaryFolder folder {"pelindor-pdf"};
    Ref<PDFReaderViewController> reader;
    // Borrowed from the controller that owns it, so it is good only while that controller lives.
    PDFView* view = nullptr;
};

TEST_F(PDFReaderTest, TheFirstPageFillsTheWidthUnderTheBarsAndTheTitleCountsThePages)
{
    open("chart.pdf", kChart);
    EXPECT_EQ(view->pageNumber(), 1);
    EXPECT_EQ(view->pagesCount(), 3);
    EXPECT_EQ(view->zoomFactor(), 1.0);
    EXPECT_EQ(view->documentName(), "chart.pdf");
    EXPECT_EQ(reader->title()->text(), "chart.pdf");
    EXPECT_EQ(view->titleLayer()->string(), "chart.pdf (1/3)") << "not in a navigation controller";
    const double w = width(), h = height();
    EXPECT_EQ(view->pageBox(), CGRectMake(0, 0, w, 2 * w));
    EXPECT_EQ(view->pdfLayer()->position(), centre());
    EXPECT_EQ(drawnPage(), 1u);

    struct Place {
        const char* name;
        CALayer* layer;
        CGRect frame;
    };
    const Place places[] = {
        {"title bar", view->topInfoLayer(), CGRectMake(0, 0, w, 46)},
        {"previous", view->previousLayer(), CGRectMake(7, 7, 32, 32)},
        {"next", view->nextLayer(), CGRectMake(w - 39, 7, 32, 32)},
        {"title", view->titleLayer(), CGRectMake(64, 16, w - 128, 46)},
        {"scroll bar", view->scrollBarLayer(), CGRectMake(w - 32, 50, 30, h - 60)},
        {"knob", view->scrollBlobLayer(), CGRectMake(2, 2, 26, 26)},
    };
    for (const Place& place : places)
        EXPECT_EQ(place.layer->frame(), place.frame) << place.name;
    EXPECT_NE(view->previousLayer()->contents(), nullptr);
    EXPECT_NE(view->nextLayer()->contents(), nullptr);

    std::unique_ptr<TestBitmap> shot = harness.snapshot("pdf-reader-page.png", view);
    ASSERT_TRUE(shot);
    // The page's top runs above the view; the lower edge of its red top-left
    // quarter shows under the title bar.
    const double top = h / 2 - w;
    // The layer is 2w tall and centred, so it starts at h / 2 - w. Red covers the top 100 of the
    // page's 400 units, which is w / 2 on screen. In a 320 by 480 view the page starts at -80, red
    // ends at 80, the sample row is 74, and the row 20 lower is already white.
    const int redY = static_cast<int>(top + w / 2) - 6;
    ASSERT_GT(redY, 46);
    EXPECT_EQ(shot->at(static_cast<int>(w / 4), redY), (Rgba {255, 0, 0, 255}));
    EXPECT_EQ(shot->at(static_cast<int>(w * 0.75), redY), (Rgba {255, 255, 255, 255}));
    EXPECT_EQ(shot->at(static_cast<int>(w / 4), redY + 20), (Rgba {255, 255, 255, 255}));
}

TEST_F(PDFReaderTest, APinchStopsAtTheZoomLimitsAndTheLiftRedrawsThePage)
{
    open("chart.pdf", kChart);
    // The cases share one view and build on each other, so their order matters: 1 * 1.5 = 1.5,
    // then 1.5 * 0.2 = 0.3 is held at 0.5, 0.5 * 10 = 5 is held at 4, and 4 * 0.5 = 2. The last
    // leaves the zoom alone yet must still ask for a redraw.
    struct Case {
        double from, to, zoom;
    } cases[] = {{100, 150, 1.5}, {100, 20, 0.5}, {100, 1000, 4.0}, {200, 100, 2.0}, {100, 100, 2.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        // Without this the flag could still be set from before, and the check after the pinch
        // would prove nothing.
        harness.snapshot("pdf-reader-zoom.png", view);  // draws what was due
        EXPECT_FALSE(view->pdfLayer()->needsDisplay());
        pinch(c.from, c.to);
        EXPECT_DOUBLE_EQ(view->zoomFactor(), c.zoom);
        EXPECT_EQ(view->pdfLayer()->bounds().size, CGSizeMake(width() * c.zoom, 2 * width() * c.zoom));
        EXPECT_FALSE(view->zooming());
        EXPECT_TRUE(view->pdfLayer()->needsDisplay()) << "drawn sharp again once the fingers lift";
    }
}

TEST_F(PDFReaderTest, ADoubleTapSwitchesBetweenFullAndHalfAgainAndCentresThePageButNotOnTheBars)
{
    open("chart.pdf", kChart);
    // Moves the page off centre so that the double tap has something to put right; page 1 can pan
    // vertically because it is taller than the view.
    drag(centre(), {centre().x, centre().y - 50});
    ASSERT_NE(view->pdfLayer()->position(), centre());
    wait(PDFView::kControlsDelay);
    ASSERT_FALSE(view->controlDisplayed());
    tap(centre(), 2);
    EXPECT_EQ(view->zoomFactor(), 1.5);
    EXPECT_EQ(view->pdfLayer()->position(), centre());
    EXPECT_EQ(view->pdfLayer()->bounds().size.width, 1.5 * width());
    EXPECT_TRUE(view->controlDisplayed());
    // The first double tap brought the bars back, so these two land on them: y 20 is within the
    // title bar's 46, and width - 17 is the middle of the scroll bar.
    tap({width() / 2, 20}, 2);
    EXPECT_EQ(view->zoomFactor(), 1.5) << "on the title bar";
    tap({width() - 17, height() / 2}, 2);
    EXPECT_EQ(view->zoomFactor(), 1.5) << "on the scroll bar";
    tap({width() / 3, height() / 2}, 2);
    EXPECT_EQ(view->zoomFactor(), 1.0);
    EXPECT_EQ(view->pdfLayer()->bounds().size.width, width());
}

TEST_F(PDFReaderTest, APanMovesThePageOnlyAlongTheAxesItStillCovers)
{
    open("chart.pdf", kChart);
    // At zoom z page 1 measures zw by 2zw and page 2 zw by zw / 2. In a 320 by 480 view, 0.8 makes
    // page 1 256 by 512, so only y moves, and 2.0 makes page 2 640 by 320, so only x moves. An
    // exact fit, as in the first case, stays put.
    struct Case {
        const char* name;
        int page;
        double pinchTo;  // from 100 apart
        bool movesX, movesY;
    } cases[] = {
        {"as wide as the view and taller", 1, 100, false, true},
        {"narrower and taller", 1, 80, false, true},
        {"wider and taller", 1, 150, true, true},
        {"smaller both ways", 2, 100, false, false},
        {"smaller both ways, zoomed out", 2, 50, false, false},
        {"wider but lower", 2, 200, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (view->pageNumber() < c.page)
            view->displayNextPage();
        while (view->pageNumber() > c.page)
            view->displayPreviousPage();
        // A double tap takes the zoom left by the case before, such as 0.8 or 0.5, back to 1, so
        // the pinch ratio below is the zoom itself.
        if (view->zoomFactor() != 1.0)
            tap(centre(), 2);
        ASSERT_EQ(view->zoomFactor(), 1.0);
        pinch(100, c.pinchTo);
        view->pdfLayer()->setPosition(centre());
        const CGPoint before = view->pdfLayer()->position();
        drag(centre(), {centre().x + 20, centre().y - 20});
        const CGPoint after = view->pdfLayer()->position();
        EXPECT_EQ(after.x, c.movesX ? before.x + 20 : before.x);
        EXPECT_EQ(after.y, c.movesY ? before.y - 20 : before.y);
    }
}

TEST_F(PDFReaderTest, TheKnobDraggedToEitherEndShowsTheLastOrFirstPageWhenTheFingerLifts)
{
    open("chart.pdf", kChart);
    EXPECT_EQ(view->scrollBlobLayer()->position().y, PDFView::kKnobInset) << "page 1: at the top";
    const double bar = view->scrollBarLayer()->bounds().size.height;

    UITouchSet finger = UIDriver::touchDown(view, {knob()});
    EXPECT_TRUE(view->scrolling());
    EXPECT_EQ(view->hideControlsTimer(), nullptr) << "no hiding while the knob is held";
    // Two bar lengths is well past the end, so this checks the clamp as well as the choice of the
    // last page.
    UIDriver::touchMove(finger, view, {{knob().x, knob().y + 2 * bar}});
    EXPECT_EQ(view->scrollBlobLayer()->position().y, bar - PDFView::kKnobInset) << "held at the bottom";
    EXPECT_EQ(view->titleLayer()->string(), "chart.pdf (3/3)");
    EXPECT_EQ(drawnPage(), 1u) << "the page waits for the lift";
    UIDriver::touchUp(finger);
    EXPECT_EQ(drawnPage(), 3u);
    EXPECT_FALSE(view->scrolling());
    EXPECT_NE(view->hideControlsTimer(), nullptr);

    finger = UIDriver::touchDown(view, {knob()});
    UIDriver::touchMove(finger, view, {{knob().x, -100}});
    EXPECT_EQ(view->scrollBlobLayer()->position().y, PDFView::kKnobInset);
    UIDriver::touchUp(finger);
    EXPECT_EQ(view->pageNumber(), 1);
    EXPECT_EQ(drawnPage(), 1u);

    // The arrows' ends of the title bar step too, and move the knob.
    tap({20, 20});
    EXPECT_EQ(view->pageNumber(), 1) << "nothing before the first page";
    tap({width() - 20, 20});
    EXPECT_EQ(view->pageNumber(), 2);
    // Page 2 of 3 is halfway. The knob's travel is the bar less 15 at each end, so a bar of 420
    // puts it at 390 / 2 + 15 = 210.
    EXPECT_EQ(view->scrollBlobLayer()->position().y, (bar - 30) * 50 / 100 + 15);
    tap({20, 20});
    EXPECT_EQ(view->pageNumber(), 1);
}

TEST_F(PDFReaderTest, AOnePageDocumentKeepsTheKnobAtTheTop)
{
    // One page leaves no steps between pages, so placing the knob by steps done over steps in all
    // would be 0 / 0; it has to stay at the inset.
    open("one.pdf", {kChart[1]});
    EXPECT_EQ(view->titleLayer()->string(), "one.pdf (1/1)");
    view->displayNextPage();
    view->displayPreviousPage();
    EXPECT_EQ(view->pageNumber(), 1);
    EXPECT_EQ(view->scrollBlobLayer()->position().y, PDFView::kKnobInset);
    harness.snapshot("pdf-reader-one-page.png", view);
    UITouchSet finger = UIDriver::touchDown(view, {knob()});
    UIDriver::touchMove(finger, view, {{knob().x, knob().y + 300}});
    UIDriver::touchUp(finger);
    EXPECT_EQ(view->pageNumber(), 1) << "the knob anywhere stands for the one page";
    EXPECT_EQ(drawnPage(), 1u);
}

TEST_F(PDFReaderTest, ARotationLaysTheBarsOutForTheNewSize)
{
    open("chart.pdf", kChart);
    view->displayNextPage();
    // The frame is changed by hand and the controller then told of the rotation, which lays the
    // layers out again. At 480 by 300 the scroll bar starts at 480 - 32 = 448 and is 300 - 60 =
    // 240 tall, so the knob for page 2 sits at 210 / 2 + 15 = 120.
    view->setFrame(CGRectMake(0, 0, 480, 300));
    reader->didRotateFromInterfaceOrientation(UIInterfaceOrientationPortrait);
    EXPECT_EQ(view->topInfoLayer()->frame(), CGRectMake(0, 0, 480, 46));
    EXPECT_EQ(view->titleLayer()->position(), CGPointMake(240, 37));
    EXPECT_EQ(view->scrollBarLayer()->frame(), CGRectMake(448, 50, 30, 240));
    EXPECT_EQ(view->scrollBlobLayer()->position().y, (240 - 30) * 50 / 100 + 15) << "page 2 of 3";
    EXPECT_EQ(view->pageBox(), CGRectMake(0, 0, 480, 240)) << "the landscape page at the new width";
    EXPECT_EQ(view->pdfLayer()->position(), CGPointMake(240, 150));
    harness.snapshot("pdf-reader-rotated.png", view);
}

TEST_F(PDFReaderTest, TheBarsHideThreeSecondsAfterLoadingAndATapTogglesThem)
{
    open("chart.pdf", kChart);
    EXPECT_TRUE(view->controlDisplayed());
    // The two waits fall on either side of the delay, 0.1 short of it and then 0.1 past it.
    wait(PDFView::kControlsDelay - 0.1);
    EXPECT_FALSE(view->topInfoLayer()->isHidden());
    wait(0.2);
    EXPECT_FALSE(view->controlDisplayed());
    EXPECT_TRUE(view->topInfoLayer()->isHidden());
    EXPECT_TRUE(view->scrollBarLayer()->isHidden());
    harness.snapshot("pdf-reader-bars-hidden.png", view);

    tap(centre());
    EXPECT_TRUE(view->controlDisplayed()) << "a tap only shows them";
    tap(centre());
    EXPECT_FALSE(view->controlDisplayed()) << "a tap on the page hides them";
    // The bars are hidden here, so the first tap only shows them; the second is the one that lands
    // on the visible title.
    tap({width() / 2, 20});
    tap({width() / 2, 20});
    EXPECT_TRUE(view->controlDisplayed()) << "a tap on the title's middle keeps them";
    EXPECT_EQ(view->pageNumber(), 1);

    // Loading again shows page 1 at zoom 1.
    view->displayNextPage();
    pinch(100, 200);
    // Called by hand, as if the reader came back on screen, because that is when it loads; page 2
    // at zoom 2 must not survive.
    reader->viewDidAppear(false);
    EXPECT_EQ(view->pageNumber(), 1);
    EXPECT_EQ(view->zoomFactor(), 1.0);
    EXPECT_EQ(view->scrollBlobLayer()->position().y, PDFView::kKnobInset);
}

TEST_F(PDFReaderTest, AFileThatIsNoPDFShowsNoPageAndCountsNone)
{
    const std::string path = folder.path() + "/notes.pdf";
    std::ofstream(path) << "these are no PDF pages";
    openPath(path);
    EXPECT_EQ(view->pdf(), nullptr);
    EXPECT_EQ(view->pagesCount(), 0);
    EXPECT_EQ(view->titleLayer()->string(), "notes.pdf (0/0)");
    EXPECT_TRUE(view->pdfLayer()->isHidden());
    EXPECT_EQ(view->pdfLayer()->bounds(), CGRectZero);
    // These gestures meet a hidden layer of zero size and must neither bring up a page nor move
    // the number from 0.
    drag(centre(), {10, 10});
    pinch(100, 300);
    tap(centre(), 2);
    view->displayNextPage();
    EXPECT_EQ(view->pageNumber(), 0);
    EXPECT_TRUE(view->pdfLayer()->isHidden());
    harness.snapshot("pdf-reader-no-pdf.png", view);
}

TEST_F(PDFReaderTest, AnEmptyMediaBoxReadsAsALetterPageAsPopplerReadsIt)
{
    open("empty.pdf", {{"0 0 0 0", "", "1 0 0 rg 0 0 10 10 re f"}});
    ASSERT_EQ(view->pagesCount(), 1);
    EXPECT_FALSE(view->pdfLayer()->isHidden());
    // Letter is 612 by 792 points, so a view 320 wide gives a height of about 414. Scaling by the
    // empty box itself would divide by zero, hence the finite check.
    EXPECT_DOUBLE_EQ(view->pageBox().size.height, width() * 792 / 612);
    EXPECT_TRUE(std::isfinite(view->pdfLayer()->bounds().size.height));
}

TEST_F(PDFReaderTest, TheDocumentsBrowsersReaderSitsInANavigationControllerAndItsDoneButtonCloses)
{
    const std::string path = folder.path() + "/VAC LFPG.pdf";
    // The fixture's open would put a reader on screen by itself; here displayDocumentAtPath has to
    // create the controller, and the fixture's reader stays null.
    writeTestPDF(path, kChart);
    EXPECT_TRUE(PDFReaderViewController::canHandleFileAtPath("/a/Chart.PDF"));
    EXPECT_FALSE(PDFReaderViewController::canHandleFileAtPath("/a/chart.pdf.txt"));
    EXPECT_FALSE(PDFReaderViewController::canHandleFileAtPath("/a/pdf"));
    auto root = makeRef<UIViewController>();
    harness.show(root);
    PDFReaderViewController::displayDocumentAtPath(root.get(), path);
    auto* navigation = dynamic_cast<UINavigationController*>(root->presentedViewController());
    ASSERT_NE(navigation, nullptr);
    auto* shown = dynamic_cast<PDFReaderViewController*>(navigation->topViewController());
    ASSERT_NE(shown, nullptr);
    view = shown->pdfView();
    EXPECT_TRUE(view->embeddedMode());
    EXPECT_EQ(view->titleLayer()->string(), "1/3");
    EXPECT_EQ(shown->title()->text(), "VAC LFPG.pdf");
    harness.snapshot("pdf-reader-embedded.png");
    UIBarButtonItem* done = shown->navigationItem()->rightBarButtonItem();
    ASSERT_NE(done, nullptr);
    done->tap();
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

// Records what a TouchDelegateView reports.
class TouchRecorder : public TouchDelegate {
public:
    void touchView_didTouchMoveOnLayer(TouchDelegateView*, CALayer* layer) override { moves.push_back(layer); }
    void touchView_didTouchEndOnLayer(TouchDelegateView*, CALayer* layer) override { ends.push_back(layer); }
    std::vector<CALayer*> moves, ends;
};

TEST(TouchDelegateViewTest, ASingleFingerIsReportedByTheDirectSublayerUnderIt)
{
    ScreenHarness harness;
    auto view = makeRef<TouchDelegateView>(CGRectMake(0, 0, 200, 200));
    harness.window()->addSubview(view);
    Ref<CALayer> left = CALayer::layer(), right = CALayer::layer(), inner = CALayer::layer();
    left->setFrame(CGRectMake(0, 0, 100, 100));
    right->setFrame(CGRectMake(100, 0, 100, 100));
    // The origin is in right's coordinates, so in the view it is (100 - 100, 0 + 150) = (0, 150).
    // The point (20, 180) is therefore outside right's own bounds yet has to yield right, the
    // view's direct sublayer.
    inner->setFrame(CGRectMake(-100, 150, 40, 40));  // outside its layer's bounds, under (0..40, 150..190)
    right->addSublayer(inner);
    view->layer()->addSublayer(left);
    view->layer()->addSublayer(right);
    TouchRecorder recorder;
    view->setTheDelegate(&recorder);

    EXPECT_EQ(view->directChildLayerForPoint({50, 50}), left.get());
    EXPECT_EQ(view->directChildLayerForPoint({20, 180}), right.get()) << "through its sublayer";
    EXPECT_EQ(view->directChildLayerForPoint({50, 150}), nullptr);

    UITouchSet finger = UIDriver::touchDown(view.get(), {{50, 50}});
    EXPECT_EQ(view->initialPressedLayer(), left.get());
    UIDriver::touchMove(finger, view.get(), {{150, 50}});
    UIDriver::touchUp(finger);
    EXPECT_EQ(view->initialPressedLayer(), nullptr);
    // The press itself is reported as a move, hence left first, then right once the finger slides
    // over. The end names the layer under the lift, not the one first pressed.
    EXPECT_EQ(recorder.moves, (std::vector<CALayer*> {left.get(), right.get()}));
    EXPECT_EQ(recorder.ends, (std::vector<CALayer*> {right.get()}));

    // Emptied in place: the view was given this object's address, so the recorder stays its
    // delegate.
    recorder = {};
    UITouchSet two = UIDriver::touchDown(view.get(), {{50, 50}, {150, 50}});
    EXPECT_EQ(view->initialPressedLayer(), nullptr);
    UIDriver::touchMove(two, view.get(), {{60, 50}, {160, 50}});
    UIDriver::touchUp(two);
    // Two fingers give one null move for the whole gesture and no end, whereas the cancelled
    // single touch below does end, with null.
    EXPECT_EQ(recorder.moves, (std::vector<CALayer*> {nullptr}));
    EXPECT_TRUE(recorder.ends.empty());

    finger = UIDriver::touchDown(view.get(), {{150, 50}});
    UIDriver::touchCancel(finger);
    EXPECT_EQ(recorder.ends, (std::vector<CALayer*> {nullptr}));
    view->removeFromSuperview();
}

}  // namespace
