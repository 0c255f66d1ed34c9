#include "app/aircraft/AircraftInterfaceFiles.h"

#include "kit/ui/UITableViewCellDequeue.h"
#include "kit/ui/UITextInputCell.h"
#include "platform/foundation/Diagnostics.h"
#include "platform/foundation/NSBundle.h"
#include "platform/ui/UIImage.h"

namespace {

Ref<UITableViewCell> plainCell(const char* identifier, UITableViewCellStyle style,
                               UITableViewCellAccessoryType accessory = UITableViewCellAccessoryNone)
{
    auto cell = makeRef<UITableViewCell>(style, identifier);
    cell->setAccessoryType(accessory);
    return cell;
}

} // namespace

void AircraftInterfaceFiles::registerInterfaceFiles()
{
    static const bool registered = [] {
        UITableViewCellDequeue::registerInterfaceFile(
            "CheckmarkCell", [] { return plainCell("CheckmarkCell", UITableViewCellStyleDefault); });
        UITableViewCellDequeue::registerInterfaceFile("DisclosureCell", [] {
            return plainCell("DisclosureCell", UITableViewCellStyleDefault, UITableViewCellAccessoryDisclosureIndicator);
        });
        UITableViewCellDequeue::registerInterfaceFile("AddRowCell", [] {
            Ref<UITableViewCell> cell = plainCell("AddRowCell", UITableViewCellStyleDefault);
            cell->imageView()->setImage(UIImage::imageNamed("plusgreen"));
            return cell;
        });
        UITableViewCellDequeue::registerInterfaceFile(
            "BasicInfoCell", [] { return plainCell("BasicInfoCell", UITableViewCellStyleDefault); });
        UITableViewCellDequeue::registerInterfaceFile("UITextInputPostfixedCell", [] {
            return Ref<UITableViewCell>(makeRef<UITextInputCell>("UITextInputPostfixedCell"));
        });
        return true;
    }();
    (void)registered;
}

Ref<UITableViewCell> AircraftInterfaceFiles::dequeueCell(const std::string& identifier, UITableView* table)
{
    Ref<UITableViewCell> cell = UITableViewCellDequeue::dequeueCellWithIdentifier(identifier, table);
    if (!cell)
        Diagnostics::reportFormat(Diagnostics::Level::error, "app.aircraft", "No interface file named %s",
                                  identifier.c_str());
    return cell;
}

Ref<NSString> AircraftInterfaceFiles::localized(const std::string& key)
{
    return NSBundle::mainBundle()->localizedStringForKey(NSString::stringWithUTF8String(key.c_str()).get(), nullptr,
                                                         "");
}
