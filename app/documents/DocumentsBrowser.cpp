#include "app/documents/DocumentsBrowser.h"

#include <filesystem>
#include <system_error>

#include "app/documents/DocumentBrowserFilesList.h"
#include "app/documents/PDFReaderViewController.h"
#include "app/documents/WebViewController.h"
#include "pelindor/aerodata/WaypointsLoader.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UITabBarItem.h"
#include "platform/ui/UITableViewCell.h"
#include "qlx/bridge/FoundationBridge.h"
#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/core/BaseStringFromText.h"
#include "qlx/localisation/BaseLocalizationManager.h"
#include "qlx/storage/StoragePaths.h"

namespace {

constexpr double kSearchBarHeight = 44;
constexpr long kMinimumSearchLength = 3;

DocumentsBrowser* sharedBrowser_ = nullptr;

Ref<NSString> localized(const std::string& key) { return localizedNSString(nsString(key).get()); }

// The string's text; empty for none.
std::string stringOf(const BaseString* value) { return value ? std::string(value->view()) : std::string(); }

std::string rowText(NSDictionary* row, const char* key)
{
    auto* value = row ? dynamic_cast<NSString*>(row->objectForKey(nsString(key).get()).get()) : nullptr;
    return value ? value->text() : std::string();
}

// The number of UTF-16 units of the text, as the search field counts.
long utf16Length(const std::string& text)
{
    long units = 0;
    for (unsigned char c : text) {
        if ((c & 0xc0) != 0x80)
            units += c >= 0xf0 ? 2 : 1;
    }
    return units;
}

}  // namespace

Ref<DocumentsBrowser> DocumentsBrowser::createBrowser(WaypointsLoader* loader)
{
    auto browser = makeRef<DocumentsBrowser>(loader);
    browser->setIdentifier("Document browser");
    browser->tabBarItem()->setImage(UIImage::imageNamed("file.png"));
    return browser;
}

DocumentsBrowser* DocumentsBrowser::sharedBrowser() { return sharedBrowser_; }

void DocumentsBrowser::setSharedBrowser(DocumentsBrowser* browser) { sharedBrowser_ = browser; }

std::string DocumentsBrowser::userDocumentPath() { return stringOf(PelindorDocuments::userDocumentsFolder()); }

std::string DocumentsBrowser::userApproachChartsPath() { return stringOf(PelindorDocuments::userApproachChartsFolder()); }

std::string DocumentsBrowser::aircraftPath() { return userDocumentPath() + "/Aircraft"; }

DocumentsBrowser::DocumentsBrowser(WaypointsLoader* loader)
{
    BaseAutoreleasePool pool;
    BaseString* database = StoragePaths::privatePath()->stringByAppendingPathComponent("files.db");
    std::error_code ignored;
    std::filesystem::create_directories(userApproachChartsPath(), ignored);
    std::filesystem::create_directories(aircraftPath(), ignored);
    docs_ = adoptRef(new PelindorDocuments(database, loader));
    docs_->registerDefaultFolders();
}

DocumentsBrowser::~DocumentsBrowser()
{
    if (refreshTimer_)
        refreshTimer_->invalidate();
    if (sharedBrowser_ == this)
        sharedBrowser_ = nullptr;
}

void DocumentsBrowser::setIdentifier(const std::string& identifier)
{
    identifier_ = identifier;
    setTitle(localized(identifier));
}

void DocumentsBrowser::loadView()
{
    auto root = makeRef<UIView>(CGRectMake(0, 0, 320, 416));
    root->setBackgroundColor(UIColor::whiteColor());
    const CGRect b = root->bounds();
    searchField_ = makeRef<UISearchBar>(CGRectMake(0, 0, b.size.width, kSearchBarHeight));
    searchField_->setDelegate(this);
    theTableView_ = makeRef<UITableView>(CGRectMake(0, kSearchBarHeight, b.size.width, b.size.height - kSearchBarHeight),
                                         UITableViewStylePlain);
    theTableView_->setDataSource(this);
    theTableView_->setDelegate(this);
    root->addSubview(searchField_);
    root->addSubview(theTableView_);

    // A dark band at the bottom with a spinner and its words.
    indexView_ = makeRef<UIView>(CGRectMake(0, b.size.height - 44, b.size.width, 44));
    indexView_->setBackgroundColor(UIColor::colorWithRed(0.1, 0.1, 0.1, 0.85));
    auto spinner = makeRef<UIActivityIndicatorView>(UIActivityIndicatorViewStyleWhite);
    spinner->setCenter(CGPointMake(22, 22));
    spinner->startAnimating();
    auto label = makeRef<UILabel>(CGRectMake(44, 0, b.size.width - 52, 44));
    label->setText(localized("kIndexingDocuments"));
    label->setTextColor(UIColor::whiteColor());
    label->setBackgroundColor(UIColor::clearColor());
    indexView_->addSubview(spinner);
    indexView_->addSubview(label);
    indexView_->setHidden(true);
    root->addSubview(indexView_);
    setView(root);
}

void DocumentsBrowser::viewDidLoad()
{
    if (UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad)
        setContentSizeForViewInPopover(CGSizeMake(320, 480));
    UIViewController::viewDidLoad();
}

void DocumentsBrowser::viewWillAppear(bool animated)
{
    if (UINavigationController* navigation = navigationController())
        navigation->navigationBar()->setTranslucent(false);
    UIViewController::viewWillAppear(animated);
}

void DocumentsBrowser::viewDidAppear(bool animated)
{
    refreshTimer_ = NSTimer::scheduledTimerWithTimeInterval(1.0, true, [this](NSTimer*) { refreshIfDirty(); });
    navigationItem()->setRightBarButtonItem(
        UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemRefresh, [this](UIBarButtonItem*) { refresh(); }));
    UIViewController::viewDidAppear(animated);
    reloadTable();
    searchField_->resignFirstResponder();
}

void DocumentsBrowser::viewWillDisappear(bool animated)
{
    searchField_->resignFirstResponder();
    UIViewController::viewWillDisappear(animated);
}

void DocumentsBrowser::viewDidDisappear(bool animated)
{
    if (refreshTimer_)
        refreshTimer_->invalidate();
    refreshTimer_.reset();
    UIViewController::viewDidDisappear(animated);
}

void DocumentsBrowser::reloadTable()
{
    if (!theTableView_)
        return;
    docs_->lock();
    // Cleared before the reload reads, so a change made meanwhile sets it again.
    docs_->clearChanged();
    theTableView_->reloadData();
    docs_->unlock();
}

void DocumentsBrowser::refreshIfDirty()
{
    if (docs_->hasChanged())
        reloadTable();
    if (indexView_)
        indexView_->setHidden(!docs_->isIndexing());
}

void DocumentsBrowser::refresh()
{
    if (docs_->isIndexing())
        return;
    Ref<UIAlertView> alert(new UIAlertView(localized("kReindexDocuments"), localized("kReindexDocQuery"), this,
                                           localized("cancel"), {localized("ok")}));
    alert->show();
}

void DocumentsBrowser::alertView_clickedButtonAtIndex(UIAlertView*, long buttonIndex)
{
    if (buttonIndex == 1) {
        BaseAutoreleasePool pool;
        (void)docs_->reset();
        docs_->registerDefaultFolders();
    }
    refreshCaches();
}

void DocumentsBrowser::refreshCaches()
{
    docs_->invalidateCaches();
    docs_->removeEmptyContainers();
    reloadTable();
}

void DocumentsBrowser::refreshDataSourceForPath(const std::string& folder)
{
    BaseAutoreleasePool pool;
    (void)docs_->refreshPath(baseString(folder));
}

void DocumentsBrowser::resetDatabase() { (void)docs_->reset(); }

void DocumentsBrowser::indexPath(const std::string& folder)
{
    std::lock_guard<std::mutex> serialised(indexLock_);
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return;
    const std::string plist = folder + "/index.plist";
    Ref<NSData> existing = NSData::dataWithContentsOfFile(plist, nullptr);
    Ref<NSObject> read = existing ? NSPropertyListSerialization::propertyListWithData(existing.get(), nullptr) : nullptr;
    if (!dynamic_cast<NSDictionary*>(read.get())) {
        BaseAutoreleasePool pool;
        auto* columns = new (0) BaseArray();
        for (const char* column : {"waypoint_id", "waypoint_name", "waypoint_country"})
            columns->addObject(baseString(column));
        const std::string name = std::filesystem::path(folder).filename().string();
        BaseDictionary* row =
            docs_->loader() ? docs_->loader()->findWaypointWithIdent(baseString(name), columns) : nullptr;
        if (!row)
            return;
        Ref<NSMutableDictionary> record = NSMutableDictionary::dictionaryWithCapacity(3);
        for (const char* column : {"waypoint_id", "waypoint_name", "waypoint_country"})
            record->setObject(nsString(stringOf(row->stringForCStringKey(column, baseString("")))), nsString(column));
        Ref<NSData> data = NSPropertyListSerialization::dataWithPropertyList(record.get(), nullptr);
        if (!data || !data->writeToFile(plist, 0644, nullptr))
            return;
    }
    reloadTable();
}

std::vector<std::string> DocumentsBrowser::sectionIndexTitlesForTableView(UITableView*)
{
    std::vector<std::string> titles;
    BaseAutoreleasePool pool;
    // The cached keys are replaced under the index's lock.
    std::lock_guard<PelindorDocuments> locked(*docs_);
    for (BaseArray::ConstIterator it(docs_->sectionsKeys()); it; it.next())
        titles.push_back(stringOf(static_cast<BaseString*>(it.object())));
    return titles;
}

long DocumentsBrowser::numberOfSectionsInTableView(UITableView*)
{
    BaseAutoreleasePool pool;
    return docs_->numberOfSections();
}

long DocumentsBrowser::tableView_numberOfRowsInSection(UITableView*, long section)
{
    BaseAutoreleasePool pool;
    return docs_->numberOfRowsInSection(static_cast<int>(section));
}

Ref<NSString> DocumentsBrowser::tableView_titleForHeaderInSection(UITableView*, long section)
{
    BaseAutoreleasePool pool;
    const std::string name = stringOf(docs_->sectionName(static_cast<int>(section)));
    // Letters stand as they are; the two named sections are translated.
    return utf16Length(name) > 1 ? localized(name) : nsString(name);
}

Ref<UITableViewCell> DocumentsBrowser::tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    BaseAutoreleasePool pool;
    BaseDictionary* container = docs_->containerAtIndex(static_cast<int>(indexPath->section()),
                                                        static_cast<int>(indexPath->row()));
    Ref<NSMutableDictionary> row = container ? nsDictionaryFromBaseDictionary(container) : nullptr;
    Ref<UITableViewCell> cell = tableView->dequeueReusableCellWithIdentifier("plainCell");
    if (!cell)
        cell = makeRef<UITableViewCell>(UITableViewCellStyleSubtitle, "plainCell");
    cell->textLabel()->setText(nsString(rowText(row.get(), "name")));
    cell->detailTextLabel()->setText(docs_->isSearching() ? nullptr : nsString(rowText(row.get(), "details")));
    cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
    return cell;
}

void DocumentsBrowser::colourRow(UITableViewCell* cell, long row)
{
    cell->setBackgroundColor(row % 2 == 1 ? UIColor::colorWithRed(0.8, 0.8, 1.0, 1.0) : UIColor::whiteColor());
}

void DocumentsBrowser::openDocument(UIViewController* presenter, const std::string& path,
                                    std::vector<std::string> siblings)
{
    if (PDFReaderViewController::canHandleFileAtPath(path))
        PDFReaderViewController::displayDocumentAtPath(presenter, path);
    else
        WebViewController::displayDocumentAtPath(presenter, path, std::move(siblings));
}

void DocumentsBrowser::tableView_willDisplayCell(UITableView*, UITableViewCell* cell, NSIndexPath* indexPath)
{
    colourRow(cell, indexPath->row());
}

void DocumentsBrowser::tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    BaseAutoreleasePool pool;
    const int section = static_cast<int>(indexPath->section());
    BaseDictionary* row = docs_->containerAtIndex(section, static_cast<int>(indexPath->row()));
    if (!row)
        return;
    if (docs_->isSearching()) {
        std::vector<std::string> paths;
        {
            // A search ending meanwhile replaces the results under the index's lock.
            std::lock_guard<PelindorDocuments> locked(*docs_);
            for (BaseArray::ConstIterator it(docs_->containersInSection(0)); it; it.next())
                paths.push_back(stringOf(static_cast<BaseDictionary*>(it.object())->stringForCStringKey("path", nullptr)));
        }
        openDocument(this, stringOf(row->stringForCStringKey("path", nullptr)), std::move(paths));
        tableView->deselectRowAtIndexPath(indexPath, true);
        return;
    }
    const std::string key = stringOf(row->stringForCStringKey("key", nullptr));
    Ref<DocumentBrowserFilesList> files = DocumentBrowserFilesList::createBrowser();
    if (section == 0) {
        files->setUserFolderPath(userDocumentPath() + "/" + key);
    } else {
        files->setFolderPath(stringOf(StoragePaths::visualApproachDocumentsPath()) + "/" + key);
        files->setIfrFolderPath(stringOf(StoragePaths::instrumentApproachDocumentsPath()) + "/" + key);
        files->setUserFolderPath(userApproachChartsPath() + "/" + key);
    }
    UINavigationController* navigation = navigationController();
    if (navigation && navigation->topViewController() == this) {
        navigation->pushViewController(files, true);
        tableView->deselectRowAtIndexPath(indexPath, true);
    }
}

void DocumentsBrowser::searchBar_textDidChange(UISearchBar*, NSString* typed)
{
    const std::string searched = typed ? typed->text() : std::string();
    if (utf16Length(searched) < kMinimumSearchLength) {
        docs_->cancelSearch();
        reloadTable();
        return;
    }
    BaseAutoreleasePool pool;
    docs_->startSearch(baseString(searched));
}

void DocumentsBrowser::searchBarCancelButtonClicked(UISearchBar* searchBar) { searchBar->resignFirstResponder(); }

void DocumentsBrowser::searchBarTextDidEndEditing(UISearchBar* searchBar) { searchBar->resignFirstResponder(); }
