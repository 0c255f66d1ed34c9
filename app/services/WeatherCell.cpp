#include "app/services/WeatherCell.h"

#include "platform/ui/UIFont.h"

namespace {

struct LabelLayout {
    long tag;
    CGRect frame;
    double fontSize;
    bool bold;
    long lines;
};

// Points in a 320-point row; the labels stretch with a wider one. The station
// and the report's time each take a line of their own: names and dates are long.
constexpr LabelLayout kLabels[] = {
    {WeatherCell::stationTag, {{10, 3}, {302, 19}}, 14, true, 1},
    {WeatherCell::timeTag, {{10, 22}, {302, 14}}, 10, false, 1},
    {WeatherCell::windTag, {{10, 37}, {122, 16}}, 12, false, 1},
    {WeatherCell::qnhTag, {{134, 37}, {88, 16}}, 12, false, 1},
    {WeatherCell::temperatureTag, {{224, 37}, {88, 16}}, 12, false, 1},
    {WeatherCell::conditionsTag, {{10, 54}, {302, 30}}, 11, false, 2},
};

}  // namespace

WeatherCell::WeatherCell() : UITableViewCell(UITableViewCellStyleDefault, kReuseIdentifier)
{
    for (const LabelLayout& layout : kLabels) {
        auto label = makeRef<UILabel>(layout.frame);
        label->setTag(layout.tag);
        label->setFont(layout.bold ? UIFont::boldSystemFontOfSize(layout.fontSize)
                                   : UIFont::systemFontOfSize(layout.fontSize));
        label->setNumberOfLines(layout.lines);
        if (layout.lines > 1)
            label->setLineBreakMode(NSLineBreakByWordWrapping);
        if (layout.frame.size.width > 300)
            label->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        contentView()->addSubview(label);
    }
}

UILabel* WeatherCell::labelWithTag(long tag)
{
    return dynamic_cast<UILabel*>(contentView()->viewWithTag(tag));
}
