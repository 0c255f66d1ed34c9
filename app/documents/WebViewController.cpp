#include "app/documents/WebViewController.h"

#include <filesystem>

#include "app/documents/LoadingIndicator.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"

namespace {

std::string escapedHTML(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

}  // namespace

Ref<WebViewController> WebViewController::tempController() { return makeRef<WebViewController>(); }

const std::set<std::string>* WebViewController::supportedSet()
{
    static const std::set<std::string> extensions {"html", "htm", "pdf", "xls", "doc", "ppt", "pps"};
    return &extensions;
}

bool WebViewController::canHandleFileAtPath(const std::string& path)
{
    return AbstractFileViewer::canHandleFileAtPath(supportedSet(), path);
}

void WebViewController::displayDocumentAtPath(UIViewController* presenter, const std::string& path,
                                              std::vector<std::string> otherDocumentsPaths)
{
    Ref<WebViewController> viewer = tempController();
    viewer->setFileToViewPath(path);
    viewer->setAllFilesPath(std::move(otherDocumentsPaths));
    auto navigation = makeRef<UINavigationController>(viewer);
    navigation->navigationBar()->setBarStyle(UIBarStyleBlack);
    UINavigationController* shown = navigation.get();
    viewer->navigationItem()->setRightBarButtonItem(UIBarButtonItem::itemWithSystemItem(
        UIBarButtonSystemItemDone, [shown](UIBarButtonItem*) { shown->dismissViewControllerAnimated(true); }));
    presenter->presentViewController(navigation, true);
}

void WebViewController::loadView()
{
    auto root = makeRef<UIView>(CGRectMake(0, 0, 320, 416));
    root->setBackgroundColor(UIColor::blackColor());
    const CGRect b = root->bounds();
    webView_ = makeRef<UIWebView>(CGRectMake(0, 0, b.size.width, b.size.height - kButtonBarHeight));
    webView_->setDelegate(this);
    root->addSubview(webView_);
    addSteppingButtons(root.get());
    setView(root);
}

void WebViewController::viewDidLoad()
{
    AbstractFileViewer::viewDidLoad();
    if (isModal_) {
        navigationItem()->setLeftBarButtonItem(UIBarButtonItem::itemWithTitle(
            NSString::stringWithUTF8String("Close"), UIBarButtonItemStyleBordered, [this](UIBarButtonItem*) { close(); }));
    }
    webView_->setScalesPageToFit(true);
}

void WebViewController::loadFile()
{
    view();
    if (!fileToViewPath().empty()) {
        AbstractFileViewer::loadFile();
        const std::string& path = fileToViewPath();
        if (std::filesystem::path(path).extension() != ".plist") {
            Ref<NSURLRequest> request = NSURLRequest::requestWithURL("file://" + path, NSURLRequestUseProtocolCachePolicy, 60);
            webView_->loadRequest(request.get());
            return;
        }
        Ref<NSData> data = NSData::dataWithContentsOfFile(path, nullptr);
        Ref<NSObject> list = data ? NSPropertyListSerialization::propertyListWithData(data.get(), nullptr) : nullptr;
        const std::string text = list ? list->description() : std::string();
        webView_->loadHTMLString(NSString::stringWithUTF8String(("<pre>" + escapedHTML(text) + "</pre>").c_str()).get(),
                                 nullptr);
        return;
    }
    if (!htmlString_.empty()) {
        previousButton()->setHidden(true);
        nextButton()->setHidden(true);
        webView_->loadHTMLString(NSString::stringWithUTF8String(htmlString_.c_str()).get(), nullptr);
    }
}

void WebViewController::close()
{
    if (UIViewController* parent = parentViewController() ? parentViewController() : this)
        parent->dismissViewControllerAnimated(true);
}

bool WebViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const
{
    return orientation == UIInterfaceOrientationPortrait ||
           UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad;
}

void WebViewController::webViewDidStartLoad(UIWebView*) { LoadingIndicator::show(loadingIndicator_, view()); }

void WebViewController::webViewDidFinishLoad(UIWebView*) { LoadingIndicator::hide(loadingIndicator_); }

void WebViewController::webView_didFailLoadWithError(UIWebView*, NSError*) { LoadingIndicator::hide(loadingIndicator_); }
