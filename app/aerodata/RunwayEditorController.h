// RunwayEditorController: one runway of a user aerodrome: its two runway
// numbers, its length and width in the user's length unit and its surface.
// The runway record receives what the fields hold when the screen is left
// (sizes in whole feet, every value a text).
#pragma once

#include <string>
#include <vector>

#include "app/common/Units.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIViewController.h"

class RunwayEditorController : public UIViewController,
                               public UITableViewDataSource,
                               public UITableViewDelegate,
                               public UITextFieldDelegate {
public:
    // Lengths in the runway unit of these settings.
    explicit RunwayEditorController(const Units& units = Units::sharedUnits());

    // A new editor titled "Runway editor".
    static Ref<RunwayEditorController> tempController();
    // The surface texts offered, Gravel before Grass.
    static const std::vector<std::string>& surfaces();

    NSMutableDictionary* runway() const noexcept { return runway_.get(); }
    void setRunway(Ref<NSMutableDictionary> runway) { runway_ = std::move(runway); }
    // Position in surfaces(); -1 for none.
    long selectedIndex() const noexcept { return selectedIndex_; }

    UITableView* surfaceTable() const noexcept { return surfaceTable_.get(); }
    UITableViewCell* identifiersCell() const noexcept { return identifiersCell_.get(); }
    UITableViewCell* lengthCell() const noexcept { return lengthCell_.get(); }
    UITableViewCell* widthCell() const noexcept { return widthCell_.get(); }
    UITextField* id1() const noexcept { return id1_.get(); }
    UITextField* id2() const noexcept { return id2_.get(); }
    UITextField* length() const noexcept { return length_.get(); }
    UITextField* width() const noexcept { return width_.get(); }
    UILabel* lengthUnit() const noexcept { return lengthUnit_.get(); }
    UILabel* widthUnit() const noexcept { return widthUnit_.get(); }

    void loadView() override;
    void viewDidAppear(bool animated) override;
    // Writes the fields into the runway record.
    void viewWillDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const override;

    long numberOfSectionsInTableView(UITableView*) override { return 3; }
    long tableView_numberOfRowsInSection(UITableView*, long section) override;
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    Ref<NSString> tableView_titleForHeaderInSection(UITableView*, long section) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    UITableViewCellEditingStyle tableView_editingStyleForRowAtIndexPath(UITableView*, NSIndexPath*) override
    {
        return UITableViewCellEditingStyleNone;
    }
    // Ends editing in the field.
    bool textFieldShouldReturn(UITextField* textField) override;

private:
    // A row holding a titled field with a unit label after it.
    Ref<UITableViewCell> sizeCell(const char* title, Ref<UITextField>& field, Ref<UILabel>& unit);
    Ref<UITextField> numberField(CGRect frame);

    const Units& units_;
    Ref<NSMutableDictionary> runway_;
    long selectedIndex_ = -1;
    Ref<UITableView> surfaceTable_;
    Ref<UITableViewCell> identifiersCell_;
    Ref<UITableViewCell> lengthCell_;
    Ref<UITableViewCell> widthCell_;
    Ref<UITextField> id1_;
    Ref<UITextField> id2_;
    Ref<UITextField> length_;
    Ref<UITextField> width_;
    Ref<UILabel> lengthUnit_;
    Ref<UILabel> widthUnit_;
};
