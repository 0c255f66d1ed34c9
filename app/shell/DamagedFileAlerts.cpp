#include "app/shell/DamagedFileAlerts.h"

#include <string>
#include <vector>

#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/ui/UIAlertView.h"
#include "qlx/localisation/BaseLocalizationManager.h"

namespace {

std::string localized(const char* key)
{
    return localizedNSString(nsString(key).get())->text();
}

}  // namespace

void DamagedFileAlerts::install()
{
    DamagedFiles::setPresenter([](const DamagedFiles::Notice& notice) {
        NSRunLoop::performOnMainThread([notice] { show(notice); }, false);
    });
}

void DamagedFileAlerts::show(const DamagedFiles::Notice& notice)
{
    auto alert = makeRef<UIAlertView>(nsString(localized("kDamagedFile")),
                                      nsString(notice.what + ": " + localized("kDamagedFileKept") + "\n" + notice.keptAs),
                                      nullptr, nsString(localized("ok")), std::vector<Ref<NSString>>{});
    alert->show();
}
