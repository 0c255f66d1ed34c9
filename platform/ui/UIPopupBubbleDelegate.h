#pragma once

class UIPopupBubble;

// Told of the row a person chose in a popup bubble, after the bubble hid itself.
class UIPopupBubbleDelegate {
public:
    virtual ~UIPopupBubbleDelegate() = default;
    virtual void didSelectRowAtIndex(long row) = 0;
};
