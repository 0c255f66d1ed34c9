// DocumentsBrowser: the screen from which the pilot opens the documents on
// the device: a table over the documents index, the user's folders first and
// then a section per letter of the aerodrome names, a search field over the
// file names, a refresh button that rebuilds the index, and a view shown
// while the index is being built. Background results reach the table only
// through a one-second timer; each reload clears the index's changed flag,
// so an idle screen does not reload.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "pelindor/navdocs/PelindorDocuments.h"
#include "platform/foundation/NSTimer.h"
#include "platform/ui/UIAlertViewDelegate.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UISearchBarDelegate.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewDataSource.h"
#include "platform/ui/UITableViewDelegate.h"
#include "platform/ui/UIViewController.h"
#include "qlx/core/BaseRef.h"

class WaypointsLoader;

class DocumentsBrowser : public UIViewController,
                         public UITableViewDataSource,
                         public UITableViewDelegate,
                         public UISearchBarDelegate,
                         public UIAlertViewDelegate {
public:
    // A new browser with the identifier "Document browser" and the tab
    // image "file.png". The loader is borrowed (null: the shared cache's).
    static Ref<DocumentsBrowser> createBrowser(WaypointsLoader* loader = nullptr);
    // The browser the shell keeps for the run (set by it), or none.
    static DocumentsBrowser* sharedBrowser();
    static void setSharedBrowser(DocumentsBrowser* browser);

    static std::string userDocumentPath();
    static std::string userApproachChartsPath();
    static std::string aircraftPath();

    // Opens the index in the private folder's "files.db", registers the user
    // folders and queues the chart folders.
    explicit DocumentsBrowser(WaypointsLoader* loader = nullptr);
    ~DocumentsBrowser() override;

    PelindorDocuments* documentsDatasource() const { return docs_.get(); }
    const std::string& identifier() const noexcept { return identifier_; }
    void setIdentifier(const std::string& identifier);
    UITableView* theTableView() const noexcept { return theTableView_.get(); }
    UISearchBar* searchField() const noexcept { return searchField_.get(); }
    UIView* indexView() const noexcept { return indexView_.get(); }
    NSTimer* refreshTimer() const noexcept { return refreshTimer_.get(); }

    // Re-indexes one folder at once on the caller's thread.
    void refreshDataSourceForPath(const std::string& folder);
    void resetDatabase();
    // Records the folder's aerodrome in its "index.plist" (when it has none
    // and the aerodrome is known), then reloads the table.
    void indexPath(const std::string& folder);
    // The refresh button: offers to rebuild the index (not while indexing).
    void refresh();
    // The timer's tick.
    void refreshIfDirty();

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    long numberOfSectionsInTableView(UITableView*) override;
    long tableView_numberOfRowsInSection(UITableView*, long section) override;
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    Ref<NSString> tableView_titleForHeaderInSection(UITableView*, long section) override;
    // The letters of the section index (none while searching).
    std::vector<std::string> sectionIndexTitlesForTableView(UITableView*) override;
    void tableView_willDisplayCell(UITableView*, UITableViewCell* cell, NSIndexPath* indexPath) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    void searchBar_textDidChange(UISearchBar*, NSString* text) override;
    void searchBarCancelButtonClicked(UISearchBar* searchBar) override;
    void searchBarTextDidEndEditing(UISearchBar* searchBar) override;
    void alertView_clickedButtonAtIndex(UIAlertView* alertView, long buttonIndex) override;

    // The row colours of both document lists: odd rows pale blue.
    static void colourRow(UITableViewCell* cell, long row);
    // Shows a chosen document: a PDF in the PDF reader, anything else in the
    // web viewer with its siblings to step through.
    static void openDocument(UIViewController* presenter, const std::string& path, std::vector<std::string> siblings);

private:
    void reloadTable();
    void refreshCaches();

    BaseRef<PelindorDocuments> docs_;
    std::mutex indexLock_;
    std::string identifier_;
    Ref<UITableView> theTableView_;
    Ref<UISearchBar> searchField_;
    Ref<UIView> indexView_;
    Ref<NSTimer> refreshTimer_;
};
