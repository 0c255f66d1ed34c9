// The labels the waypoint lists and the details screen lay into their cells,
// found again by tag when a reused cell is filled (header only).
#pragma once

#include <string>
#include <utility>

#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/Ref.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UIView.h"

// A clear label with its tag and font, added to the view.
inline Ref<UILabel> taggedLabel(UIView* into, long tag, CGRect frame, Ref<UIFont> font)
{
    Ref<UILabel> label = makeRef<UILabel>(frame);
    label->setTag(tag);
    label->setFont(std::move(font));
    label->setBackgroundColor(UIColor::clearColor());
    into->addSubview(label);
    return label;
}

// The text of the cell's label with that tag; nothing when it has none.
inline void setTagText(UITableViewCell* cell, long tag, const std::string& text)
{
    if (auto* label = dynamic_cast<UILabel*>(cell->contentView()->viewWithTag(tag)))
        label->setText(nsString(text));
}
