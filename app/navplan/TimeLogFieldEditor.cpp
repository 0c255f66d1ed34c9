#include "app/navplan/TimeLogFieldEditor.h"

#include <cstdlib>

#include "platform/ui/UIDevice.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

constexpr double kMargin = 10;

}  // namespace

TimeLogFieldEditor::TimeLogFieldEditor(std::string headerKey, Ref<UIView> field, double fieldHeight)
    : headerKey_(std::move(headerKey)), fieldHeight_(fieldHeight), field_(std::move(field))
{
    setContentSizeForViewInPopover({320, 480});
}

Ref<NSString> TimeLogFieldEditor::localized(const char* key)
{
    return localizedNSString(NSString::stringWithUTF8String(key).get());
}

long TimeLogFieldEditor::integerValue(const NSString* text)
{
    return text ? std::strtol(text->UTF8String(), nullptr, 10) : 0;
}

void TimeLogFieldEditor::loadView()
{
    UIViewController::loadView();
    table_ = makeRef<UITableView>(view()->bounds(), UITableViewStyleGrouped);
    table_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    table_->setDataSource(this);
    table_->setDelegate(this);
    view()->addSubview(table_);

    fieldCell_ = makeRef<UITableViewCell>(UITableViewCellStyleDefault, "fieldCell");
    fieldCell_->setSelectionStyle(UITableViewCellSelectionStyleNone);
    const double width = table_->bounds().size.width - 4 * kMargin;
    fieldCell_->setFrame(CGRectMake(0, 0, width, fieldHeight_ + 2 * kMargin));
    field_->setFrame(CGRectMake(kMargin, kMargin, width - 2 * kMargin, fieldHeight_));
    field_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    fieldCell_->contentView()->addSubview(field_);
}

void TimeLogFieldEditor::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    view();  // the field exists from here on
    loadValue();
    table_->reloadData();
}

void TimeLogFieldEditor::viewDidAppear(bool animated)
{
    UIViewController::viewDidAppear(animated);
    field_->becomeFirstResponder();
}

void TimeLogFieldEditor::viewWillDisappear(bool animated)
{
    storeValue();
    UIViewController::viewWillDisappear(animated);
}

bool TimeLogFieldEditor::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const
{
    return allowsOrientation(orientation);
}

bool TimeLogFieldEditor::allowsOrientation(UIInterfaceOrientation orientation)
{
    return orientation == UIInterfaceOrientationPortrait ||
           UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad;
}

Ref<UITableViewCell> TimeLogFieldEditor::tableView_cellForRowAtIndexPath(UITableView*, NSIndexPath*)
{
    return fieldCell_;
}

Ref<NSString> TimeLogFieldEditor::tableView_titleForHeaderInSection(UITableView*, long section)
{
    return section == 0 ? localized(headerKey_.c_str()) : nullptr;
}

double TimeLogFieldEditor::tableView_heightForRowAtIndexPath(UITableView*, NSIndexPath* indexPath)
{
    return indexPath->section() == 0 ? fieldHeight_ + 2 * kMargin : -1;
}

void TimeLogFieldEditor::tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
}

bool TimeLogFieldEditor::textFieldShouldReturn(UITextField* textField)
{
    textField->resignFirstResponder();
    return true;
}
