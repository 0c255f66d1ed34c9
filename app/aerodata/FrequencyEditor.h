// FrequencyEditor: one frequency of a user aerodrome: its type (shown as
// the identifier), description and frequency, all free texts, written back
// into the frequency record as typed when the screen is left.
#pragma once

#include "app/aerodata/TextFieldCell.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/ui/UITableViewController.h"

class FrequencyEditor : public UITableViewController, public UITextFieldDelegate {
public:
    FrequencyEditor();

    // A new editor titled with "kFreqEditor".
    static Ref<FrequencyEditor> tempController();

    NSMutableDictionary* frequency() const noexcept { return frequency_.get(); }
    void setFrequency(Ref<NSMutableDictionary> frequency) { frequency_ = std::move(frequency); }

    TextFieldCell* freqIDCell() const noexcept { return freqIDCell_.get(); }
    TextFieldCell* freqNameCell() const noexcept { return freqNameCell_.get(); }
    TextFieldCell* freqValueCell() const noexcept { return freqValueCell_.get(); }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidUnload() override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const override;

    long numberOfSectionsInTableView(UITableView*) override { return 1; }
    long tableView_numberOfRowsInSection(UITableView*, long) override { return 3; }
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    Ref<NSString> tableView_titleForHeaderInSection(UITableView*, long section) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;

    // The text a field holds when its editing starts goes to the log.
    void textFieldDidBeginEditing(UITextField* textField) override;
    bool textFieldShouldReturn(UITextField* textField) override;

private:
    Ref<NSMutableDictionary> frequency_;
    Ref<TextFieldCell> freqIDCell_;
    Ref<TextFieldCell> freqNameCell_;
    Ref<TextFieldCell> freqValueCell_;
};
