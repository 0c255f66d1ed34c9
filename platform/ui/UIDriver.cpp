#include "platform/ui/UIDriver.h"

#include <cmath>
#include <sstream>

#include "platform/ui/AlertPresenter.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIResponder.h"
#include "platform/ui/UISwipeGestureRecognizer.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"

namespace {

void describe(const UIView* view, int depth, std::ostringstream& out)
{
    if (view->isHidden())
        return;
    CGRect f = view->frame();
    out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << view->className() << " (" << std::lround(f.origin.x)
        << ", " << std::lround(f.origin.y) << ", " << std::lround(f.size.width) << ", " << std::lround(f.size.height)
        << ")";
    std::string contents = view->describeContents();
    if (!contents.empty())
        out << " " << contents;
    out << "\n";
    for (const auto& subview : view->subviews())
        describe(subview.get(), depth + 1, out);
}

}  // namespace

UIView* UIDriver::tapAt(CGPoint point)
{
    auto windows = UIApplication::sharedApplication()->windows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        UIWindow* window = *it;
        if (window->isHidden())
            continue;
        CGPoint local = {point.x - window->frame().origin.x + window->bounds().origin.x,
                 point.y - window->frame().origin.y + window->bounds().origin.y};
        if (UIView* hit = window->hitTest(local)) {
            Ref<UIView> keep(hit);
            hit->touchEnded(window->convertPointToView(local, hit));
            return hit;
        }
    }
    return nullptr;
}

bool UIDriver::tap(UIView* view)
{
    UIWindow* window = view ? view->window() : nullptr;
    if (!window)
        return false;
    CGRect b = view->bounds();
    CGPoint inWindow = view->convertPointToView({CGRectGetMidX(b), CGRectGetMidY(b)}, window);
    CGPoint onScreen = {inWindow.x + window->frame().origin.x - window->bounds().origin.x,
                        inWindow.y + window->frame().origin.y - window->bounds().origin.y};
    UIView* hit = nullptr;
    auto windows = UIApplication::sharedApplication()->windows();
    for (auto it = windows.rbegin(); it != windows.rend() && !hit; ++it)
        if (!(*it)->isHidden() && CGRectContainsPoint((*it)->frame(), onScreen))
            hit = (*it)->hitTest(*it == window ? inWindow : CGPoint{onScreen.x - (*it)->frame().origin.x,
                                                                     onScreen.y - (*it)->frame().origin.y});
    if (!hit || !hit->isDescendantOfView(view))
        return false;
    Ref<UIView> keep(hit);
    hit->touchEnded(window->convertPointToView(inWindow, hit));
    return true;
}

bool UIDriver::swipe(UIView* view, unsigned direction, long touches)
{
    bool matched = false;
    for (UIView* v = view; v && !matched; v = v->superview()) {
        auto recognizers = v->gestureRecognizers();
        for (const auto& recognizer : recognizers)
            if (auto* swipe = dynamic_cast<UISwipeGestureRecognizer*>(recognizer.get());
                swipe && swipe->matches(direction, touches)) {
                CGRect b = v->bounds();
                swipe->recognize({CGRectGetMidX(b), CGRectGetMidY(b)}, touches);
                matched = true;
            }
    }
    return matched;
}

bool UIDriver::type(const std::string& text)
{
    UIResponder* responder = UIResponder::currentFirstResponder();
    if (!responder)
        return false;
    responder->insertText(text);
    return true;
}

bool UIDriver::pressReturn()
{
    UIResponder* responder = UIResponder::currentFirstResponder();
    if (!responder)
        return false;
    responder->insertNewline();
    return true;
}

void UIDriver::selectRow(UITableView* table, long section, long row)
{
    table->userSelectRow(NSIndexPath::indexPathForRow(row, section).get());
}

bool UIDriver::moveRow(UITableView* table, long fromSection, long fromRow, long toSection, long toRow)
{
    return table->userMoveRow(NSIndexPath::indexPathForRow(fromRow, fromSection).get(),
                              NSIndexPath::indexPathForRow(toRow, toSection).get());
}

void UIDriver::answerAlert(long buttonIndex) { AlertPresenter::sharedPresenter()->pushAnswer(buttonIndex); }

void UIDriver::rotate(UIInterfaceOrientation orientation)
{
    UIDevice::currentDevice()->setOrientation(static_cast<UIDeviceOrientation>(orientation));
    UIApplication* application = UIApplication::sharedApplication();
    UIWindow* key = application->keyWindow();
    UIViewController* root = key ? key->rootViewController() : nullptr;
    if (!root || !root->shouldAutorotateToInterfaceOrientation(orientation))
        return;
    UIInterfaceOrientation previous = application->statusBarOrientation();
    root->willRotateToInterfaceOrientation(orientation);
    application->setStatusBarOrientation(orientation);
    root->didRotateFromInterfaceOrientation(previous);
}

std::string UIDriver::viewTree(const UIView* view)
{
    std::ostringstream out;
    if (view)
        describe(view, 0, out);
    return out.str();
}
