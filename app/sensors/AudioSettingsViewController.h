#pragma once

#include <string>
#include <vector>

#include "platform/ui/UITableViewController.h"

class BaseUserDefaults;
class UIControl;
class UISlider;
class UISwitch;

// "Audio settings": the three audio cues switched on and off and their
// volumes set, in a grouped table of three sections (Morse identifiers,
// waypoint approach, variometer), each a switch row and a slider row. It only
// reads and writes the six audio settings; the audio cue owner reacts to them.
class AudioSettingsViewController : public UITableViewController {
public:
    // Over `store` (the shared settings store when null).
    explicit AudioSettingsViewController(BaseUserDefaults* store = nullptr);
    ~AudioSettingsViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // The section keys, in order.
    static const std::vector<std::string>& sections();
    // The switch cell and the slider cell of a section.
    std::vector<UITableViewCell*> contentForSection(long section);
    std::vector<UITableViewCell*> morse() { return contentForSection(0); }
    std::vector<UITableViewCell*> waypoint() { return contentForSection(1); }
    std::vector<UITableViewCell*> variometer() { return contentForSection(2); }

    UISwitch* enableMorseSwitch() const { return rows_[0].enable.get(); }
    UISwitch* enableWaypointSwitch() const { return rows_[1].enable.get(); }
    UISwitch* enableVariometerSwitch() const { return rows_[2].enable.get(); }
    UISlider* morseGainSlider() const { return rows_[0].gain.get(); }
    UISlider* waypointGainSlider() const { return rows_[1].gain.get(); }
    UISlider* variometerGainSlider() const { return rows_[2].gain.get(); }

    // The actions of the switches and the sliders.
    void enableMorse(UIControl* sender) { writeSwitch(0, sender); }
    void enableWaypoint(UIControl* sender) { writeSwitch(1, sender); }
    void enableVariometer(UIControl* sender) { writeSwitch(2, sender); }
    void morseGain(UIControl* sender) { writeGain(0, sender); }
    void waypointGain(UIControl* sender) { writeGain(1, sender); }
    void variometerGain(UIControl* sender) { writeGain(2, sender); }

    long numberOfSectionsInTableView(UITableView*) override { return 3; }
    long tableView_numberOfRowsInSection(UITableView*, long) override { return 2; }
    Ref<NSString> tableView_titleForHeaderInSection(UITableView*, long section) override;
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;

private:
    struct Section {
        Ref<UITableViewCell> enableCell;
        Ref<UISwitch> enable;
        Ref<UITableViewCell> gainCell;
        Ref<UISlider> gain;
    };

    void buildSection(long section);
    void writeSwitch(long section, UIControl* sender);
    void writeGain(long section, UIControl* sender);

    BaseUserDefaults* store_;
    Section rows_[3];
};
