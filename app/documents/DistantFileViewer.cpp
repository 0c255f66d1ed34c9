#include "app/documents/DistantFileViewer.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/documents/DocumentsBrowser.h"
#include "app/documents/LoadingIndicator.h"
#include "platform/foundation/NSPathUtilities.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UINavigationItem.h"

Ref<DistantFileViewer> DistantFileViewer::tempViewerForFileAtURL(const std::string& url, const std::string& localStorage,
                                                                 const std::string& title)
{
    auto viewer = makeRef<DistantFileViewer>();
    viewer->setTitle(NSString::stringWithUTF8String(title.c_str()));
    viewer->distantURL_ = url;
    viewer->localStoragePath_ = localStorage;
    return viewer;
}

std::string DistantFileViewer::safeFileName(const std::string& title)
{
    std::string name = title.substr(title.find_last_of("/\\") == std::string::npos ? 0 : title.find_last_of("/\\") + 1);
    name.erase(std::remove(name.begin(), name.end(), '\0'), name.end());
    return name.empty() || name == "." || name == ".." ? std::string("document") : name;
}

DistantFileViewer::~DistantFileViewer()
{
    LoadingIndicator::hide(loadingIndicator_);
    if (currentDownload_)
        currentDownload_->cancel();
    currentDownload_.reset();
    if (webview_)
        webview_->setDelegate(nullptr);
    webview_.reset();
    if (!temporaryFilePath_.empty()) {
        std::error_code ignored;
        std::filesystem::remove(temporaryFilePath_, ignored);
    }
}

UIBarButtonItem* DistantFileViewer::addButton() { return navigationItem()->rightBarButtonItem(); }

void DistantFileViewer::loadView()
{
    auto root = makeRef<UIView>(CGRectMake(0, 0, 320, 416));
    root->setBackgroundColor(UIColor::colorWithRed(0.3, 0.3, 0.3, 1));
    webview_ = makeRef<UIWebView>(root->bounds());
    webview_->setDelegate(this);
    root->addSubview(webview_);
    setView(root);
}

void DistantFileViewer::viewDidLoad()
{
    Ref<UIBarButtonItem> add =
        UIBarButtonItem::itemWithSystemItem(UIBarButtonSystemItemAdd, [this](UIBarButtonItem*) { download(); });
    add->setEnabled(false);
    navigationItem()->setRightBarButtonItem(add);
    UIViewController::viewDidLoad();
}

void DistantFileViewer::viewDidAppear(bool animated)
{
    if (!currentDownload_) {
        Ref<NSString> folder = NSTemporaryDirectory();
        temporaryFilePath_ =
            (std::filesystem::path(folder->text()) / safeFileName(title() ? title()->text() : std::string())).string();
        currentDownload_ = AsynchronousRemoteDataObject::remoteDataObjectFromURLAsync(
            distantURL_, Ref<NSObject>(this), &DistantFileViewer::downloadComplete, nullptr);
        currentDownload_->downloadToFileNoQueue(temporaryFilePath_);
        addButton()->setEnabled(false);
        LoadingIndicator::show(loadingIndicator_, view());
    }
    UIViewController::viewDidAppear(animated);
}

void DistantFileViewer::downloadComplete(NSObject* target, AsynchronousRemoteDataObject* request)
{
    auto* self = static_cast<DistantFileViewer*>(target);
    Ref<DistantFileViewer> keep(self);
    if (request->valid() && request->localFile()) {
        Ref<NSURLRequest> page =
            NSURLRequest::requestWithURL(request->localFile()->description(), NSURLRequestUseProtocolCachePolicy, 60);
        self->webview_->loadRequest(page.get());
        self->addButton()->setEnabled(!self->localStoragePath_.empty());
    } else {
        // No page load follows a failed download to end the spinner.
        LoadingIndicator::hide(self->loadingIndicator_);
        self->showAlert("Error", "An error occured while trying to access this document, please try again later.");
    }
    self->currentDownload_.reset();
}

void DistantFileViewer::download()
{
    std::error_code error;
    const bool copied = !localStoragePath_.empty() &&
                        std::filesystem::copy_file(temporaryFilePath_, localStoragePath_,
                                                   std::filesystem::copy_options::none, error);
    if (!copied) {
        showAlert("Error", "An error occured while trying to store this document on your device, please try again later.");
        return;
    }
    showAlert("Document saved", "This document was successfully downloaded and stored on your device.");
    if (DocumentsBrowser* browser = DocumentsBrowser::sharedBrowser())
        browser->indexPath(std::filesystem::path(localStoragePath_).parent_path().string());
}

void DistantFileViewer::showAlert(const char* title, const char* message)
{
    Ref<UIAlertView> alert(new UIAlertView(NSString::stringWithUTF8String(title), NSString::stringWithUTF8String(message),
                                           nullptr, NSString::stringWithUTF8String("OK"), {}));
    alert->show();
}

bool DistantFileViewer::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const
{
    return orientation == UIInterfaceOrientationPortrait ||
           UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad;
}

void DistantFileViewer::webViewDidStartLoad(UIWebView*) { LoadingIndicator::show(loadingIndicator_, view()); }

void DistantFileViewer::webViewDidFinishLoad(UIWebView*) { LoadingIndicator::hide(loadingIndicator_); }

void DistantFileViewer::webView_didFailLoadWithError(UIWebView*, NSError*) { LoadingIndicator::hide(loadingIndicator_); }
