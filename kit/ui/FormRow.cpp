/*
 * Makes rows through one helper per kind, each filling only the fields its kind uses and leaving
 * the others at their defaults. The unit of a number is not fixed here but looked up whenever it
 * is asked for.
 */
#include "kit/ui/FormRow.h"

namespace {

FormRow makeRow(FormRow::Kind kind, std::string key, std::string caption)
{
    FormRow row;
    row.kind = kind;
    row.key = std::move(key);
    row.caption = std::move(caption);
    return row;
}

}  // namespace

FormRow FormRow::switchRow(std::string key, std::string caption)
{
    return makeRow(Kind::switchRow, std::move(key), std::move(caption));
}

FormRow FormRow::check(std::string key, std::string caption)
{
    return makeRow(Kind::check, std::move(key), std::move(caption));
}

FormRow FormRow::choice(std::string key, std::vector<std::string> options)
{
    // The caption stays empty, since each option becomes a row with its own text.
    FormRow row = makeRow(Kind::choice, std::move(key), {});
    row.options = std::move(options);
    return row;
}

FormRow FormRow::number(std::string key, std::string caption, UnitGroup unitGroup)
{
    FormRow row = makeRow(Kind::number, std::move(key), std::move(caption));
    row.unitGroup = std::move(unitGroup);
    return row;
}

FormRow FormRow::text(std::string key, std::string caption)
{
    return makeRow(Kind::text, std::move(key), std::move(caption));
}

FormRow FormRow::disclosure(std::string key, std::string caption)
{
    return makeRow(Kind::disclosure, std::move(key), std::move(caption));
}

FormRow FormRow::info(std::string key, std::string caption)
{
    return makeRow(Kind::info, std::move(key), std::move(caption));
}

FormRow FormRow::slider(std::string key, std::string caption, double minimum, double maximum,
                        std::function<std::string(double)> valueText)
{
    FormRow row = makeRow(Kind::slider, std::move(key), std::move(caption));
    row.minimum = minimum;
    row.maximum = maximum;
    row.valueText = std::move(valueText);
    return row;
}

// The pointer leads into this row's own units, so it lasts only as long as the row and its unit
// list stay unchanged.
const FormRow::Unit* FormRow::shownUnit() const
{
    const std::vector<Unit>& units = unitGroup.units;
    if (units.empty())
        return nullptr;
    // With two units, a choice of 5 falls back to index 0, just like an unset function; the early
    // return above guarantees that index 0 exists.
    const std::size_t chosen = unitGroup.chosen ? unitGroup.chosen() : 0;
    return &units[chosen < units.size() ? chosen : 0];
}
