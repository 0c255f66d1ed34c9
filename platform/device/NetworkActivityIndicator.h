// The status bar's network-activity indicator of the simulated device: a
// process-wide on/off flag that the screen would show as a spinner.
#pragma once

class NetworkActivityIndicator {
public:
    static void setVisible(bool visible);
    static bool isVisible();
};
