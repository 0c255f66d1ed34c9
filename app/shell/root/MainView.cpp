/*
 * Refreshes the shared overlay after a subview is added, unless that is the overlay itself.
 */
#include "app/shell/root/MainView.h"

#include "kit/ui/UINoEventView.h"

void MainView::didAddSubview(UIView* subview)
{
    UIWindow::didAddSubview(subview);
    UINoEventView* overlay = UINoEventView::sharedView();
    if (subview != overlay)
        overlay->refresh(nullptr);
}
