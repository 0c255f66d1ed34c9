#pragma once

#include <string>
#include <vector>

#include "platform/ui/UIApplication.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/ui/UITouch.h"

class UIDatePicker;
class UIView;
class UITableView;
class UIWindow;

// Acts on the screen as a person would, through the same hit testing, control
// actions and delegate calls the system uses, and reads the screen back.
class UIDriver {
public:
    // The topmost visible window under the point (screen coordinates), then the deepest view in it.
    static UIView* tapAt(CGPoint point);
    // A tap in the middle of the view; NO when another view covers that point.
    // Taps deliver the raw touches (began, then ended, tap count 1) before
    // the view's touchEnded.
    static bool tap(UIView* view);

    // Raw touches. Fingers go down at points of the view (its coordinates) on
    // the deepest view under the first point, which then receives every
    // event of these fingers; empty when another view covers that point.
    static UITouchSet touchDown(UIView* view, const std::vector<CGPoint>& points, long tapCount = 1);
    // The fingers move to new points, in the coordinates of `view`.
    static void touchMove(const UITouchSet& touches, UIView* view, const std::vector<CGPoint>& points);
    static void touchUp(const UITouchSet& touches);
    // The system takes the fingers away (a call comes in, say).
    static void touchCancel(const UITouchSet& touches);
    // One finger from `from` to `to` (the view's coordinates) in `steps`
    // even moves, then lifted; NO when another view covers `from`.
    static bool drag(UIView* view, CGPoint from, CGPoint to, int steps = 4);
    // One finger held at the point while the main run loop runs `seconds` of
    // its clock (its timers fire), then lifted; NO when covered.
    static bool longTouch(UIView* view, CGPoint point, double seconds);
    // A swipe over the view in one direction with `touches` fingers: the
    // matching swipe recognisers of the view and its ancestors fire. NO when none matched.
    static bool swipe(UIView* view, unsigned direction, long touches);
    // `taps` taps with `touches` fingers in the middle of the view: the
    // matching tap recognisers of the view and its ancestors fire. NO when none matched.
    static bool tapGesture(UIView* view, long taps, long touches);
    // Typed text for the first responder; NO when no view has the focus.
    static bool type(const std::string& text);
    static bool pressReturn();
    static void selectRow(UITableView* table, long section, long row);
    // A tap on a title of the table's section index; NO when the table has no
    // such title or something covers it.
    static bool touchSectionIndexTitle(UITableView* table, const std::string& title);
    // A finger turns one wheel of the picker by `rows` (negative back); NO
    // when another view covers the picker or it is disabled.
    static bool spinWheel(UIDatePicker* picker, long component, long rows);
    static bool moveRow(UITableView* table, long fromSection, long fromRow, long toSection, long toRow);
    // The next scripted answer for the alert on screen, delivered from the run loop.
    static void answerAlert(long buttonIndex);
    // The device turns and the interface follows where the key window's root screen allows it.
    static void rotate(UIInterfaceOrientation orientation);

    // One line per visible view: indentation by depth, class, frame and what it shows.
    static std::string viewTree(const UIView* view);
};
