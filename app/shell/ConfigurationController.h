// ConfigurationController: the registry of the application's modules. So far
// the documents module: the one documents browser of the run, created on
// first use and kept, and the navigation controller with a black bar that
// shows it as a module.
#pragma once

#include "platform/foundation/Ref.h"

class DocumentsBrowser;
class UINavigationController;

class ConfigurationController {
public:
    // Created on first use (main thread), kept for the whole run, and made
    // the browser other parts of the system re-index through.
    static DocumentsBrowser* documentsBrowser();
    // A new navigation controller with a black bar whose root is the shared
    // browser.
    static Ref<UINavigationController> createDocumentNavigationBrowser();
};
