#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <variant>
#include <vector>

// What a form row holds: a switch's state (bool), a choice's option index
// (long, -1 for none), a number in its base unit (double), a text or a
// disclosure's detail (string); nothing for an empty number.
using FormValue = std::variant<std::monostate, bool, long, double, std::string>;

// One row of a form as a screen declares it. The key names the row to the
// screen's model; a choice lists its options as rows of their own, one
// checked.
struct FormRow {
    enum class Kind { switchRow, choice, number, text, disclosure };

    // One unit a number can be shown in: its text, and how many of it make
    // one of the base unit the model holds.
    struct Unit {
        std::string text;
        double perBase = 1;
    };
    // The units of a number and which of them shows, asked each time the row
    // shows; the first unit when `chosen` is unset or out of range.
    struct UnitGroup {
        std::vector<Unit> units;
        std::function<std::size_t()> chosen;
    };

    static FormRow switchRow(std::string key, std::string caption);
    static FormRow choice(std::string key, std::vector<std::string> options);
    static FormRow number(std::string key, std::string caption, UnitGroup unitGroup = {});
    static FormRow text(std::string key, std::string caption);
    static FormRow disclosure(std::string key, std::string caption);

    // The unit a number shows in now; none when its group has no unit.
    const Unit* shownUnit() const;

    Kind kind = Kind::text;
    std::string key;
    std::string caption;
    std::vector<std::string> options;
    UnitGroup unitGroup;
};
