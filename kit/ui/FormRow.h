#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <variant>
#include <vector>

// What a form row holds: a switch's or a check's state (bool), a choice's option index
// (long, -1 for none), a number in its base unit or a slider's value
// (double), a text, a disclosure's or an info's detail (string); nothing for an empty
// number.
using FormValue = std::variant<std::monostate, bool, long, double, std::string>;

// One row of a form as a screen declares it. The key names the row to the
// screen's model; a choice lists its options as rows of their own, one
// checked. A check is one of several rows each on or off by a tap, shown
// by its checkmark. A slider tells each value the finger passes, and shows
// the text its row gives for the value.
struct FormRow {
    enum class Kind { switchRow, check, choice, number, text, disclosure, slider, info };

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
    static FormRow check(std::string key, std::string caption);
    static FormRow choice(std::string key, std::vector<std::string> options);
    static FormRow number(std::string key, std::string caption, UnitGroup unitGroup = {});
    static FormRow text(std::string key, std::string caption);
    static FormRow disclosure(std::string key, std::string caption);
    // A caption with its value's text beside it, nothing to change.
    static FormRow info(std::string key, std::string caption);
    static FormRow slider(std::string key, std::string caption, double minimum, double maximum,
                          std::function<std::string(double)> valueText = {});

    // The unit a number shows in now; none when its group has no unit.
    const Unit* shownUnit() const;

    Kind kind = Kind::text;
    std::string key;
    std::string caption;
    std::vector<std::string> options;
    UnitGroup unitGroup;
    double minimum = 0, maximum = 1;
    std::function<std::string(double)> valueText;
    // The picture at the start of the row's cells, by name; none when empty.
    std::string image;
    // A switch row's second line, under its caption; none when empty.
    std::string detail;
};
