#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <fstream>
#include <string>
#include <vector>

#include "app/documents/DistantFileViewer.h"
#include "app/documents/WebViewController.h"
#include "app/testing/ScreenHarness.h"
#include "kit/communication/CommunicationTestSupport.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/testing/TemporaryFolder.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "qlx/client/ClientTestSupport.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseRef.h"
#include "qlx/http/WebServer.h"
#include "qlx/testing/BaseStringText.h"

namespace {

void snapshot(UIView* view, const std::string& name) { SnapshotFolder::write(view, "documents-" + name + ".png", 2); }

void write(const std::string& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

// A screen on a phone's window inside a navigation controller with a black bar.
class ScreenTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        harness.leave();
        // Alerts left on screen would take the next test's answers.
        for (const Ref<UIAlertView>& alert : AlertPresenter::sharedPresenter()->shownAlerts())
            alert->tapButtonAtIndex(alert->cancelButtonIndex());
    }
    void show(Ref<UIViewController> screen)
    {
        navigation = harness.showInNavigation(std::move(screen));
        navigation->navigationBar()->setBarStyle(UIBarStyleBlack);
    }
    std::vector<std::string> alertTitles()
    {
        std::vector<std::string> titles;
        for (const Ref<UIAlertView>& alert : AlertPresenter::sharedPresenter()->shownAlerts())
            titles.push_back(alert->title()->text());
        return titles;
    }

    ScreenHarness harness;
    TemporaryFolder folder {"pelindor-viewers"};
    UINavigationController* navigation = nullptr;
};

using WebViewControllerTest = ScreenTest;

TEST_F(WebViewControllerTest, TheButtonsStepThroughTheSiblingsAndHideAtTheEnds)
{
    const std::vector<std::string> files {folder.file("first.html"), folder.file("second.html"), folder.file("third.html")};
    for (const std::string& file : files)
        write(file, "<html><body><h1>" + std::filesystem::path(file).stem().string() +
                        "</h1><p>Circuit height 1000 ft, right-hand circuit on runway 27.</p></body></html>");
    Ref<WebViewController> viewer = WebViewController::tempController();
    viewer->setAllFilesPath(files);
    const struct {
        std::string file;
        bool previous, next;
    } cases[] = {
        {files[0], false, true},
        {files[1], true, true},
        {files[2], true, false},
        {folder.file("elsewhere.html"), false, false},
    };
    for (const auto& c : cases) {
        viewer->setFileToViewPath(c.file);
        viewer->loadFile();
        EXPECT_EQ(!viewer->previousButton()->isHidden(), c.previous) << c.file;
        EXPECT_EQ(!viewer->nextButton()->isHidden(), c.next) << c.file;
        EXPECT_EQ(viewer->title()->text(), std::filesystem::path(c.file).filename().string());
    }
    Ref<WebViewController> single = WebViewController::tempController();
    single->setFileToViewPath(files[0]);
    single->setAllFilesPath({files[0]});
    single->loadFile();
    EXPECT_TRUE(single->previousButton()->isHidden() && single->nextButton()->isHidden());

    viewer->setFileToViewPath(files[0]);
    show(viewer);
    snapshot(navigation->view(), "viewer");
    viewer->next();
    EXPECT_EQ(viewer->fileToViewPath(), files[1]);
    EXPECT_EQ(viewer->webView()->pageURL(), "file://" + files[1]);
    EXPECT_EQ(viewer->loadingIndicator(), nullptr) << "a finished load takes the spinner away";
    snapshot(navigation->view(), "viewer_sibling");
    viewer->next();
    viewer->next();
    EXPECT_EQ(viewer->fileToViewPath(), files[2]) << "no step past the last";
    viewer->previous();
    EXPECT_EQ(viewer->fileToViewPath(), files[1]);
}

TEST_F(WebViewControllerTest, APropertyListShowsItsTextAndOnlyTheExactExtensionCounts)
{
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>waypoint_id</key>"
        "<string>LSGG</string><key>waypoint_name</key><string>Gen&#232;ve</string></dict></plist>\n";
    write(folder.file("index.plist"), xml);
    write(folder.file("UPPER.PLIST"), xml);
    Ref<WebViewController> viewer = WebViewController::tempController();
    viewer->setFileToViewPath(folder.file("index.plist"));
    show(viewer);
    const std::string text = viewer->webView()->pageText();
    EXPECT_NE(text.find("LSGG"), std::string::npos) << text;
    EXPECT_EQ(text.find("<key>"), std::string::npos) << "not the raw XML";
    EXPECT_EQ(viewer->webView()->pageURL(), UIWebView::blankURL);
    snapshot(navigation->view(), "viewer_plist");

    viewer->setFileToViewPath(folder.file("UPPER.PLIST"));
    viewer->loadFile();
    EXPECT_EQ(viewer->webView()->loadedURLs().back(), "file://" + folder.file("UPPER.PLIST"));

    EXPECT_TRUE(WebViewController::canHandleFileAtPath("/a/Chart.PDF"));
    EXPECT_FALSE(WebViewController::canHandleFileAtPath("/a/notes.txt"));
}

class DistantFileViewerTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        std::filesystem::create_directories(folder.file("site"));
        write(folder.file("site/approach.pdf"), "%PDF-1.4\n% Synthetic approach chart\n%%EOF\n");
        server->setRootPathAndPort(baseString(folder.file("site")), 0);
        ASSERT_TRUE(server->start());
        std::filesystem::create_directories(folder.file("store"));
    }
    void TearDown() override
    {
        server->stop();
        ScreenTest::TearDown();
    }
    std::string url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(server->port()) + path;
    }
    // Shows the viewer and runs the loop until its download ended.
    void open(const Ref<DistantFileViewer>& viewer)
    {
        show(viewer);
        ASSERT_TRUE(runLoopUntil([&] { return !viewer->currentDownload(); }));
    }

    BaseAutoreleasePool pool;
    BaseRef<WebServer> server = adoptRef(new WebServer());
};

TEST_F(DistantFileViewerTest, ADownloadedDocumentIsShownAndStoredOnceWithoutOverwriting)
{
    const std::string stored = folder.file("store/approach.pdf");
    Ref<DistantFileViewer> viewer =
        DistantFileViewer::tempViewerForFileAtURL(url("/approach.pdf"), stored, "../../approach.pdf");
    open(viewer);
    EXPECT_EQ(std::filesystem::path(viewer->temporaryFilePath()).filename(), "approach.pdf");
    EXPECT_EQ(std::filesystem::path(viewer->temporaryFilePath()).parent_path().filename(), "tmp")
        << "the title's folders are dropped: " << viewer->temporaryFilePath();
    EXPECT_EQ(viewer->webview()->pageURL(), "file://" + viewer->temporaryFilePath());
    EXPECT_TRUE(viewer->addButton()->isEnabled());
    EXPECT_EQ(viewer->loadingIndicator(), nullptr);
    EXPECT_TRUE(alertTitles().empty());

    viewer->download();
    viewer->download();
    EXPECT_EQ(alertTitles(), (std::vector<std::string> {"Document saved", "Error"}));
    EXPECT_EQ(AlertPresenter::sharedPresenter()->shownAlerts()[1]->message()->text(),
              "An error occured while trying to store this document on your device, please try again later.");
    EXPECT_EQ(TemporaryDevice::readFile(stored), "%PDF-1.4\n% Synthetic approach chart\n%%EOF\n");

    Ref<DistantFileViewer> viewOnly = DistantFileViewer::tempViewerForFileAtURL(url("/approach.pdf"), "", "approach.pdf");
    open(viewOnly);
    EXPECT_FALSE(viewOnly->addButton()->isEnabled()) << "no storage path: view only";
}

TEST_F(DistantFileViewerTest, AFailedDownloadSaysSoAndStopsTheSpinner)
{
    // Sends its head and 100 bytes of the 4000 it announces, then goes away.
    auto cutting = std::make_unique<ScriptedHttpServer>();
    cutting->setResource("/cut.pdf", std::string(4000, 'x'));
    cutting->holdBodiesAfter(100);
    const struct {
        const char* name;
        std::string url;
    } cases[] = {
        {"missing", url("/missing.pdf")},
        {"cut", cutting->url("/cut.pdf")},
    };
    for (const auto& c : cases) {
        AlertPresenter::sharedPresenter()->reset();
        Ref<DistantFileViewer> viewer = DistantFileViewer::tempViewerForFileAtURL(c.url, folder.file("store/x.pdf"), "x.pdf");
        show(viewer);
        EXPECT_NE(viewer->loadingIndicator(), nullptr) << c.name << ": the spinner turns while downloading";
        if (std::string(c.name) == "cut") {
            ASSERT_TRUE(runLoopUntil([&] { return cutting->requestCount() > 0; }));
            cutting.reset();
        }
        ASSERT_TRUE(runLoopUntil([&] { return !viewer->currentDownload(); })) << c.name;
        EXPECT_EQ(alertTitles(), (std::vector<std::string> {"Error"})) << c.name;
        EXPECT_EQ(AlertPresenter::sharedPresenter()->shownAlerts()[0]->message()->text(),
                  "An error occured while trying to access this document, please try again later.");
        EXPECT_EQ(viewer->loadingIndicator(), nullptr) << c.name << ": the spinner stops";
        EXPECT_FALSE(viewer->addButton()->isEnabled()) << c.name;
        if (std::string(c.name) == "missing")
            snapshot(navigation->view(), "viewer_failed_download");
    }
}

TEST(DistantFileViewer, TitlesBecomeSafeFileNames)
{
    const struct {
        const char* title;
        const char* name;
    } cases[] = {
        {"chart.pdf", "chart.pdf"}, {"../../etc/passwd", "passwd"}, {"/abs/x.pdf", "x.pdf"},
        {"a\\b.pdf", "b.pdf"},      {"..", "document"},             {"", "document"},
        {"dir/", "document"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DistantFileViewer::safeFileName(c.title), c.name) << c.title;
}

}  // namespace
