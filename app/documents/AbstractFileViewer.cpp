#include "app/documents/AbstractFileViewer.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/foundation/NSString.h"
#include "platform/ui/UIColor.h"

bool AbstractFileViewer::canHandleFileAtPath(const std::set<std::string>* supported, const std::string& path)
{
    if (!supported)
        return false;
    std::string extension = std::filesystem::path(path).extension().string();
    if (!extension.empty())
        extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return supported->count(extension) > 0;
}

long AbstractFileViewer::currentIndex() const
{
    const auto found = std::find(allFilesPath_.begin(), allFilesPath_.end(), fileToViewPath_);
    return found == allFilesPath_.end() ? -1 : static_cast<long>(found - allFilesPath_.begin());
}

void AbstractFileViewer::loadFile()
{
    const long index = currentIndex();
    setTitle(NSString::stringWithUTF8String(std::filesystem::path(fileToViewPath_).filename().string().c_str()));
    if (previousButton_)
        previousButton_->setHidden(index <= 0);
    if (nextButton_)
        nextButton_->setHidden(index < 0 || index + 1 >= static_cast<long>(allFilesPath_.size()));
}

void AbstractFileViewer::previous()
{
    const long index = currentIndex();
    if (index <= 0)
        return;
    fileToViewPath_ = allFilesPath_[static_cast<std::size_t>(index - 1)];
    loadFile();
}

void AbstractFileViewer::next()
{
    const long index = currentIndex();
    if (index < 0 || index + 1 >= static_cast<long>(allFilesPath_.size()))
        return;
    fileToViewPath_ = allFilesPath_[static_cast<std::size_t>(index + 1)];
    loadFile();
}

void AbstractFileViewer::viewDidAppear(bool animated)
{
    UIViewController::viewDidAppear(animated);
    loadFile();
}

void AbstractFileViewer::addSteppingButtons(UIView* view)
{
    const CGRect b = view->bounds();
    auto bar = makeRef<UIView>(CGRectMake(0, b.size.height - kButtonBarHeight, b.size.width, kButtonBarHeight));
    bar->setBackgroundColor(UIColor::colorWithRed(0.15, 0.15, 0.15, 1));
    view->addSubview(bar);
    previousButton_ = UIButton::buttonWithType(UIButtonTypeRoundedRect);
    previousButton_->setFrame(CGRectMake(8, 6, 100, kButtonBarHeight - 12));
    previousButton_->setTitle(NSString::stringWithUTF8String("◀ Previous"), UIControlStateNormal);
    previousButton_->addTarget(this, [this](UIControl*) { previous(); }, UIControlEventTouchUpInside);
    nextButton_ = UIButton::buttonWithType(UIButtonTypeRoundedRect);
    nextButton_->setFrame(CGRectMake(b.size.width - 108, 6, 100, kButtonBarHeight - 12));
    nextButton_->setTitle(NSString::stringWithUTF8String("Next ▶"), UIControlStateNormal);
    nextButton_->addTarget(this, [this](UIControl*) { next(); }, UIControlEventTouchUpInside);
    bar->addSubview(previousButton_);
    bar->addSubview(nextButton_);
}
