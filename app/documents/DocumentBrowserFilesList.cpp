#include "app/documents/DocumentBrowserFilesList.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "app/documents/DocumentsBrowser.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"

Ref<DocumentBrowserFilesList> DocumentBrowserFilesList::createBrowser()
{
    return makeRef<DocumentBrowserFilesList>();
}

bool DocumentBrowserFilesList::comesBefore(const std::string& a, const std::string& b)
{
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const unsigned char x = a[i], y = b[j];
        if (std::isdigit(x) && std::isdigit(y)) {
            std::size_t ei = i, ej = j;
            while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei])))
                ++ei;
            while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej])))
                ++ej;
            std::string da = a.substr(i, ei - i), db = b.substr(j, ej - j);
            da.erase(0, std::min(da.find_first_not_of('0'), da.size()));
            db.erase(0, std::min(db.find_first_not_of('0'), db.size()));
            if (da.size() != db.size())
                return da.size() < db.size();
            if (da != db)
                return da < db;
            i = ei;
            j = ej;
            continue;
        }
        const int lx = std::tolower(x), ly = std::tolower(y);
        if (lx != ly)
            return lx < ly;
        ++i;
        ++j;
    }
    if ((a.size() - i) != (b.size() - j))
        return a.size() - i < b.size() - j;
    return a < b;
}

void DocumentBrowserFilesList::addEntries(const std::string& folder)
{
    std::error_code error;
    if (folder.empty() || !std::filesystem::is_directory(folder, error))
        return;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        const std::string path = entry.path().string();
        // The suffix test is exact: "PDF" in capitals is not listed.
        if (!name.starts_with('.') && path.ends_with("pdf"))
            folderContent_.push_back(path);
    }
}

void DocumentBrowserFilesList::viewDidLoad()
{
    if (UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad)
        setContentSizeForViewInPopover(CGSizeMake(320, 480));
    if (!folderPath_.empty())
        setTitle(NSString::stringWithUTF8String(std::filesystem::path(folderPath_).filename().string().c_str()));
    folderContent_.clear();
    addEntries(folderPath_);
    addEntries(ifrFolderPath_);
    addEntries(userFolderPath_);
    std::sort(folderContent_.begin(), folderContent_.end(), comesBefore);
    UITableViewController::viewDidLoad();
}

void DocumentBrowserFilesList::viewDidUnload() { folderContent_.clear(); }

long DocumentBrowserFilesList::tableView_numberOfRowsInSection(UITableView*, long)
{
    return static_cast<long>(folderContent_.size());
}

Ref<UITableViewCell> DocumentBrowserFilesList::tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                               NSIndexPath* indexPath)
{
    Ref<UITableViewCell> cell = tableView->dequeueReusableCellWithIdentifier("Cell");
    if (!cell)
        cell = makeRef<UITableViewCell>(UITableViewCellStyleDefault, "Cell");
    cell->imageView()->setImage(UIImage::imageNamed("pdf.png"));
    const std::string& path = folderContent_.at(static_cast<std::size_t>(indexPath->row()));
    cell->textLabel()->setText(NSString::stringWithUTF8String(std::filesystem::path(path).filename().string().c_str()));
    return cell;
}

void DocumentBrowserFilesList::tableView_willDisplayCell(UITableView*, UITableViewCell* cell, NSIndexPath* indexPath)
{
    DocumentsBrowser::colourRow(cell, indexPath->row());
}

void DocumentBrowserFilesList::tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    const std::string path = folderContent_.at(static_cast<std::size_t>(indexPath->row()));
    DocumentsBrowser::openDocument(this, path, folderContent_);
    tableView->deselectRowAtIndexPath(indexPath, true);
}
