#include "platform/ui/UIWebView.h"

#include <algorithm>
#include <cerrno>
#include <sstream>

#include "platform/foundation/NSData.h"
#include "platform/ui/HTMLPlainText.h"
#include "platform/ui/UIFlatStyle.h"
#include "platform/ui/UIGraphics.h"

namespace {

constexpr std::string_view kFileScheme = "file://";
constexpr CGFloat kMargin = 8;
constexpr double kFontSize = 14;

}  // namespace

UIWebView::UIWebView(CGRect frame) : UIView(frame) { setBackgroundColor(UIColor::whiteColor()); }

UIWebView::~UIWebView() { stopLoading(); }

void UIWebView::loadHTMLString(const NSString* html, const NSURL* baseURL)
{
    const std::string url = baseURL ? baseURL->description() : blankURL;
    Ref<NSURLRequest> request = NSURLRequest::requestWithURL(url, NSURLRequestUseProtocolCachePolicy, 60);
    if (begin(request.get()))
        finish(url, html ? html->text() : std::string());
}

void UIWebView::loadRequest(const NSURLRequest* request)
{
    if (!begin(request))
        return;
    const std::string& url = request->URL();
    if (url.starts_with(kFileScheme)) {
        Ref<NSError> error;
        Ref<NSData> data = NSData::dataWithContentsOfFile(url.substr(kFileScheme.size()), &error);
        if (!data)
            fail(error ? error : NSError::posixError(ENOENT, url));
        else
            finish(url, std::string(static_cast<const char*>(data->bytes()), data->length()));
        return;
    }
    pendingURL_ = url;
    received_.clear();
    connection_ = NSURLConnection::connectionWithRequest(request, this);
}

void UIWebView::stopLoading()
{
    if (connection_)
        connection_->cancel();
    connection_.reset();
    received_.clear();
}

bool UIWebView::begin(const NSURLRequest* request)
{
    Ref<UIWebView> keep(this);
    if (delegate_ && !delegate_->webView_shouldStartLoadWithRequest(this, const_cast<NSURLRequest*>(request),
                                                                    UIWebViewNavigationTypeOther))
        return false;
    stopLoading();
    loadedURLs_.push_back(request->URL());
    if (delegate_)
        delegate_->webViewDidStartLoad(this);
    return true;
}

void UIWebView::finish(const std::string& url, const std::string& html)
{
    Ref<UIWebView> keep(this);
    html_ = NSString::stringWithBytes(html.data(), html.size());
    pageURL_ = url;
    setNeedsDisplay();
    if (delegate_)
        delegate_->webViewDidFinishLoad(this);
}

void UIWebView::fail(Ref<NSError> error)
{
    Ref<UIWebView> keep(this);
    if (delegate_)
        delegate_->webView_didFailLoadWithError(this, error.get());
}

void UIWebView::connectionDidReceiveData(NSURLConnection*, NSData* data)
{
    received_.append(static_cast<const char*>(data->bytes()), data->length());
}

void UIWebView::connectionDidFinishLoading(NSURLConnection*)
{
    Ref<NSURLConnection> ending = std::move(connection_);
    std::string body = std::move(received_);
    received_.clear();
    finish(pendingURL_, body);
}

void UIWebView::connectionDidFailWithError(NSURLConnection*, NSError* error)
{
    Ref<NSURLConnection> ending = std::move(connection_);
    received_.clear();
    fail(Ref<NSError>(error));
}

std::string UIWebView::pageText() const
{
    if (!html_)
        return {};
    // No PDF engine here: a PDF page is named, not shown as its bytes.
    if (html_->text().starts_with("%PDF-"))
        return "PDF document, " + std::to_string(html_->text().size()) + " bytes";
    return HTMLPlainText::fromHTML(html_->text());
}

void UIWebView::drawRect(CGRect)
{
    CGContextRef context = UIGraphicsGetCurrentContext();
    if (!context)
        return;
    Ref<UIFont> font = UIFont::systemFontOfSize(kFontSize);
    const double lineHeight = UIStringDrawing::sizeWithFont("Ag", font.get()).height;
    CGContextSetRGBFillColor(context, UIFlatStyle::ink.r, UIFlatStyle::ink.g, UIFlatStyle::ink.b, 1);
    const CGRect b = bounds();
    const double width = b.size.width - 2 * kMargin;
    double y = b.origin.y + kMargin;
    std::istringstream lines(pageText());
    for (std::string line; std::getline(lines, line) && y < CGRectGetMaxY(b);) {
        if (line.empty()) {
            y += lineHeight;
            continue;
        }
        const CGSize used = UIStringDrawing::drawInRect(line, {{b.origin.x + kMargin, y}, {width, CGRectGetMaxY(b) - y}},
                                                        font.get(), NSLineBreakByWordWrapping, NSTextAlignmentLeft);
        y += std::max(used.height, lineHeight);
    }
}

std::string UIWebView::describeContents() const { return pageURL_.empty() ? std::string() : pageURL_; }
