#pragma once

#include <functional>
#include <string>
#include <vector>

#include "kit/ui/FormRow.h"
#include "platform/ui/UITableViewController.h"

class UITextInputCell;

// A table screen made of declared rows instead of data-source methods: the
// screen gives its sections of rows, a model to read and write them (load and
// save, by row) and one listener. The form keeps each row's value and its
// cells (one per row, one per option of a choice), shows the value, and turns
// what the user does into a new value: a switch flips, an option is checked,
// a number or a text is typed (a number in its row's shown unit, kept in the
// base unit), a check is ticked or cleared. The listener is told once per
// change, and of a tapped disclosure; nothing reaches the model until the
// screen saves. The rows of a section with a `moved` handler can be dragged
// while the table edits; a drop below the last row lands last.
class FormTableViewController : public UITableViewController {
public:
    struct Section {
        std::string header;
        std::vector<FormRow> rows;
        // Told the row's old and new place after the user moved it.
        std::function<void(std::size_t from, std::size_t to)> moved {};
    };
    using Load = std::function<FormValue(const FormRow&)>;
    using Save = std::function<void(const FormRow&, const FormValue&)>;
    using Listener = std::function<void(const FormRow&)>;

    explicit FormTableViewController(UITableViewStyle style = UITableViewStyleGrouped);

    // Replaces every row, their values empty until the next load, and shows them.
    void setSections(std::vector<Section> sections);
    void setModel(Load load, Save save);
    void setListener(Listener listener);
    // Every row reads its value from the model and shows it.
    void load();
    // Typing in progress ends first (a change it makes is told); then every
    // row but the disclosures and infos writes its value to the model.
    void save();
    // The value of the first row with that key; nothing when none has it.
    FormValue value(const std::string& key) const;
    // Gives the first row with that key a value and shows it, telling no one
    // (a screen takes back what the user may not do).
    void setValue(const std::string& key, FormValue value);
    // The (first) cell of the first row with that key; none when none has it.
    UITableViewCell* cell(const std::string& key);
    // Whether the user can change the first row with that key.
    void setEnabled(const std::string& key, bool enabled);

    long numberOfSectionsInTableView(UITableView*) override;
    long tableView_numberOfRowsInSection(UITableView* tableView, long section) override;
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    Ref<NSString> tableView_titleForHeaderInSection(UITableView* tableView, long section) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    UITableViewCellEditingStyle tableView_editingStyleForRowAtIndexPath(UITableView*, NSIndexPath*) override
    {
        return UITableViewCellEditingStyleNone;
    }
    bool tableView_shouldIndentWhileEditingRowAtIndexPath(UITableView*, NSIndexPath*) override { return false; }
    bool tableView_canMoveRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    void tableView_moveRowAtIndexPath(UITableView* tableView, NSIndexPath* from, NSIndexPath* to) override;

private:
    struct Entry {
        FormRow row;
        FormValue value;
        std::vector<Ref<UITableViewCell>> cells;
    };
    // A table row: the entry it shows and, for a choice, the option.
    struct Line {
        std::size_t entry;
        std::size_t option;
    };
    struct Lines {
        std::string header;
        std::vector<Line> lines;
        std::function<void(std::size_t, std::size_t)> moved;
    };

    void makeCells(Entry& entry);
    Entry* entryWithKey(const std::string& key);
    // The entry whose row the cell shows; none once the rows were replaced.
    Entry* entryOf(const UITableViewCell* cell);
    void show(const Entry& entry) const;
    const Line* lineAt(const NSIndexPath* indexPath) const;
    UITextInputCell* inputCell(const Entry& entry) const;
    // What the user typed into the row's field, as a value of its kind.
    FormValue typedValue(const Entry& entry) const;
    // Unchanged values are shown again (a typed number as the form writes it);
    // a changed one is kept, shown and told.
    void userChanged(Entry& entry, FormValue value);
    void tell(const Entry& entry) const;

    std::vector<Entry> entries_;
    std::vector<Lines> sections_;
    Load load_;
    Save save_;
    Listener listener_;
};
