#pragma once

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSURLRequest.h"

class UIWebView;

enum UIWebViewNavigationType : int {
    UIWebViewNavigationTypeLinkClicked = 0,
    UIWebViewNavigationTypeFormSubmitted = 1,
    UIWebViewNavigationTypeBackForward = 2,
    UIWebViewNavigationTypeReload = 3,
    UIWebViewNavigationTypeFormResubmitted = 4,
    UIWebViewNavigationTypeOther = 5,
};

// What a web view tells the screen that shows it about each load.
class UIWebViewDelegate {
public:
    virtual ~UIWebViewDelegate() = default;
    // NO leaves the page as it is.
    virtual bool webView_shouldStartLoadWithRequest(UIWebView*, NSURLRequest*, UIWebViewNavigationType) { return true; }
    virtual void webViewDidStartLoad(UIWebView*) {}
    virtual void webViewDidFinishLoad(UIWebView*) {}
    virtual void webView_didFailLoadWithError(UIWebView*, NSError*) {}
};
