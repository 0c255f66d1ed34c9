// The replay toolbar over a playing replay; writes pictures of it playing and
// at the end of its flight into the build folder's "snapshots", for a person
// to look at, and samples them where a person would look.
#include "app/sensors/ReplayToolbar.h"

#include <gtest/gtest.h>

#include "app/sensors/ReplayTestSupport.h"
#include "app/testing/SnapshotFolder.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/testing/NSStringText.h"

namespace {

class ReplayToolbarTest : public testing::Test, protected ReplayFixture {
protected:
    ReplayToolbarTest() { toolbar->view(); }
    ~ReplayToolbarTest() override { toolbar->closePlayer(); }

    std::string imageName() const
    {
        UIImage* image = toolbar->playButton()->imageForState(UIControlStateNormal);
        return image ? image->name() : "<none>";
    }
    // Writes the bar's picture and reads it back.
    std::unique_ptr<TestBitmap> snapshot(const std::string& name)
    {
        return SnapshotFolder::write(toolbar->view(), name, 2);
    }

    Ref<ReplayToolbar> toolbar = makeRef<ReplayToolbar>(replay);
};

// The share of light pixels in a rectangle of the picture (points, scale 2).
double lightShare(const TestBitmap& bitmap, CGRect rect)
{
    int light = 0, all = 0;
    for (int y = int(rect.origin.y * 2); y < int((rect.origin.y + rect.size.height) * 2); ++y)
        for (int x = int(rect.origin.x * 2); x < int((rect.origin.x + rect.size.width) * 2); ++x) {
            Rgba p = bitmap.at(x, y);
            light += p.r > 200 && p.g > 200 && p.b > 200;
            ++all;
        }
    return double(light) / all;
}

TEST_F(ReplayToolbarTest, TheSpeedSelectorSetsTwoToThePowerOfItsSegment)
{
    const float expected[] = {1, 2, 4, 8};
    ASSERT_EQ(toolbar->control()->numberOfSegments(), 4);
    for (long segment : {2L, 0L, 3L, 1L}) {
        toolbar->control()->setSelectedSegmentIndex(segment);
        toolbar->changeSpeed(toolbar->control());
        EXPECT_EQ(replay->flightReplaySpeedFactor(), expected[segment]) << segment;
    }
}

TEST_F(ReplayToolbarTest, PlayingShowsPauseAndKeepsRefreshingUntilTheEndShowsPlayAtOne)
{
    // At 8×: the samples 30 s apart play 3.85 s apart.
    toolbar->control()->setSelectedSegmentIndex(3);
    toolbar->changeSpeed(toolbar->control());
    ASSERT_TRUE(replay->startReplayWithFlight(flight(4, 30), NSString::stringWithUTF8String("f")));
    toolbar->refresh();
    EXPECT_TRUE(toolbar->isActive());
    EXPECT_EQ(imageName(), "pause.png");
    EXPECT_TRUE(toolbar->isRefreshing());

    run(0.35);  // the second sample, 30 s into the flight, and a refresh since
    EXPECT_EQ(replay->currentSample(), 2u);
    EXPECT_EQ(textOf(toolbar->timeLabel()->text()), "0:30");
    EXPECT_FLOAT_EQ(toolbar->progressBar()->value(), 0.5f);
    std::unique_ptr<TestBitmap> playing = snapshot("replay_toolbar_playing.png");
    ASSERT_TRUE(playing);

    run(13);
    EXPECT_FALSE(replay->isPlaying());
    EXPECT_TRUE(toolbar->isActive());
    EXPECT_EQ(textOf(toolbar->timeLabel()->text()), "1:30");
    EXPECT_FLOAT_EQ(toolbar->progressBar()->value(), 1.0f);
    EXPECT_EQ(imageName(), "play.png");
    EXPECT_FALSE(toolbar->isRefreshing());
    std::unique_ptr<TestBitmap> ended = snapshot("replay_toolbar_end.png");
    ASSERT_TRUE(ended);

    // The pause glyph's two bars leave a gap in the middle of the button
    // where the play triangle is solid.
    const CGRect buttonMiddle {{21, 19}, {2, 6}};
    EXPECT_LT(lightShare(*playing, buttonMiddle), 0.2);
    EXPECT_GT(lightShare(*ended, buttonMiddle), 0.8);
    // The time label's text is drawn in white on the dark bar.
    EXPECT_GT(lightShare(*ended, {{44, 14}, {40, 16}}), 0.05);
}

TEST_F(ReplayToolbarTest, TheTimeShowsWholeMinutesPastAnHour)
{
    ASSERT_TRUE(replay->startReplayWithFlight(flight(2, 3665), NSString::stringWithUTF8String("f")));
    replay->setFlightReplaySpeedFactor(4096);
    run(1.5);
    toolbar->refresh();
    EXPECT_EQ(textOf(toolbar->timeLabel()->text()), "61:05");
}

TEST_F(ReplayToolbarTest, PlayPausesAndResumesAndTheSliderSeeks)
{
    ASSERT_TRUE(replay->startReplayWithFlight(flight(11), NSString::stringWithUTF8String("f")));
    toolbar->tooglePlay();
    EXPECT_FALSE(replay->isPlaying());
    EXPECT_EQ(imageName(), "play.png");
    EXPECT_FALSE(toolbar->isRefreshing());
    const unsigned pausedAt = replay->currentSample();
    run(3);
    EXPECT_EQ(replay->currentSample(), pausedAt);

    toolbar->tooglePlay();
    EXPECT_TRUE(replay->isPlaying());
    EXPECT_EQ(replay->currentSample(), pausedAt + 1);
    EXPECT_TRUE(toolbar->isRefreshing());

    toolbar->tooglePlay();
    toolbar->progressBar()->setValue(0.5);
    toolbar->seekToPosition(toolbar->progressBar());
    EXPECT_TRUE(replay->isPlaying());
    EXPECT_EQ(replay->currentSample(), 6u);
    EXPECT_TRUE(toolbar->isRefreshing());
}

TEST_F(ReplayToolbarTest, ClosingEndsTheReplayAndTellsTheMap)
{
    int closings = 0;
    NSNotificationCenter::defaultCenter()->addObserver(
        &closings, [&closings](NSNotification*) { ++closings; },
        NSString::stringWithUTF8String(ReplayToolbar::kReplayDidCloseNotification).get(), nullptr);
    ASSERT_TRUE(replay->startReplayWithFlight(flight(5), NSString::stringWithUTF8String("f")));
    ASSERT_TRUE(toolbar->isActive());

    toolbar->closePlayer();
    NSNotificationCenter::defaultCenter()->removeObserver(&closings);
    EXPECT_EQ(closings, 1);
    EXPECT_EQ(replay->status(), InputAdapterAbstract::kStatusStopped);
    EXPECT_FALSE(toolbar->isActive());
    EXPECT_FALSE(toolbar->isRefreshing());
    EXPECT_FALSE(manager->isReplay());
}

TEST_F(ReplayToolbarTest, OnlyPortrait)
{
    EXPECT_TRUE(toolbar->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationPortrait));
    EXPECT_FALSE(toolbar->shouldAutorotateToInterfaceOrientation(UIInterfaceOrientationLandscapeLeft));
}

}  // namespace
