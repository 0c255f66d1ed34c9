#include "platform/ui/UITableViewController.h"

#include <gtest/gtest.h>

namespace {

class Numbers : public UITableViewController {
public:
    Numbers() : UITableViewController(UITableViewStyleGrouped) {}
    long tableView_numberOfRowsInSection(UITableView*, long) override { return rows; }
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView*, NSIndexPath*) override
    {
        return makeRef<UITableViewCell>(UITableViewCellStyleDefault, "Row");
    }
    void tableView_commitEditingStyle(UITableView*, UITableViewCellEditingStyle, NSIndexPath*) override { --rows; }
    long rows = 3;
};

TEST(UITableViewControllerTest, FeedsItsTableAndItsEditButtonTogglesEditing)
{
    auto screen = makeRef<Numbers>();
    UITableView* table = screen->tableView();
    EXPECT_EQ(table->style(), UITableViewStyleGrouped);
    EXPECT_EQ(table->dataSource(), screen.get());
    EXPECT_EQ(table->delegate(), screen.get());
    screen->viewWillAppear(false);
    EXPECT_EQ(table->numberOfRowsInSection(0), 3);

    UIBarButtonItem* edit = screen->editButtonItem();
    EXPECT_EQ(screen->editButtonItem(), edit);
    EXPECT_EQ(edit->displayText(), "Edit");
    edit->tap();
    EXPECT_TRUE(screen->isEditing());
    EXPECT_TRUE(table->isEditing());
    EXPECT_EQ(edit->displayText(), "Done");
    EXPECT_TRUE(table->userDeleteRow(NSIndexPath::indexPathForRow(1, 0).get()));
    EXPECT_EQ(table->numberOfRowsInSection(0), 2);
    edit->tap();
    EXPECT_FALSE(table->isEditing());
}

} // namespace
