#include "app/aerodata/EditableRecordList.h"

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSString.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

Ref<NSMutableArray> EditableRecordList::listInRecord(NSMutableDictionary* record, const char* key)
{
    if (!record)
        return Ref<NSMutableArray>();
    Ref<NSString> name = NSString::stringWithUTF8String(key);
    Ref<NSObject> held = record->objectForKey(name.get());
    Ref<NSMutableArray> list(dynamic_cast<NSMutableArray*>(held.get()));
    if (!list) {
        list = NSMutableArray::arrayWithCapacity(4);
        auto* fixed = dynamic_cast<NSArray*>(held.get());
        for (std::size_t i = 0; fixed && i < fixed->count(); ++i)
            list->addObject(fixed->objectAtIndex(i));
        record->setObject(list, name);
    }
    return list;
}

Ref<UITableViewCell> EditableRecordList::addCell(UITableView* tableView, const char* text)
{
    Ref<UITableViewCell> cell = tableView->dequeueReusableCellWithIdentifier("addCell");
    if (!cell) {
        cell = makeRef<UITableViewCell>(UITableViewCellStyleDefault, "addCell");
        cell->imageView()->setImage(UIImage::imageNamed("plusgreen.png"));
        cell->textLabel()->setFont(UIFont::boldSystemFontOfSize(22));
        cell->textLabel()->setTextColor(UIColor::colorWithRed(0, 0.25, 0.5, 1));
        cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
    }
    cell->textLabel()->setText(NSString::stringWithUTF8String(text));
    return cell;
}
