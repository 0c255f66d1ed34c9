// WebViewController: a local file (HTML, PDF, office documents; a property
// list as its text description) or an HTML text shown in a web view, with a
// spinner while a page loads. Documents opened from the documents browser
// are shown in it, inside a navigation controller with a black bar.
#pragma once

#include <string>
#include <vector>

#include "app/documents/AbstractFileViewer.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIWebView.h"
#include "platform/ui/UIWebViewDelegate.h"

class WebViewController : public AbstractFileViewer, public UIWebViewDelegate {
public:
    static Ref<WebViewController> tempController();
    static const std::set<std::string>* supportedSet();
    static bool canHandleFileAtPath(const std::string& path);
    // Shows the document modally from the presenter: a navigation controller
    // with a black bar around a new viewer, whose done button dismisses it.
    static void displayDocumentAtPath(UIViewController* presenter, const std::string& path,
                                      std::vector<std::string> otherDocumentsPaths);

    UIWebView* webView() const noexcept { return webView_.get(); }
    UIActivityIndicatorView* loadingIndicator() const noexcept { return loadingIndicator_.get(); }
    const std::string& htmlString() const noexcept { return htmlString_; }
    void setHtmlString(std::string html) { htmlString_ = std::move(html); }
    bool isModal() const noexcept { return isModal_; }
    void setModal(bool modal) noexcept { isModal_ = modal; }

    void loadView() override;
    void viewDidLoad() override;
    void loadFile() override;
    // Asks the parent to dismiss the modal presentation.
    void close();
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const override;

    void webViewDidStartLoad(UIWebView*) override;
    void webViewDidFinishLoad(UIWebView*) override;
    void webView_didFailLoadWithError(UIWebView*, NSError*) override;

private:
    Ref<UIWebView> webView_;
    Ref<UIActivityIndicatorView> loadingIndicator_;
    std::string htmlString_;
    bool isModal_ = false;
};
