#include "app/aerodata/FrequencyEditor.h"

#include "app/aerodata/WaypointRecord.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIDevice.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

std::string localized(const char* key) { return localizedNSString(nsString(key).get())->text(); }

bool isTablet() { return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad; }

// The record keys of the three rows, in order.
constexpr const char* kKeys[] = {"type", "description", "frequency_mhz"};

} // namespace

FrequencyEditor::FrequencyEditor() : UITableViewController(UITableViewStyleGrouped) {}

Ref<FrequencyEditor> FrequencyEditor::tempController()
{
    Ref<FrequencyEditor> editor = makeRef<FrequencyEditor>();
    editor->setTitle(nsString(localized("kFreqEditor")));
    return editor;
}

void FrequencyEditor::viewDidLoad()
{
    UITableViewController::viewDidLoad();
    freqIDCell_ = makeRef<TextFieldCell>(localized("kIdentifier"), this);
    freqNameCell_ = makeRef<TextFieldCell>(localized("kDescription"), this);
    freqValueCell_ = makeRef<TextFieldCell>(localized("kFrequency"), this);
    if (isTablet())
        setContentSizeForViewInPopover(CGSizeMake(320, 480));
}

void FrequencyEditor::viewDidAppear(bool animated)
{
    UITableViewController::viewDidAppear(animated);
    TextFieldCell* cells[] = {freqIDCell_.get(), freqNameCell_.get(), freqValueCell_.get()};
    for (std::size_t i = 0; i < 3; ++i)
        cells[i]->setText(WaypointRecord::text(frequency_.get(), kKeys[i]));
    tableView()->reloadData();
}

void FrequencyEditor::viewWillDisappear(bool animated)
{
    UITableViewController::viewWillDisappear(animated);
    if (!frequency_ || !freqIDCell_)
        return;
    TextFieldCell* cells[] = {freqIDCell_.get(), freqNameCell_.get(), freqValueCell_.get()};
    for (std::size_t i = 0; i < 3; ++i) {
        cells[i]->field()->resignFirstResponder();
        WaypointRecord::setText(frequency_.get(), kKeys[i], cells[i]->text());
    }
}

void FrequencyEditor::viewDidUnload()
{
    freqIDCell_ = nullptr;
    freqNameCell_ = nullptr;
    freqValueCell_ = nullptr;
    UITableViewController::viewDidUnload();
}

bool FrequencyEditor::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const
{
    return isTablet() || orientation == UIInterfaceOrientationPortrait;
}

Ref<UITableViewCell> FrequencyEditor::tableView_cellForRowAtIndexPath(UITableView*, NSIndexPath* indexPath)
{
    switch (indexPath->row()) {
    case 0:
        return freqIDCell_;
    case 1:
        return freqNameCell_;
    default:
        return freqValueCell_;
    }
}

Ref<NSString> FrequencyEditor::tableView_titleForHeaderInSection(UITableView*, long)
{
    return nsString(localized("kFreqInfo"));
}

void FrequencyEditor::tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
}

void FrequencyEditor::textFieldDidBeginEditing(UITextField* textField)
{
    NSLog("%s", textField->text() ? textField->text()->text().c_str() : "");
}

bool FrequencyEditor::textFieldShouldReturn(UITextField* textField)
{
    textField->resignFirstResponder();
    return true;
}
