#pragma once

#include <string>
#include <vector>

#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSURLConnection.h"
#include "platform/foundation/NSURLRequest.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWebViewDelegate.h"

// A page viewer without an HTML engine. It loads an HTML string, a file
// ("file://" URL) or an http(s) URL, tells its delegate as a browser would
// (should start, started, finished or failed), keeps the HTML of the page it
// shows and records every load it made. It draws the page's visible text
// plainly (HTMLPlainText), line after line, word-wrapped.
//
// A string or a file loads within the call; an http(s) page comes through
// NSURLConnection, so its delegate calls arrive on this thread's run loop.
class UIWebView : public UIView, private NSURLConnectionDelegate {
public:
    // The URL of a page loaded from a string without a base URL.
    static constexpr const char* blankURL = "about:blank";

    explicit UIWebView(CGRect frame = CGRectZero);
    ~UIWebView() override;

    UIWebViewDelegate* delegate() const noexcept { return delegate_; }
    void setDelegate(UIWebViewDelegate* delegate) noexcept { delegate_ = delegate; }
    bool scalesPageToFit() const noexcept { return scalesPageToFit_; }
    void setScalesPageToFit(bool scales) noexcept { scalesPageToFit_ = scales; }

    // `baseURL` may be nil.
    void loadHTMLString(const NSString* html, const NSURL* baseURL);
    void loadRequest(const NSURLRequest* request);
    // The page being fetched is dropped; the delegate hears nothing more of it.
    void stopLoading();
    bool isLoading() const noexcept { return static_cast<bool>(connection_); }

    // What the view shows: the HTML text (nil before the first page), its
    // URL, and the visible text.
    NSString* htmlString() const noexcept { return html_.get(); }
    const std::string& pageURL() const noexcept { return pageURL_; }
    std::string pageText() const;
    // The URL of every load the delegate let start, in order.
    const std::vector<std::string>& loadedURLs() const noexcept { return loadedURLs_; }

    void drawRect(CGRect rect) override;
    std::string describeContents() const override;

private:
    // NO when the delegate refused the load.
    bool begin(const NSURLRequest* request);
    void finish(const std::string& url, const std::string& html);
    void fail(Ref<NSError> error);

    void connectionDidReceiveResponse(NSURLConnection*, long) override {}
    void connectionDidReceiveData(NSURLConnection*, NSData* data) override;
    void connectionDidFinishLoading(NSURLConnection*) override;
    void connectionDidFailWithError(NSURLConnection*, NSError* error) override;

    UIWebViewDelegate* delegate_ = nullptr;
    bool scalesPageToFit_ = false;
    Ref<NSString> html_;
    std::string pageURL_;
    std::vector<std::string> loadedURLs_;
    Ref<NSURLConnection> connection_;
    std::string pendingURL_;
    std::string received_;
};
