#include "platform/ui/UITableViewController.h"

UITableViewController::UITableViewController(UITableViewStyle style) : style_(style) {}

UITableView* UITableViewController::tableView() { return static_cast<UITableView*>(view()); }

void UITableViewController::loadView()
{
    auto table = makeRef<UITableView>(defaultViewFrame(), style_);
    table->setDataSource(this);
    table->setDelegate(this);
    setView(table);
}

void UITableViewController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    if (!filled_) {
        filled_ = true;
        tableView()->reloadData();
    }
}

void UITableViewController::setEditing(bool editing, bool animated)
{
    editing_ = editing;
    tableView()->setEditing(editing, animated);
    if (editButton_)
        editButton_->setTitle(NSString::stringWithUTF8String(editing ? "Done" : "Edit"));
}

UIBarButtonItem* UITableViewController::editButtonItem()
{
    if (!editButton_) {
        editButton_ = UIBarButtonItem::itemWithTitle(NSString::stringWithUTF8String("Edit"), UIBarButtonItemStyleBordered,
                                                     [this](UIBarButtonItem*) { setEditing(!editing_, true); });
    }
    return editButton_.get();
}
