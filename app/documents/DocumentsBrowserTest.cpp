#include "app/documents/DocumentsBrowser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/documents/DocumentBrowserFilesList.h"
#include "app/documents/PDFReaderViewController.h"
#include "app/documents/PDFTestFile.h"
#include "platform/testing/ShellCommand.h"
#include "platform/ui/UIBarButtonItem.h"
#include "app/testing/ScreenHarness.h"
#include "pelindor/navdocs/DocumentsIndexTestSupport.h"
#include "platform/foundation/ManualClock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/PlatformClock.h"
#include "platform/testing/BuildFolders.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UITableViewCell.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseDictionary.h"
#include "qlx/core/BaseString.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

using docstest::touch;

std::vector<std::string> headers(UITableView* table)
{
    std::vector<std::string> list;
    for (long s = 0; s < table->numberOfSections(); ++s)
        list.push_back(table->headerTitleForSection(s));
    return list;
}

std::string cellText(UITableView* table, long section, long row, bool detail = false)
{
    Ref<NSIndexPath> path = NSIndexPath::indexPathForRow(row, section);
    table->scrollToRowAtIndexPath(path.get());
    UITableViewCell* cell = table->cellForRowAtIndexPath(path.get());
    if (!cell)
        return "<no cell>";
    UILabel* label = detail ? cell->detailTextLabel() : cell->textLabel();
    return label && label->text() ? label->text()->text() : std::string();
}

void snapshot(UIView* view, const std::string& name) { SnapshotFolder::write(view, "documents-" + name + ".png", 2); }

class DocumentsBrowserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlatformClock::setCurrent(&clock);
        touch(home.userDocuments() + "/Manuals/checklist.pdf");
        touch(home.userDocuments() + "/Manuals/POH.PDF");
        touch(home.userDocuments() + "/Weight and balance/sheet 2.pdf");
        touch(home.userDocuments() + "/Weight and balance/sheet 10.pdf");
        touch(home.visualCharts() + "/LFPG/VAC 2.pdf");
        touch(home.visualCharts() + "/LFPG/VAC 10.pdf");
        touch(home.visualCharts() + "/LFPG/NOTES.PDF");
        touch(home.visualCharts() + "/LFPG#2/VAC.pdf");
        touch(home.visualCharts() + "/LSGG/Geneva VAC.pdf");
        touch(home.visualCharts() + "/EPGD/Gdansk.pdf");
        touch(home.visualCharts() + "/NOPDF/readme.txt");
        touch(home.instrumentCharts() + "/LFPG/ILS 27L.pdf");
        touch(home.userCharts() + "/LFPG/my notes.pdf");
        std::filesystem::create_directories(home.home.file("Private"));

        browser = DocumentsBrowser::createBrowser(home.loader.get());
        ASSERT_TRUE(docstest::eventually([&] { return !browser->documentsDatasource()->isIndexing(); }));
        navigation = harness.showInNavigation(browser);
        navigation->navigationBar()->setBarStyle(UIBarStyleBlack);
        table = browser->theTableView();
        ASSERT_NE(table, nullptr);
    }
    void TearDown() override
    {
        harness.leave();
        browser.reset();
        PlatformClock::setCurrent(nullptr);
    }

    // One tick of the screen's timer.
    void tick()
    {
        clock.advance(1.0);
        NSRunLoop::mainRunLoop()->runOnce();
    }

    // Types into the search field and waits for the search to end.
    void search(const std::string& text)
    {
        browser->searchField()->setText(NSString::stringWithUTF8String(text.c_str()));
        browser->documentsDatasource()->clearChanged();
        browser->searchBar_textDidChange(browser->searchField(), browser->searchField()->text());
        if (text.size() >= 3) {
            EXPECT_TRUE(docstest::eventually([&] { return browser->documentsDatasource()->hasChanged(); }));
        }
        tick();
    }

    ManualClock clock;
    ScreenHarness harness;
    docstest::DocumentsHome home;
    Ref<DocumentsBrowser> browser;
    UINavigationController* navigation = nullptr;
    UITableView* table = nullptr;
};

// The texts the documents screens and the mail backup look up read in
// English, not as their keys.
TEST(DocumentsTextsTest, EveryTextLookedUpHasAnEnglishEntry)
{
    BaseAutoreleasePool pool;
    BaseDictionary* file =
        BaseLocalizationManager::loadDictionaryFile(BaseString::stringWithCString((BuildFolders::resources() + "/diclangen.json").c_str()));
    ASSERT_NE(file, nullptr);
    auto* english = dynamic_cast<BaseDictionary*>(file->objectForKey(BaseString::constantString("en")));
    ASSERT_NE(english, nullptr);
    for (const char* key : {"Document browser", "kReindexDocuments", "kReindexDocQuery", "cancel", "ok",
                            "User documents", "Search results", "kIndexingDocuments", "Error file too big",
                            "This file is too big to be transmitter to another Kovrast by email", "Cancel"}) {
        auto* text = dynamic_cast<BaseString*>(english->objectForKey(BaseString::stringWithCString(key)));
        ASSERT_NE(text, nullptr) << "no English text for \"" << key << "\"";
        EXPECT_FALSE(text->view().empty()) << key;
    }
}

TEST_F(DocumentsBrowserTest, ListsUserFoldersFirstThenAerodromesByLetterAndReloadsOnlyAfterAChange)
{
    tick();
    EXPECT_FALSE(browser->documentsDatasource()->hasChanged()) << "a reload clears the changed flag";
    EXPECT_TRUE(browser->indexView()->isHidden());
    EXPECT_EQ(browser->title()->text(), "Documents");
    snapshot(navigation->view(), "browser");
    EXPECT_EQ(headers(table), (std::vector<std::string> {"User documents", "G", "N", "P", "Ł"}));
    EXPECT_EQ(table->sectionIndexTitles(), (std::vector<std::string> {"*", "G", "N", "P", "Ł"}));
    EXPECT_EQ(cellText(table, 0, 0), "Aircraft");
    EXPECT_EQ(cellText(table, 0, 1), "Manuals");
    EXPECT_EQ(cellText(table, 3, 0), "LFPG#2, Paris Charles de Gaulle");
    EXPECT_EQ(cellText(table, 3, 1, true), "France");

    // The cancelled rebuild still drops the chart folder without PDF.
    browser->refresh();
    std::vector<Ref<UIAlertView>> alerts = AlertPresenter::sharedPresenter()->shownAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]->title()->text(), "Rebuild the index");
    alerts[0]->tapButtonAtIndex(0);
    EXPECT_EQ(headers(table), (std::vector<std::string> {"User documents", "G", "P", "Ł"}));
}

TEST_F(DocumentsBrowserTest, TheThirdCharacterSearchesAndFewerShowTheSectionsAgain)
{
    search("VA");
    EXPECT_EQ(headers(table).front(), "User documents");
    search("VAC");
    EXPECT_EQ(headers(table), (std::vector<std::string> {"Search results"}));
    EXPECT_TRUE(table->sectionIndexTitles().empty());
    ASSERT_EQ(table->numberOfRowsInSection(0), 4);
    snapshot(navigation->view(), "search");
    EXPECT_EQ(cellText(table, 0, 0, true), "") << "results have no subtitle";

    // Selecting a result, a PDF, shows it in the PDF reader.
    table->userSelectRow(NSIndexPath::indexPathForRow(1, 0).get());
    auto* shown = dynamic_cast<UINavigationController*>(browser->presentedViewController());
    ASSERT_NE(shown, nullptr);
    auto* reader = dynamic_cast<PDFReaderViewController*>(shown->topViewController());
    ASSERT_NE(reader, nullptr);
    EXPECT_TRUE(PDFReaderViewController::canHandleFileAtPath(reader->pdfPath())) << reader->pdfPath();
    EXPECT_EQ(navigation->topViewController(), browser.get()) << "nothing pushed";
    browser->dismissViewControllerAnimated(false);

    search("VA");
    EXPECT_EQ(headers(table).front(), "User documents");
}

TEST_F(DocumentsBrowserTest, AnAerodromeListsThePDFsOfItsThreeFoldersInOneSortedList)
{
    tick();
    table->userSelectRow(NSIndexPath::indexPathForRow(1, 3).get());
    auto* files = dynamic_cast<DocumentBrowserFilesList*>(navigation->topViewController());
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->title()->text(), "LFPG");
    std::vector<std::string> names;
    for (const std::string& path : files->folderContent())
        names.push_back(std::filesystem::path(path).filename().string());
    EXPECT_EQ(names, (std::vector<std::string> {"my notes.pdf", "VAC 2.pdf", "VAC 10.pdf", "ILS 27L.pdf"}))
        << "by full path: the user's folder, the visual charts, then the instrument charts";
    snapshot(navigation->view(), "file_list");

    navigation->popViewControllerAnimated(false);
    table->userSelectRow(NSIndexPath::indexPathForRow(1, 0).get());
    auto* user = dynamic_cast<DocumentBrowserFilesList*>(navigation->topViewController());
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->title(), nullptr) << "a user folder's list has no title";
    ASSERT_EQ(user->folderContent().size(), 1u);
    EXPECT_EQ(std::filesystem::path(user->folderContent()[0]).filename(), "checklist.pdf");
}

TEST_F(DocumentsBrowserTest, AChartChosenFromAnAerodromeOpensInThePDFReaderToBePagedZoomedAndPanned)
{
    writeTestPDF(home.visualCharts() + "/LFPG/VAC 2.pdf",
                 {{"0 0 595 842", "", "0 0.4 0 rg 0 421 298 421 re f"}, {"0 0 842 595", "", "0 0 0.6 rg 0 0 421 298 re f"}});
    tick();
    table->userSelectRow(NSIndexPath::indexPathForRow(1, 3).get());
    auto* files = dynamic_cast<DocumentBrowserFilesList*>(navigation->topViewController());
    ASSERT_NE(files, nullptr);
    ASSERT_EQ(std::filesystem::path(files->folderContent().at(1)).filename(), "VAC 2.pdf");
    files->tableView()->userSelectRow(NSIndexPath::indexPathForRow(1, 0).get());
    auto* shown = dynamic_cast<UINavigationController*>(files->presentedViewController());
    ASSERT_NE(shown, nullptr);
    auto* reader = dynamic_cast<PDFReaderViewController*>(shown->topViewController());
    ASSERT_NE(reader, nullptr);
    PDFView* view = reader->pdfView();
    ASSERT_EQ(view->pagesCount(), 2);
    EXPECT_EQ(view->titleLayer()->string(), "1/2");
    snapshot(shown->view(), "pdf_chart");

    const double w = view->bounds().size.width, h = view->bounds().size.height;
    UIDriver::touchUp(UIDriver::touchDown(view, {{w - 20, 20}}));  // the title bar's right end
    EXPECT_EQ(view->pageNumber(), 2);
    EXPECT_EQ(view->titleLayer()->string(), "2/2");
    UITouchSet fingers = UIDriver::touchDown(view, {{w / 2 - 50, h / 2}, {w / 2 + 50, h / 2}});
    UIDriver::touchMove(fingers, view, {{w / 2 - 150, h / 2}, {w / 2 + 150, h / 2}});
    UIDriver::touchUp(fingers);
    EXPECT_DOUBLE_EQ(view->zoomFactor(), 3.0);
    const CGPoint before = view->pdfLayer()->position();
    UITouchSet finger = UIDriver::touchDown(view, {{w / 2, h / 2}});
    UIDriver::touchMove(finger, view, {{w / 2 + 100, h / 2 + 40}});
    UIDriver::touchUp(finger);
    EXPECT_EQ(view->pdfLayer()->position(), CGPointMake(before.x + 100, before.y + 40));
    snapshot(shown->view(), "pdf_chart_zoomed");
    reader->navigationItem()->rightBarButtonItem()->tap();
    EXPECT_EQ(files->presentedViewController(), nullptr);
}

TEST_F(DocumentsBrowserTest, AStoredFolderRecordsItsAerodromeInAnIndexPropertyList)
{
    if (std::system("python3 -c 'import plistlib' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not installed";
    const std::string folder = browser->userDocumentPath() + "/LSGG";
    std::filesystem::create_directories(folder);
    browser->indexPath(folder);
    browser->indexPath(home.home.file("missing"));
    const std::string script = home.home.file("read.py");
    std::ofstream(script) << "import plistlib, sys\nd = plistlib.load(open(sys.argv[1], 'rb'))\n"
                             "print(d['waypoint_id'], d['waypoint_name'], d['waypoint_country'], sep='|')\n";
    EXPECT_EQ(ShellCommand::outputOf("python3 '" + script + "' '" + folder + "/index.plist' 2>&1"), "LSGG|Genève|Switzerland\n");

    const std::string unknown = browser->userDocumentPath() + "/XXXX";
    std::filesystem::create_directories(unknown);
    browser->indexPath(unknown);
    EXPECT_FALSE(std::filesystem::exists(unknown + "/index.plist")) << "no aerodrome, no record";
}

}  // namespace
