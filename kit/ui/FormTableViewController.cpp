/*
 * Keeps a form's rows, their values and their cells together in entries, and gives the table a
 * list of lines per section that point into them. Values come in through load or setValue and are
 * written to the cells by show. User input goes through userChanged, which stores the value, shows
 * it and then tells the listener. Numbers are held in their base unit and converted only when
 * shown or read back. The rows must be declared before load can fill them, and a listener or move
 * handler may declare them anew, so entries and lines are not touched after such a call.
 */
#include "kit/ui/FormTableViewController.h"

#include <algorithm>

#include "kit/ui/DecimalNumberFormatter.h"
#include "kit/ui/UITextInputCell.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIResponder.h"
#include "platform/ui/UISlider.h"
#include "platform/ui/UISwitch.h"

namespace {

// The form keeps its cells: an empty reuse identifier keeps the table from queueing them.
Ref<UITableViewCell> plainCell(UITableViewCellStyle style, const std::string& caption)
{
    auto cell = makeRef<UITableViewCell>(style, "");
    cell->textLabel()->setText(nsString(caption));
    return cell;
}

// Shown values are multiplied by this and typed ones divided by it: at 1000 per base unit, a
// stored 2 shows as 2,000 and a typed 3,000 is stored as 3. A row without units counts one to one.
double perBase(const FormRow& row)
{
    const FormRow::Unit* unit = row.shownUnit();
    return unit ? unit->perBase : 1;
}

// A number as its row shows it: in the shown unit, in the device's region.
std::string shownNumber(const FormRow& row, const FormValue& value)
{
    // An empty number gives an empty text, so two empty values compare as equal in userChanged.
    const double* base = std::get_if<double>(&value);
    if (!base)
        return {};
    return DecimalNumberFormatter(DecimalNumberFormatter::currentLocale()).stringFromNumber(*base * perBase(row));
}

}  // namespace

FormTableViewController::FormTableViewController(UITableViewStyle style) : UITableViewController(style) {}

// Replaces all rows, cells and values. The new values are empty until load or setValue fills them.
void FormTableViewController::setSections(std::vector<Section> sections)
{
    entries_.clear();
    sections_.clear();
    for (Section& section : sections) {
        Lines lines{std::move(section.header), {}, std::move(section.moved)};
        for (FormRow& row : section.rows) {
            const std::size_t index = entries_.size();
            Entry& entry = entries_.emplace_back(Entry{std::move(row), {}, {}});
            makeCells(entry);
            // Each cell gets a line holding the entry's index and the option's. A choice with
            // three options as the second entry gives {1, 0}, {1, 1} and {1, 2}; other kinds have
            // the one option 0.
            for (std::size_t option = 0; option < entry.cells.size(); ++option)
                lines.lines.push_back({index, option});
            // Puts the cells into the state of an empty value at once: switches off, sliders at
            // their minimum.
            show(entry);
        }
        sections_.push_back(std::move(lines));
    }
    if (isViewLoaded())
        tableView()->reloadData();
}

// Only remembers the two functions; the rows keep their values until load is called.
void FormTableViewController::setModel(Load load, Save save)
{
    load_ = std::move(load);
    save_ = std::move(save);
}

void FormTableViewController::setListener(Listener listener) { listener_ = std::move(listener); }

// Makes one cell per row, or one per option for a choice. The control handlers hold the cell and
// not the entry, and look the entry up when they fire, so an event from a cell that is no longer
// in the form finds nothing and is ignored.
void FormTableViewController::makeCells(Entry& entry)
{
    const FormRow& row = entry.row;
    switch (row.kind) {
    case FormRow::Kind::switchRow: {
        Ref<UITableViewCell> cell =
            plainCell(row.detail.empty() ? UITableViewCellStyleDefault : UITableViewCellStyleSubtitle, row.caption);
        if (!row.detail.empty())
            cell->detailTextLabel()->setText(nsString(row.detail));
        cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
        auto control = makeRef<UISwitch>(CGRectMake(0, 0, 51, 31));
        control->addTarget(
            this,
            [this, cell = cell.get()](UIControl* sender) {
                if (Entry* entry = entryOf(cell))
                    userChanged(*entry, static_cast<UISwitch*>(sender)->isOn());
            },
            UIControlEventValueChanged);
        // show fetches the control back from the accessory view with an unchecked cast, so the
        // control type set here must match the one expected there.
        cell->setAccessoryView(control);
        entry.cells.push_back(cell);
        break;
    }
    case FormRow::Kind::check:
        entry.cells.push_back(plainCell(UITableViewCellStyleDefault, row.caption));
        break;
    case FormRow::Kind::slider: {
        // Only the style with a detail label can carry the value's text, which show writes when
        // the row has a valueText.
        Ref<UITableViewCell> cell =
            plainCell(row.valueText ? UITableViewCellStyleValue1 : UITableViewCellStyleDefault, row.caption);
        cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
        auto control = makeRef<UISlider>(CGRectMake(0, 0, 120, 23));
        // The range is set before show first gives the slider a value, which is the minimum while
        // the row is empty.
        control->setMinimumValue(static_cast<float>(row.minimum));
        control->setMaximumValue(static_cast<float>(row.maximum));
        control->addTarget(
            this,
            [this, cell = cell.get()](UIControl* sender) {
                if (Entry* entry = entryOf(cell))
                    userChanged(*entry, static_cast<double>(static_cast<UISlider*>(sender)->value()));
            },
            UIControlEventValueChanged);
        cell->setAccessoryView(control);
        entry.cells.push_back(cell);
        break;
    }
    case FormRow::Kind::choice:
        for (const std::string& option : row.options)
            entry.cells.push_back(plainCell(UITableViewCellStyleDefault, option));
        break;
    case FormRow::Kind::number:
    case FormRow::Kind::text: {
        auto cell = makeRef<UITextInputCell>("");
        cell->label()->setText(nsString(row.caption));
        // The cell itself has no document: the form reads what was typed once typing ends.
        cell->textField()->addTarget(
            this,
            [this, cell = cell.get()](UIControl*) {
                if (Entry* entry = entryOf(cell))
                    userChanged(*entry, typedValue(*entry));
            },
            UIControlEventEditingDidEnd);
        entry.cells.push_back(cell);
        break;
    }
    case FormRow::Kind::disclosure:
    case FormRow::Kind::info: {
        Ref<UITableViewCell> cell = plainCell(UITableViewCellStyleValue1, row.caption);
        if (row.kind == FormRow::Kind::disclosure)
            cell->setAccessoryType(UITableViewCellAccessoryDisclosureIndicator);
        else
            cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
        entry.cells.push_back(cell);
        break;
    }
    }
    if (!row.image.empty())
        for (const Ref<UITableViewCell>& cell : entry.cells)
            cell->imageView()->setImage(UIImage::imageNamed(row.image));
}

// The cast is unchecked: callers must make sure first that the row is a number or a text, the two
// kinds made with an input cell.
UITextInputCell* FormTableViewController::inputCell(const Entry& entry) const
{
    return static_cast<UITextInputCell*>(entry.cells.front().get());
}

// Writes the entry's value to its cells without telling the listener. A value of another type than
// the kind expects is treated like an empty one.
void FormTableViewController::show(const Entry& entry) const
{
    const FormRow& row = entry.row;
    switch (row.kind) {
    case FormRow::Kind::switchRow: {
        const bool* on = std::get_if<bool>(&entry.value);
        static_cast<UISwitch*>(entry.cells.front()->accessoryView())->setOn(on && *on);
        break;
    }
    case FormRow::Kind::check: {
        const bool* on = std::get_if<bool>(&entry.value);
        entry.cells.front()->setAccessoryType(on && *on ? UITableViewCellAccessoryCheckmark
                                                        : UITableViewCellAccessoryNone);
        break;
    }
    case FormRow::Kind::slider: {
        const double* at = std::get_if<double>(&entry.value);
        const double value = at ? *at : row.minimum;
        static_cast<UISlider*>(entry.cells.front()->accessoryView())->setValue(static_cast<float>(value));
        if (row.valueText)
            entry.cells.front()->detailTextLabel()->setText(nsString(row.valueText(value)));
        break;
    }
    case FormRow::Kind::choice: {
        const long* chosen = std::get_if<long>(&entry.value);
        // An index of -1, or no value, matches no option, so all checkmarks are cleared; otherwise
        // one cell gets the mark and the others lose theirs.
        for (std::size_t option = 0; option < entry.cells.size(); ++option)
            entry.cells[option]->setAccessoryType(chosen && *chosen == static_cast<long>(option)
                                                      ? UITableViewCellAccessoryCheckmark
                                                      : UITableViewCellAccessoryNone);
        break;
    }
    case FormRow::Kind::number: {
        UITextInputCell* cell = inputCell(entry);
        const double* base = std::get_if<double>(&entry.value);
        // An empty number is passed as noValue, since the input has to be an NSNumber in either
        // case.
        cell->setInput(NSNumber::numberWithDouble(base ? *base * perBase(row)
                                                       : static_cast<double>(UITextInputCell::noValue)));
        // The unit is asked for again on each showing, so after a change of unit showing the row
        // again updates both number and postfix.
        const FormRow::Unit* unit = row.shownUnit();
        cell->postfix()->setText(unit ? nsString(unit->text) : nullptr);
        break;
    }
    case FormRow::Kind::text: {
        const std::string* text = std::get_if<std::string>(&entry.value);
        inputCell(entry)->setInput(nsString(text ? *text : std::string()));
        break;
    }
    case FormRow::Kind::disclosure:
    case FormRow::Kind::info: {
        const std::string* detail = std::get_if<std::string>(&entry.value);
        entry.cells.front()->detailTextLabel()->setText(detail ? nsString(*detail) : nullptr);
        break;
    }
    }
}

// Turns the cell's input into the type the model holds: a text, empty if there is none, or a
// number divided back into its base unit. Input that is no number gives the empty value.
FormValue FormTableViewController::typedValue(const Entry& entry) const
{
    Ref<NSObject> input = inputCell(entry)->getInput();
    if (entry.row.kind == FormRow::Kind::text) {
        auto* text = dynamic_cast<NSString*>(input.get());
        return text ? text->text() : std::string();
    }
    auto* number = dynamic_cast<NSNumber*>(input.get());
    if (!number)
        return {};
    return number->doubleValue() / perBase(entry.row);
}

FormTableViewController::Entry* FormTableViewController::entryOf(const UITableViewCell* cell)
{
    // Comparing the first cell is enough, because the kinds whose controls report changes have
    // just one.
    for (Entry& entry : entries_)
        if (!entry.cells.empty() && entry.cells.front().get() == cell)
            return &entry;
    return nullptr;
}

// The single way in for changes by the user. The listener is told last, since it may replace the
// very entry handled here.
void FormTableViewController::userChanged(Entry& entry, FormValue value)
{
    // A number counts as changed when it shows differently: typing the shown
    // digits again keeps the stored value exact.
    const bool same = entry.row.kind == FormRow::Kind::number
                          ? shownNumber(entry.row, value) == shownNumber(entry.row, entry.value)
                          : value == entry.value;
    if (!same)
        entry.value = std::move(value);
    // Done even when nothing changed, so that the typed text gives way to the stored value as the
    // form shows it.
    show(entry);
    if (!same)
        tell(entry);
}

// The listener may declare new rows: it is handed a copy of the row, and nothing is touched after it.
void FormTableViewController::tell(const Entry& entry) const
{
    if (!listener_)
        return;
    const FormRow row = entry.row;
    listener_(row);
}

// Asks the model for each row's value, disclosures and infos included, and shows it; the listener
// is not told.
void FormTableViewController::load()
{
    if (!load_)
        return;
    for (Entry& entry : entries_) {
        entry.value = load_(entry.row);
        show(entry);
    }
}

// Ends typing in one of the form's own fields before anything is saved: the field's end-of-editing
// event carries the text through typedValue and userChanged into the entry. Without that step the
// last edit would be missing from the saved values.
void FormTableViewController::save()
{
    UIResponder* typing = UIResponder::currentFirstResponder();
    for (const Entry& entry : entries_)
        if ((entry.row.kind == FormRow::Kind::number || entry.row.kind == FormRow::Kind::text) &&
            typing == inputCell(entry)->textField()) {
            typing->resignFirstResponder();
            // Ending the edit may tell the listener, which may declare new rows, so the loop must
            // not go on with its old iterator.
            break;
        }
    if (!save_)
        return;
    for (const Entry& entry : entries_)
        if (entry.row.kind != FormRow::Kind::disclosure && entry.row.kind != FormRow::Kind::info)
            save_(entry.row, entry.value);
}

// The first row with the key wins, here and in entryWithKey. An unknown key gives the empty value,
// the same as an empty number does.
FormValue FormTableViewController::value(const std::string& key) const
{
    for (const Entry& entry : entries_)
        if (entry.row.key == key)
            return entry.value;
    return {};
}

FormTableViewController::Entry* FormTableViewController::entryWithKey(const std::string& key)
{
    for (Entry& entry : entries_)
        if (entry.row.key == key)
            return &entry;
    return nullptr;
}

// For changes made by the program: the row shows the value, but the listener is not told. An
// unknown key is ignored.
void FormTableViewController::setValue(const std::string& key, FormValue value)
{
    if (Entry* entry = entryWithKey(key)) {
        entry->value = std::move(value);
        show(*entry);
    }
}

// For a choice this is the cell of its first option; an unknown key gives null.
UITableViewCell* FormTableViewController::cell(const std::string& key)
{
    Entry* entry = entryWithKey(key);
    return entry ? entry->cells.front().get() : nullptr;
}

// Reaches every option of a choice, not just the first. The value stays as it is and is still
// saved.
void FormTableViewController::setEnabled(const std::string& key, bool enabled)
{
    Entry* entry = entryWithKey(key);
    if (!entry)
        return;
    for (const Ref<UITableViewCell>& cell : entry->cells) {
        cell->setUserInteractionEnabled(enabled);
        // Rows without a switch or slider have no control here; the cast then gives null and only
        // the cell is changed.
        if (auto* control = dynamic_cast<UIControl*>(cell->accessoryView()))
            control->setEnabled(enabled);
    }
}

// ---- table ------------------------------------------------------------------------------

const FormTableViewController::Line* FormTableViewController::lineAt(const NSIndexPath* indexPath) const
{
    // The indices stay signed until they are checked, because -1 converted to size_t would become
    // a huge number.
    const long section = indexPath->section();
    const long row = indexPath->row();
    if (section < 0 || section >= static_cast<long>(sections_.size()))
        return nullptr;
    const std::vector<Line>& lines = sections_[static_cast<std::size_t>(section)].lines;
    return row >= 0 && row < static_cast<long>(lines.size()) ? &lines[static_cast<std::size_t>(row)] : nullptr;
}

long FormTableViewController::numberOfSectionsInTableView(UITableView*) { return static_cast<long>(sections_.size()); }

long FormTableViewController::tableView_numberOfRowsInSection(UITableView*, long section)
{
    if (section < 0 || section >= static_cast<long>(sections_.size()))
        return 0;
    return static_cast<long>(sections_[static_cast<std::size_t>(section)].lines.size());
}

Ref<UITableViewCell> FormTableViewController::tableView_cellForRowAtIndexPath(UITableView*, NSIndexPath* indexPath)
{
    const Line* line = lineAt(indexPath);
    // Hands out the kept cell itself, so its state survives scrolling and does not have to be
    // filled in again.
    return line ? entries_[line->entry].cells[line->option] : nullptr;
}

Ref<NSString> FormTableViewController::tableView_titleForHeaderInSection(UITableView*, long section)
{
    if (section < 0 || section >= static_cast<long>(sections_.size()))
        return nullptr;
    const std::string& header = sections_[static_cast<std::size_t>(section)].header;
    return header.empty() ? nullptr : nsString(header);
}

// Takes the line from the tapped position and acts by kind: a check flips, a choice takes the
// tapped option's index, and a disclosure only tells the listener. The other kinds do nothing
// here, as they change through their own controls or not at all.
void FormTableViewController::tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath, true);
    const Line* line = lineAt(indexPath);
    if (!line)
        return;
    Entry& entry = entries_[line->entry];
    if (entry.row.kind == FormRow::Kind::check) {
        const bool* on = std::get_if<bool>(&entry.value);
        // An empty value counts as off, so the first tap turns the row on.
        userChanged(entry, !(on && *on));
    } else if (entry.row.kind == FormRow::Kind::choice)
        userChanged(entry, static_cast<long>(line->option));
    else if (entry.row.kind == FormRow::Kind::disclosure)
        tell(entry);
}

bool FormTableViewController::tableView_canMoveRowAtIndexPath(UITableView*, NSIndexPath* indexPath)
{
    // Rows can be moved only in a section that was declared with a handler for it.
    return lineAt(indexPath) && sections_[static_cast<std::size_t>(indexPath->section())].moved;
}

// Reorders the lines within one section and then reports the old and new positions. The entries
// keep their order, so save still goes through the rows as they were declared.
void FormTableViewController::tableView_moveRowAtIndexPath(UITableView*, NSIndexPath* from, NSIndexPath* to)
{
    if (!lineAt(from) || from->section() != to->section())
        return;
    Lines& section = sections_[static_cast<std::size_t>(from->section())];
    if (!section.moved)
        return;
    const std::size_t old = static_cast<std::size_t>(from->row());
    // The section has at least one line, as lineAt found the moved one, so this cannot wrap below
    // zero.
    const std::size_t last = section.lines.size() - 1;
    // Keeps the target inside the section: among four lines, a target of 9 becomes 3 and a
    // negative one 0.
    const std::size_t place = to->row() < 0 ? 0 : std::min(static_cast<std::size_t>(to->row()), last);
    const Line moved = section.lines[old];
    section.lines.erase(section.lines.begin() + static_cast<std::ptrdiff_t>(old));
    // The place counts positions after the removal, so it is where the line ends up: moving A in A
    // B C D from 0 to 2 gives B C A D.
    section.lines.insert(section.lines.begin() + static_cast<std::ptrdiff_t>(place), moved);
    // The handler may declare the rows again: it gets a copy, and nothing is touched after it.
    const auto handler = section.moved;
    handler(old, place);
}
