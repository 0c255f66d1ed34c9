#include "platform/ui/UIDriver.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/PlatformClock.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/UIDatePicker.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIResponder.h"
#include "platform/ui/UISwipeGestureRecognizer.h"
#include "platform/ui/UITapGestureRecognizer.h"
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

double now() { return PlatformClock::current().monotonicSeconds(); }

CGPoint rootPoint(const UIView* view, CGPoint point)
{
    const UIView* root = view;
    while (root->superview())
        root = root->superview();
    return view->convertPointToView(point, root);
}

// The deepest view that a finger at the point of `view` reaches: the view or
// one of its descendants; null when something else covers it.
UIView* reach(UIView* view, CGPoint point)
{
    if (!view)
        return nullptr;
    UIWindow* window = view->window();
    if (!window) {
        UIView* hit = view->hitTest(point);
        return hit;
    }
    CGPoint inWindow = view->convertPointToView(point, window);
    CGPoint onScreen = {inWindow.x + window->frame().origin.x - window->bounds().origin.x,
                        inWindow.y + window->frame().origin.y - window->bounds().origin.y};
    UIView* hit = nullptr;
    auto windows = UIApplication::sharedApplication()->windows();
    for (auto it = windows.rbegin(); it != windows.rend() && !hit; ++it)
        if (!(*it)->isHidden() && CGRectContainsPoint((*it)->frame(), onScreen))
            hit = (*it)->hitTest(*it == window ? inWindow : CGPoint{onScreen.x - (*it)->frame().origin.x,
                                                                     onScreen.y - (*it)->frame().origin.y});
    return hit && hit->isDescendantOfView(view) ? hit : nullptr;
}

// A tap on the view the finger reached: raw touches, then the tap itself.
void tapOn(UIView* hit, CGPoint rootLocation)
{
    Ref<UIView> keep(hit);
    UITouchSet touches{makeRef<UITouch>(hit, rootLocation, 1, now())};
    hit->touchesBegan(touches);
    touches[0]->setPhase(UITouchPhaseEnded, now());
    hit->touchesEnded(touches);
    hit->touchEnded(touches[0]->locationInView(hit));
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
            tapOn(hit, local);
            return hit;
        }
    }
    return nullptr;
}

bool UIDriver::tap(UIView* view)
{
    if (!view || !view->window())
        return false;
    CGRect b = view->bounds();
    CGPoint middle{CGRectGetMidX(b), CGRectGetMidY(b)};
    UIView* hit = reach(view, middle);
    if (!hit)
        return false;
    tapOn(hit, rootPoint(view, middle));
    return true;
}

bool UIDriver::spinWheel(UIDatePicker* picker, long component, long rows)
{
    if (!picker || !picker->window() || !picker->isEnabled())
        return false;
    const CGRect b = picker->bounds();
    if (reach(picker, {CGRectGetMidX(b), CGRectGetMidY(b)}) != picker)
        return false;
    picker->spinComponent(component, rows);
    return true;
}

UITouchSet UIDriver::touchDown(UIView* view, const std::vector<CGPoint>& points, long tapCount)
{
    UIView* hit = points.empty() ? nullptr : reach(view, points.front());
    if (!hit)
        return {};
    UITouchSet touches;
    for (CGPoint point : points)
        touches.push_back(makeRef<UITouch>(hit, rootPoint(view, point), tapCount, now()));
    Ref<UIView> keep(hit);
    hit->touchesBegan(touches);
    return touches;
}

void UIDriver::touchMove(const UITouchSet& touches, UIView* view, const std::vector<CGPoint>& points)
{
    if (touches.empty())
        return;
    for (std::size_t i = 0; i < touches.size() && i < points.size(); ++i)
        touches[i]->moveTo(rootPoint(view, points[i]), now());
    Ref<UIView> keep(touches.front()->view());
    keep->touchesMoved(touches);
}

void UIDriver::touchUp(const UITouchSet& touches)
{
    if (touches.empty())
        return;
    for (const auto& touch : touches)
        touch->setPhase(UITouchPhaseEnded, now());
    Ref<UIView> keep(touches.front()->view());
    keep->touchesEnded(touches);
}

void UIDriver::touchCancel(const UITouchSet& touches)
{
    if (touches.empty())
        return;
    for (const auto& touch : touches)
        touch->setPhase(UITouchPhaseCancelled, now());
    Ref<UIView> keep(touches.front()->view());
    keep->touchesCancelled(touches);
}

bool UIDriver::drag(UIView* view, CGPoint from, CGPoint to, int steps)
{
    UITouchSet touches = touchDown(view, {from});
    if (touches.empty())
        return false;
    steps = std::max(steps, 1);
    for (int i = 1; i <= steps; ++i) {
        double f = static_cast<double>(i) / steps;
        touchMove(touches, view, {{from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f}});
    }
    touchUp(touches);
    return true;
}

bool UIDriver::longTouch(UIView* view, CGPoint point, double seconds)
{
    UITouchSet touches = touchDown(view, {point});
    if (touches.empty())
        return false;
    Ref<NSDate> until = NSDate::dateWithTimeIntervalSinceNow(seconds);
    NSRunLoop::mainRunLoop()->runUntilDate(until.get());
    touchUp(touches);
    return true;
}

namespace {

// Fires the first recogniser of type R that `matches` on the view or its nearest ancestor.
template <class R, class Matches>
bool recognize(UIView* view, long touches, Matches matches)
{
    for (UIView* v = view; v; v = v->superview()) {
        auto recognizers = v->gestureRecognizers();
        bool matched = false;
        for (const auto& recognizer : recognizers)
            if (auto* candidate = dynamic_cast<R*>(recognizer.get()); candidate && matches(*candidate)) {
                CGRect b = v->bounds();
                candidate->recognize({CGRectGetMidX(b), CGRectGetMidY(b)}, touches);
                matched = true;
            }
        if (matched)
            return true;
    }
    return false;
}

}  // namespace

bool UIDriver::swipe(UIView* view, unsigned direction, long touches)
{
    return recognize<UISwipeGestureRecognizer>(
        view, touches, [&](const UISwipeGestureRecognizer& r) { return r.matches(direction, touches); });
}

bool UIDriver::tapGesture(UIView* view, long taps, long touches)
{
    return recognize<UITapGestureRecognizer>(
        view, touches, [&](const UITapGestureRecognizer& r) { return r.matches(taps, touches); });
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

bool UIDriver::touchSectionIndexTitle(UITableView* table, const std::string& title)
{
    UITableViewIndex* strip = table ? table->sectionIndexView() : nullptr;
    if (!strip || !strip->window())
        return false;
    const auto& titles = strip->titles();
    auto found = std::find(titles.begin(), titles.end(), title);
    if (found == titles.end())
        return false;
    CGRect rect = strip->rectForTitleAtIndex(static_cast<long>(found - titles.begin()));
    CGPoint middle{CGRectGetMidX(rect), CGRectGetMidY(rect)};
    UIView* hit = reach(strip, middle);
    if (!hit)
        return false;
    tapOn(hit, rootPoint(strip, middle));
    return true;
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
