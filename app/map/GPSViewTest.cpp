#include "app/map/GPSView.h"

#include <gtest/gtest.h>

namespace {

TEST(GPSViewTest, TheReplayToolbarBringsThePlayerButtonAndTakesItAway)
{
    GPSView* map = GPSView::sharedView();
    ASSERT_EQ(map, GPSView::sharedView());
    map->updatePlayerButton();
    EXPECT_TRUE(map->playerButton()->isHidden());

    auto toolbar = makeRef<UIView>(CGRectMake(0, 0, 320, 44));
    map->setReplayToolbar(toolbar);
    map->updatePlayerButton();
    EXPECT_FALSE(map->playerButton()->isHidden());
    EXPECT_EQ(toolbar->superview(), map);

    map->hideReplayToolbar();
    EXPECT_TRUE(map->playerButton()->isHidden());
    EXPECT_EQ(toolbar->superview(), nullptr);
    EXPECT_EQ(map->replayToolbar(), nullptr);
}

TEST(GPSViewTest, TheFlightPathEmptiesAndItsTimeStampRestarts)
{
    GPSView* map = GPSView::sharedView();
    map->addFlightPathPoint({46.5, 6.6});
    map->addFlightPathPoint({46.6, 6.7});
    EXPECT_EQ(map->flightPath().size(), 2u);
    map->clearFlightPath();
    EXPECT_TRUE(map->flightPath().empty());

    const int stamp = map->flightPathTimeStamp();
    map->updatePlayerButton(false);
    EXPECT_EQ(map->flightPathTimeStamp(), stamp);
    map->updatePlayerButton(true);
    EXPECT_EQ(map->flightPathTimeStamp(), stamp + 1);
}

}  // namespace
