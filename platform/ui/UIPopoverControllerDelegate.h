#pragma once

class UIPopoverController;

class UIPopoverControllerDelegate {
public:
    virtual ~UIPopoverControllerDelegate() = default;
    // Asked when a tap outside would close it.
    virtual bool popoverControllerShouldDismissPopover(UIPopoverController*) { return true; }
    // After a tap outside closed it (not after dismissPopoverAnimated).
    virtual void popoverControllerDidDismissPopover(UIPopoverController*) {}
};
