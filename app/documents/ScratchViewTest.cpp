/*
 * Drives the notepad with simulated fingers and checks the result three ways: the strokes held by
 * the current layer, the rendered pixels and the saved board files. The notepad is one shared
 * object, so its board number outlives a test; the fixture records it as `first` and the tests
 * count from there. Time comes from a manual clock: the clean-up after a hide or a switch runs
 * when `wait` moves that clock and turns the main run loop. The board files live under a temporary
 * device home, where some tests plant or replace them while another board is shown.
 */
#include "app/documents/ScratchView.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/testing/ShellCommand.h"
#include "platform/ui/UIDriver.h"
#include "platform/ui/UISwipeGestureRecognizer.h"
#include "platform/ui/ViewTestSupport.h"

namespace {

// The members are built in the order they are declared, so the temporary device exists before the
// notepad is fetched. `TearDown` takes the shared notepad off this test's screen, ready for the
// next test to add it to its own.
class ScratchViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The manual clock is installed before the notepad is shown, so the test decides when
        // delayed steps come due.
        PlatformClock::setCurrent(&clock);
        screen->addSubview(Ref<UIView>(notepad));
        notepad->showBoard(0);
        // `showBoard` ignores its argument, so the board shown may be another one than 0.
        first = notepad->currentBoard();
    }
    void TearDown() override
    {
        // A test may already have hidden the notepad, and then it has no superview. Otherwise it
        // is hidden here, and the wait of 1.65 s also covers the shorter hide delay of 0.5 s, so
        // no clean-up is left over when the manual clock goes.
        if (notepad->superview()) {
            notepad->hideBoard();
            wait(ScratchView::kSwitchDelay);
        }
        PlatformClock::setCurrent(nullptr);
    }

    // Lets the notepad's delayed steps run.
    void wait(double seconds)
    {
        // Moving the clock runs nothing by itself; the turn of the run loop carries out what has
        // come due.
        clock.advance(seconds);
        NSRunLoop::mainRunLoop()->runOnce();
    }
    // Puts a finger on the first point, moves it through the others and lifts it at the last. The
    // lift adds a point too, so n points given here are stored as n + 1. The assertion ends this
    // helper, not the calling test.
    void stroke(std::vector<CGPoint> points)
    {
        UITouchSet touches = UIDriver::touchDown(notepad, {points.front()});
        ASSERT_FALSE(touches.empty());
        for (std::size_t i = 1; i < points.size(); ++i)
            UIDriver::touchMove(touches, notepad, {points[i]});
        UIDriver::touchUp(touches);
    }
    // Renders the notepad to read one pixel. Rendering also uses up the pending redraw area, which
    // matters to the test that looks at `needsDisplayRect`.
    bool isWhite(int x, int y) const
    {
        ViewPixels pixels(notepad);
        return pixels.at(x, y) == Rgba{255, 255, 255, 255};
    }
    std::string boardFile(int board) const
    {
        return device.home() + "/Documents/NotepadBoard_" + std::to_string(board) + ".dat";
    }

    ManualClock clock;
    TemporaryDevice device;
    Ref<UIView> screen = makeRef<UIView>(CGRectMake(0, 0, 768, 1024));
    ScratchView* notepad = ScratchView::sharedViewWithFrame(CGRectMake(0, 0, 768, 1024));
    int first = 0;
};

TEST_F(ScratchViewTest, AFingerWritesWhiteLinesOverTheDarkenedScreen)
{
    ASSERT_NE(notepad->currentLayer(), nullptr);
    ASSERT_NE(notepad->lockLayer(), nullptr);
    // The view is 768 by 1024, so a board that has arrived is centred at (384, 512).
    EXPECT_EQ(notepad->currentLayer()->position(), CGPointMake(384, 512)) << "slid in";

    stroke({{100, 300}, {200, 300}, {300, 300}});
    ASSERT_EQ(notepad->currentLayer()->pointsToDraw().size(), 1u);
    // Down, two moves, and the lift again: four points of two little-endian floats.
    const std::string& points = notepad->currentLayer()->pointsToDraw()[0];
    ASSERT_EQ(points.size(), 32u);
    // 100.0f is 0x42C80000, stored low byte first; the first four bytes are the x of the first
    // point.
    const unsigned char hundred[] = {0x00, 0x00, 0xc8, 0x42};  // 100.0f
    EXPECT_EQ(points.compare(0, 4, reinterpret_cast<const char*>(hundred), 4), 0);

    ViewPixels pixels(notepad);
    EXPECT_EQ(pixels.at(150, 300), (Rgba{255, 255, 255, 255})) << "on the stroke";
    EXPECT_EQ(pixels.at(150, 320), (Rgba{0, 0, 0, 64})) << "the overlay darkens the rest";
    // White at 60 % gives 0.6 x 255 = 153 with the alpha multiplied in. Over the overlay's quarter
    // black the alpha becomes 0.6 + 0.4 x 0.25 = 0.7, or 179.
    EXPECT_EQ(pixels.at(384, 15), (Rgba{153, 153, 153, 179})) << "the frame, 15 points in, over the overlay";
    auto white = [](Rgba p) { return p == Rgba{255, 255, 255, 255}; };
    // The square is 32 by 32 pixels, and more than 50 white ones show that a symbol is there
    // without fixing its exact shape.
    EXPECT_GT(pixels.pixels().count(25, 25, 57, 57, white), 50) << "the erase symbol at the top left";
    EXPECT_GT(pixels.pixels().count(25, 1024 - 57, 57, 1024 - 25, white), 50) << "the lock at the bottom left";
    EXPECT_EQ(pixels.pixels().count(25, 200, 57, 232, white), 0) << "nothing between them";

    // A second finger drops the stroke in progress; the gesture ends without a stroke.
    UITouchSet one = UIDriver::touchDown(notepad, {{100, 500}});
    UIDriver::touchMove(one, notepad, {{150, 500}});
    UITouchSet two = UIDriver::touchDown(notepad, {{100, 600}, {200, 600}});
    EXPECT_EQ(notepad->touchMode(), 1);
    UIDriver::touchUp(two);
    EXPECT_EQ(notepad->touchMode(), 0);
    // The first finger is still down after the gesture has ended; its later move and lift must not
    // take the dropped stroke up again.
    UIDriver::touchMove(one, notepad, {{200, 500}});
    UIDriver::touchUp(one);
    EXPECT_EQ(notepad->currentLayer()->pointsToDraw().size(), 1u);
    EXPECT_FALSE(isWhite(150, 500));

    // A cancelled stroke is dropped too.
    UITouchSet cancelled = UIDriver::touchDown(notepad, {{100, 700}});
    UIDriver::touchMove(cancelled, notepad, {{200, 700}});
    UIDriver::touchCancel(cancelled);
    EXPECT_EQ(notepad->currentLayer()->pointsToDraw().size(), 1u);
    EXPECT_FALSE(isWhite(150, 700));
}

TEST_F(ScratchViewTest, HidingSavesTheBoardAsAPropertyListOfStrokesThatComesBack)
{
    stroke({{100, 300}, {300, 400}});
    ASSERT_TRUE(UIDriver::swipe(notepad, UISwipeGestureRecognizerDirectionRight, 3));
    // The view leaves its superview when the delay has passed, not at the swipe, so both moments
    // are checked.
    EXPECT_EQ(notepad->superview(), screen.get()) << "still sliding out";
    wait(ScratchView::kHideDelay);
    EXPECT_EQ(notepad->superview(), nullptr);
    EXPECT_EQ(notepad->currentLayer(), nullptr);
    EXPECT_TRUE(notepad->layer()->sublayers().empty());

    const std::string file = boardFile(first);
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_TRUE(std::filesystem::is_directory(device.home() + "/Documents/Notepad")) << "made beside the board";
    if (std::system("command -v python3 >/dev/null 2>&1") == 0) {
        // `struct.unpack` with six floats wants exactly 24 bytes, so the command also fails when
        // the stroke is not three points long: the two given and the lift, which repeats the last.
        const std::string command = "python3 -c \"import plistlib, struct, sys; s = plistlib.load(open(sys.argv[1], 'rb')); "
                                    "print(len(s), struct.unpack('<6f', s[0]))\" " + file + " 2>&1";
        const ShellCommand read = ShellCommand::run(command);
        EXPECT_EQ(read.status, 0) << read.output;
        EXPECT_EQ(read.output, "1 (100.0, 300.0, 300.0, 400.0, 300.0, 400.0)\n");
    }

    // Shown again, the board reads its strokes back.
    screen->addSubview(Ref<UIView>(notepad));
    // The hide dropped the layer, so the strokes checked below can come only from the file. (200,
    // 350) is the middle of the line from (100, 300) to (300, 400).
    notepad->showBoard(0);
    EXPECT_EQ(notepad->currentBoard(), first);
    ASSERT_EQ(notepad->currentLayer()->pointsToDraw().size(), 1u);
    EXPECT_TRUE(isWhite(200, 350));
}

TEST_F(ScratchViewTest, SwipesStepThroughSixBoardsEachWithItsOwnStrokes)
{
    stroke({{100, 300}, {300, 300}});
    ASSERT_TRUE(UIDriver::swipe(notepad, UISwipeGestureRecognizerDirectionUp, 3));
    EXPECT_EQ(notepad->currentBoard(), (first + 1) % 6);
    EXPECT_TRUE(notepad->currentLayer()->pointsToDraw().empty()) << "a fresh board";
    // Looked at before the switch delay has passed: the board that is leaving must no longer show
    // at its old place.
    EXPECT_FALSE(isWhite(200, 300));
    stroke({{100, 800}, {300, 800}});
    wait(ScratchView::kSwitchDelay);
    // The two that remain are the shown board and the overlay.
    EXPECT_EQ(notepad->layer()->sublayers().size(), 2u) << "the old board has gone";

    ASSERT_TRUE(UIDriver::swipe(notepad, UISwipeGestureRecognizerDirectionDown, 3));
    EXPECT_EQ(notepad->currentBoard(), first);
    EXPECT_TRUE(isWhite(200, 300));
    EXPECT_FALSE(isWhite(200, 800));

    // Round the six boards both ways.
    for (int i = 0; i < 6; ++i)
        notepad->switchPreviousBoard();
    // Six steps back without a wait leave several clean-ups pending together; the wait below lets
    // them run, and again two layers must remain.
    EXPECT_EQ(notepad->currentBoard(), first);
    EXPECT_TRUE(isWhite(200, 300));
    wait(ScratchView::kSwitchDelay);
    EXPECT_EQ(notepad->layer()->sublayers().size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(boardFile((first + 1) % 6)));
}

TEST_F(ScratchViewTest, TheCornerAndAThreeFingerTripleTapEraseTheBoard)
{
    for (const char* how : {"corner", "triple tap"}) {
        SCOPED_TRACE(how);
        stroke({{100, 300}, {300, 300}});
        // Going away saves the board and coming back reads it, so the erase has to deal with a
        // stroke that is already in the file.
        notepad->switchNextBoard();
        notepad->switchPreviousBoard();  // saved with its stroke
        ASSERT_EQ(notepad->currentLayer()->pointsToDraw().size(), 1u);
        if (std::string(how) == "corner") {
            // (30, 30) lies within the 64-point erase corner.
            UIDriver::touchUp(UIDriver::touchDown(notepad, {{30, 30}}));
        } else {
            ASSERT_TRUE(UIDriver::tapGesture(notepad, 3, 3));
        }
        EXPECT_TRUE(notepad->currentLayer()->pointsToDraw().empty());
        EXPECT_FALSE(isWhite(200, 300));
        // The empty board is what the file keeps.
        notepad->switchNextBoard();
        notepad->switchPreviousBoard();
        EXPECT_TRUE(notepad->currentLayer()->pointsToDraw().empty());
        wait(ScratchView::kSwitchDelay);
    }
}

TEST_F(ScratchViewTest, ABoardFileThatIsNoListOfStrokesReadsAsAnEmptyBoard)
{
    const char* contents[] = {"not a property list", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>",
                              "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>x</string>"
                              "<data>AAA=</data></array></plist>"};
    for (const char* content : contents) {
        SCOPED_TRACE(content);
        // The file is planted for the next board, which is not the one shown, so the switch has to
        // read it. Switching back saves that board again, and the next round overwrites it.
        TemporaryDevice::writeFile(boardFile((first + 1) % 6), content);
        notepad->switchNextBoard();
        // A data element of less than one whole point draws nothing.
        EXPECT_LE(notepad->currentLayer()->pointsToDraw().size(), 1u);
        // The counted area keeps clear of the two symbols at the left edge, which are white
        // themselves.
        EXPECT_EQ(ViewPixels(notepad).pixels().count(100, 100, 700, 900,
                                                      [](Rgba p) { return p == Rgba{255, 255, 255, 255}; }),
                  0);
        notepad->switchPreviousBoard();
        wait(ScratchView::kSwitchDelay);
    }
}

TEST_F(ScratchViewTest, AMovingFingerRedrawsOnlyTheStripAroundItsStroke)
{
    ScratchLayer* board = notepad->currentLayer();
    ASSERT_TRUE(board->keepsDrawing());
    stroke({{500, 700}, {600, 700}});
    UITouchSet touches = UIDriver::touchDown(notepad, {{100, 300}});
    ViewPixels drawn(notepad);  // draws everything that was due
    EXPECT_TRUE(CGRectIsNull(board->needsDisplayRect()));
    UIDriver::touchMove(touches, notepad, {{200, 320}});
    // The strip reaches 64 points beyond the stroke at the sides and 16 above and below: from x
    // 36, y 284, it is 228 wide and 52 high.
    EXPECT_EQ(board->needsDisplayRect(), CGRectMake(100 - 64, 300 - 16, 100 + 128, 20 + 32));
    UIDriver::touchMove(touches, notepad, {{250, 290}});
    // The stroke now spans x 100 to 250 and y 290 to 320, so the marks join to 278 by 62 points
    // from (36, 274).
    EXPECT_EQ(board->needsDisplayRect(), CGRectMake(100 - 64, 290 - 16, 150 + 128, 30 + 32))
        << "the marks of one round add up";
    // The strip shows the stroke so far; the kept board beyond it still shows the older stroke.
    EXPECT_TRUE(isWhite(150, 310));
    // (225, 305) is the middle of the second move, from (200, 320) to (250, 290). The first check
    // has already drawn the strip, so this one reads what was kept.
    EXPECT_TRUE(isWhite(225, 305));
    EXPECT_TRUE(isWhite(550, 700));
    EXPECT_TRUE(CGRectIsNull(board->needsDisplayRect()));
    UIDriver::touchUp(touches);
    EXPECT_EQ(board->needsDisplayRect(), board->bounds()) << "a finished stroke redraws the board";
}

TEST_F(ScratchViewTest, ASingleTapLeavesARoundDotOfTwoPoints)
{
    UIDriver::touchUp(UIDriver::touchDown(notepad, {{400, 500}}));
    ASSERT_EQ(notepad->currentLayer()->pointsToDraw().size(), 1u);
    EXPECT_EQ(notepad->currentLayer()->pointsToDraw()[0].size(), 16u) << "down and up";
    // Round caps of a 7-point line: white within 3.5 points of the tap, in every direction alike.
    for (CGPoint inside : {CGPointMake(402, 500), CGPointMake(398, 500), CGPointMake(400, 502), CGPointMake(400, 498)})
        EXPECT_TRUE(isWhite(static_cast<int>(inside.x), static_cast<int>(inside.y))) << inside.x << "," << inside.y;
    // (403, 503) is 3 points off in each direction but 4.2 from the tap, so a square cap would
    // cover it and a round one does not.
    for (CGPoint outside : {CGPointMake(405, 500), CGPointMake(395, 500), CGPointMake(400, 505), CGPointMake(400, 495),
                            CGPointMake(403, 503)})
        EXPECT_FALSE(isWhite(static_cast<int>(outside.x), static_cast<int>(outside.y))) << outside.x << "," << outside.y;
}

TEST_F(ScratchViewTest, AnOutsideReaderReadsTheBoardFileStrokeForStroke)
{
    if (std::system("command -v plistutil >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "plistutil (Debian libplist-utils) is not installed";
    stroke({{100, 300}, {300, 400}});
    stroke({{10.25, 700.5}, {20, 710}, {30, 720}});
    notepad->switchNextBoard();  // saves the board
    const std::string file = boardFile(first);
    const std::string binary = device.home() + "/board.bin", back = device.home() + "/board.xml";
    // plistutil reads the board and writes it again, in its binary form and back to XML.
    ASSERT_EQ(std::system(("plistutil -i '" + file + "' -f bin -o '" + binary + "'").c_str()), 0);
    ASSERT_EQ(std::system(("plistutil -i '" + binary + "' -f xml -o '" + back + "'").c_str()), 0);
    // The file is replaced while another board is shown; leaving the board itself would save over
    // the replacement.
    std::filesystem::copy_file(back, boardFile(first), std::filesystem::copy_options::overwrite_existing);
    notepad->switchPreviousBoard();
    ASSERT_EQ(notepad->currentBoard(), first);
    const std::vector<std::string>& strokes = notepad->currentLayer()->pointsToDraw();
    ASSERT_EQ(strokes.size(), 2u);
    EXPECT_EQ(strokes[0].size(), 3 * 8u);
    // Three points and the lift make four, of 8 bytes each.
    EXPECT_EQ(strokes[1].size(), 4 * 8u);
    const unsigned char tenAndAQuarter[] = {0x00, 0x00, 0x24, 0x41};  // 10.25f, little-endian
    EXPECT_EQ(strokes[1].compare(0, 4, reinterpret_cast<const char*>(tenAndAQuarter), 4), 0);
    EXPECT_TRUE(isWhite(200, 350));
    EXPECT_TRUE(isWhite(25, 715));
}

TEST_F(ScratchViewTest, AHideFollowedAtOnceByAShowKeepsTheNotepadOnScreen)
{
    notepad->hideBoard();
    notepad->showBoard(0);
    // The clean-up of the hide comes due here, after the notepad has been shown again. It has to
    // notice that and leave the view and its new layer alone.
    wait(ScratchView::kHideDelay);
    EXPECT_EQ(notepad->superview(), screen.get());
    ASSERT_NE(notepad->currentLayer(), nullptr);
    stroke({{100, 300}, {300, 300}});
    EXPECT_TRUE(isWhite(200, 300));
    EXPECT_EQ(notepad->layer()->sublayers().size(), 2u);
}

}  // namespace
