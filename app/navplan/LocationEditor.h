#pragma once

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSArray.h"
#include "app/navplan/TimeLogFieldEditor.h"

// The departure or arrival aerodrome of a time log: its identifier typed in
// (upper-cased), with the aerodrome's name, elevation and position below.
// An identifier the aerodrome database does not know is kept on its own; an
// emptied field removes the aerodrome.
class LocationEditor : public TimeLogFieldEditor {
public:
    static Ref<LocationEditor> tempController();
    LocationEditor();

    // The keys of the detail rows; a coordinate row's leading digit is its field number.
    static Ref<NSArray> detailsKeys();

    UITextField* locationField() const { return locationField_; }
    bool isArrival() const { return isArrival_; }
    void setIsArrival(bool arrival) { isArrival_ = arrival; }
    const Ref<NSDictionary>& attachedLocation() const { return attachedLocation_; }
    void setAttachedLocation(Ref<NSDictionary> location) { attachedLocation_ = std::move(location); }

    long numberOfSectionsInTableView(UITableView*) override { return 2; }
    long tableView_numberOfRowsInSection(UITableView* tableView, long section) override;
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    Ref<NSString> tableView_titleForHeaderInSection(UITableView* tableView, long section) override;
    void textFieldDidEndEditing(UITextField* textField) override;

protected:
    void loadValue() override;
    void storeValue() override;

private:
    // The typed identifier becomes the attached aerodrome.
    void takeTypedIdentifier();
    std::string detailText(long row) const;

    UITextField* const locationField_;
    bool isArrival_ = false;
    Ref<NSDictionary> attachedLocation_;
};
