// DocumentBrowserFilesList: the PDF files of one document folder: for an
// aerodrome the same-named folders of the visual and instrument chart
// packages and of the user's "Airport charts", joined in one sorted list;
// for a user folder that folder alone. Selecting a file shows it with the
// others to step through.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/UITableViewController.h"

class DocumentBrowserFilesList : public UITableViewController {
public:
    static Ref<DocumentBrowserFilesList> createBrowser();

    void setFolderPath(std::string path) { folderPath_ = std::move(path); }
    void setIfrFolderPath(std::string path) { ifrFolderPath_ = std::move(path); }
    void setUserFolderPath(std::string path) { userFolderPath_ = std::move(path); }
    const std::string& folderPath() const noexcept { return folderPath_; }
    const std::string& ifrFolderPath() const noexcept { return ifrFolderPath_; }
    const std::string& userFolderPath() const noexcept { return userFolderPath_; }
    const std::vector<std::string>& folderContent() const noexcept { return folderContent_; }

    void viewDidLoad() override;
    void viewDidUnload() override;
    long tableView_numberOfRowsInSection(UITableView*, long section) override;
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    void tableView_willDisplayCell(UITableView*, UITableViewCell* cell, NSIndexPath* indexPath) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;

    // Names compared as a person reads them: digit runs by value, then the
    // rest without regard to case.
    static bool comesBefore(const std::string& a, const std::string& b);

private:
    void addEntries(const std::string& folder);

    std::string folderPath_;
    std::string ifrFolderPath_;
    std::string userFolderPath_;
    std::vector<std::string> folderContent_;
};
