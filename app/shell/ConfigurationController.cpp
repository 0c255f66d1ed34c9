#include "app/shell/ConfigurationController.h"

#include "app/documents/DocumentsBrowser.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"

DocumentsBrowser* ConfigurationController::documentsBrowser()
{
    // Never released: the browser and its index live as long as the process.
    static DocumentsBrowser* const shared = [] {
        Ref<DocumentsBrowser> browser = DocumentsBrowser::createBrowser();
        browser->retain();
        DocumentsBrowser::setSharedBrowser(browser.get());
        return browser.get();
    }();
    return shared;
}

Ref<UINavigationController> ConfigurationController::createDocumentNavigationBrowser()
{
    auto navigation = makeRef<UINavigationController>(Ref<UIViewController>(documentsBrowser()));
    navigation->navigationBar()->setBarStyle(UIBarStyleBlack);
    return navigation;
}
