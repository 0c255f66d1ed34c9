// The audio settings screen over a store of its own, with the audio cue owner
// listening to that store; writes a picture of the screen into the build
// folder's "snapshots", for a person to look at.
#include "app/sensors/AudioSettingsViewController.h"

#include <gtest/gtest.h>

#include <string>

#include "app/testing/ScreenHarness.h"
#include "pelindor/audio/AudioMorse.h"
#include "pelindor/audio/AudioToolbox.h"
#include "pelindor/audio/AudioVariometer.h"
#include "pelindor/audio/BaseAudioChannel.h"
#include "pelindor/audio/BaseAudioPlayer.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UISlider.h"
#include "platform/ui/UISwitch.h"
#include "platform/ui/UITableViewCell.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/document/BaseUserDefaults.h"
#include "qlx/notification/NotificationCenter.h"
#include "qlx/testing/BaseStringText.h"

namespace {

class AudioSettingsViewControllerTest : public ::testing::Test {
protected:
    AudioSettingsViewControllerTest() { harness.show(navigation); }
    ~AudioSettingsViewControllerTest() override
    {
        toolbox->close();
        BaseObject::release(toolbox);
        BaseObject::release(store);
    }

    bool playing(const char* channel) { return BaseAudioPlayer::sharedPlayer()->channel(channel)->isPlaying(); }
    std::string label(UITableViewCell* cell)
    {
        return static_cast<UILabel*>(cell->viewWithTag(1))->text()->text();
    }
    void postVerticalSpeed(double speed)
    {
        BaseAutoreleasePool pool;
        auto* data = new (0) BaseDictionary();
        data->setDoubleForCStringKey(speed, "verticalSpeed", 1);
        NotificationCenter::defaultCenter()->postNotification(baseString(AudioVariometer::kNotification), data,
                                                              nullptr, nullptr);
    }

    // Its pool drains last, after the store and the screen went: what the
    // screen's changes autoreleased (the store's change notices among them)
    // goes too.
    ScreenHarness harness;
    BaseUserDefaults* store = new BaseUserDefaults(0);
    AudioToolbox* toolbox = new AudioToolbox(store);
    Ref<AudioSettingsViewController> screen = makeRef<AudioSettingsViewController>(store);
    Ref<UINavigationController> navigation = makeRef<UINavigationController>(screen);
};

TEST_F(AudioSettingsViewControllerTest, AFirstStartShowsThreeSwitchesOffAndThreeSlidersAtTheDefault)
{
    UITableView* table = screen->tableView();
    ASSERT_EQ(table->numberOfSections(), 3);
    EXPECT_EQ(screen->title()->text(), "Audio settings");
    const char* titles[] = {"Navaid identifiers in Morse", "Waypoint approach and overhead", "Variometer"};
    for (long section = 0; section < 3; ++section) {
        EXPECT_EQ(table->headerTitleForSection(section), titles[section]);
        std::vector<UITableViewCell*> cells = screen->contentForSection(section);
        ASSERT_EQ(cells.size(), 2u);
        EXPECT_EQ(label(cells[0]), "Enable");
        EXPECT_EQ(label(cells[1]), "Volume");
        EXPECT_EQ(cells[0]->selectionStyle(), UITableViewCellSelectionStyleNone);
    }
    for (UISwitch* control : {screen->enableMorseSwitch(), screen->enableWaypointSwitch(),
                              screen->enableVariometerSwitch()})
        EXPECT_FALSE(control->isOn());
    for (UISlider* slider : {screen->morseGainSlider(), screen->waypointGainSlider(), screen->variometerGainSlider()})
        EXPECT_FLOAT_EQ(slider->value(), 0.7f);

    EXPECT_NE(harness.snapshot("sensors-audio_settings.png", nullptr, 2), nullptr);
}

TEST_F(AudioSettingsViewControllerTest, ControlsWriteTheirSettingsAndTheCuesFollow)
{
    BaseAutoreleasePool pool;
    ASSERT_TRUE(UIDriver::tap(screen->enableVariometerSwitch()));
    EXPECT_TRUE(store->boolForKey(baseString(AudioToolbox::kVariometerEnabledKey)));
    EXPECT_TRUE(toolbox->variometer()->isEnabled());
    postVerticalSpeed(0);  // level flight: silent
    EXPECT_FALSE(playing(AudioVariometer::kChannel));
    postVerticalSpeed(1.0);
    EXPECT_TRUE(playing(AudioVariometer::kChannel));
    ASSERT_TRUE(UIDriver::tap(screen->enableVariometerSwitch()));
    EXPECT_FALSE(store->boolForKey(baseString(AudioToolbox::kVariometerEnabledKey)));
    EXPECT_FALSE(playing(AudioVariometer::kChannel));

    UISlider* slider = screen->morseGainSlider();
    ASSERT_TRUE(UIDriver::tap(slider));  // the middle of the track
    const double gain = store->doubleForKey(baseString(AudioToolbox::kMorseGainKey));
    EXPECT_NEAR(gain, 0.5, 0.05);
    EXPECT_NEAR(BaseAudioPlayer::sharedPlayer()->channel(AudioMorse::kChannel)->gain(), gain, 1e-6);
    EXPECT_TRUE(playing(AudioMorse::kChannel));  // the preview
    BaseAudioPlayer::sharedPlayer()->stopChannel(AudioMorse::kChannel);
}

TEST_F(AudioSettingsViewControllerTest, LeavingTheScreenWritesThePlatformDefaults)
{
    ASSERT_TRUE(UIDriver::tap(screen->enableMorseSwitch()));
    BaseAutoreleasePool pool;
    EXPECT_EQ(BaseDictionary::objectForCStringKey(BaseUserDefaults::systemUserDefaultsDictionary(),
                                                  AudioToolbox::kMorseEnabledKey),
              nullptr);
    screen->viewWillDisappear(false);
    EXPECT_EQ(BaseDictionary::intForCStringKey(BaseUserDefaults::systemUserDefaultsDictionary(),
                                               AudioToolbox::kMorseEnabledKey, -1),
              1);
}

}  // namespace
