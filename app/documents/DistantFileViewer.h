// DistantFileViewer: a remote document downloaded to a temporary file, shown
// in a web view, and on request stored in a folder of the user's documents.
// The temporary file is named after the title reduced to a safe base name,
// so a remote title never names a path elsewhere; storing never overwrites.
#pragma once

#include <string>

#include "kit/communication/AsynchronousRemoteDataObject.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWebView.h"
#include "platform/ui/UIWebViewDelegate.h"

class DistantFileViewer : public UIViewController, public UIWebViewDelegate {
public:
    // `localStorage` empty: the document can only be viewed.
    static Ref<DistantFileViewer> tempViewerForFileAtURL(const std::string& url, const std::string& localStorage,
                                                         const std::string& title);
    // The title's last path component, or "document" when that is empty,
    // "." or "..".
    static std::string safeFileName(const std::string& title);
    ~DistantFileViewer() override;

    const std::string& distantURL() const noexcept { return distantURL_; }
    const std::string& temporaryFilePath() const noexcept { return temporaryFilePath_; }
    const std::string& localStoragePath() const noexcept { return localStoragePath_; }
    UIWebView* webview() const noexcept { return webview_.get(); }
    UIActivityIndicatorView* loadingIndicator() const noexcept { return loadingIndicator_.get(); }
    AsynchronousRemoteDataObject* currentDownload() const noexcept { return currentDownload_.get(); }
    // The store button (the navigation item's right button).
    UIBarButtonItem* addButton();

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    // The store button's action: copies the download to the storage path.
    void download();
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const override;

    void webViewDidStartLoad(UIWebView*) override;
    void webViewDidFinishLoad(UIWebView*) override;
    void webView_didFailLoadWithError(UIWebView*, NSError*) override;

private:
    static void downloadComplete(NSObject* target, AsynchronousRemoteDataObject* request);
    void showAlert(const char* title, const char* message);

    std::string distantURL_;
    std::string temporaryFilePath_;
    std::string localStoragePath_;
    Ref<UIActivityIndicatorView> loadingIndicator_;
    Ref<UIWebView> webview_;
    Ref<AsynchronousRemoteDataObject> currentDownload_;
};
