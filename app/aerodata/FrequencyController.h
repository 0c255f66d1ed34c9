// FrequencyController: the frequency and channel of a user navaid, free
// texts. Left with a text, the record takes it; left empty, the record loses
// the value.
#pragma once

#include "app/aerodata/AbstractListController.h"
#include "app/aerodata/TextFieldCell.h"

class FrequencyController : public AbstractListController {
public:
    FrequencyController();

    std::string nibName() const override { return "FrequencyController"; }

    TextFieldCell* frequencyCell() const noexcept { return frequencyCell_.get(); }
    TextFieldCell* channelCell() const noexcept { return channelCell_.get(); }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidUnload() override;

    long tableView_numberOfRowsInSection(UITableView*, long) override { return 2; }
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;

private:
    Ref<TextFieldCell> frequencyCell_;
    Ref<TextFieldCell> channelCell_;
};
