/*
 * Edits one runway record in a grouped table with sections for identifiers, dimensions and
 * surface. loadView builds the fixed cells, viewDidAppear fills them from the record, and
 * viewWillDisappear writes the edits back, so leaving the screen is what saves. Lengths are held
 * in the record in feet and shown in the unit that units_ selects. The chosen surface is kept as
 * an index into surfaces() until it is saved as a code.
 */
#include "app/aerodata/RunwayEditorController.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/aerodata/WaypointRecord.h"
#include "app/aerodata/RunwayVocabulary.h"
#include "platform/foundation/NSBundle.h"
#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIDevice.h"

namespace {

// These two are reciprocals: the first serves the conversion for display, the second the
// conversion on saving. They must stay matched, or a value would drift each time the editor is
// opened and closed.
constexpr double kFeetPerMetre = 3.2808399;
constexpr double kMetresPerFoot = 0.3048;

Ref<NSString> nsText(const std::string& text) { return NSString::stringWithUTF8String(text.c_str()); }

// A field without a text object counts as empty.
std::string fieldText(const UITextField* field) { return field->text() ? field->text()->text() : std::string(); }

bool isTablet() { return UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad; }

Ref<UILabel> plainLabel(CGRect frame, const std::string& text)
{
    Ref<UILabel> label = makeRef<UILabel>(frame);
    label->setText(nsText(text));
    return label;
}

} // namespace

RunwayEditorController::RunwayEditorController(const Units& units) : units_(units) {}

Ref<RunwayEditorController> RunwayEditorController::tempController()
{
    Ref<RunwayEditorController> editor = makeRef<RunwayEditorController>();
    editor->setTitle(nsText("Runway editor"));
    return editor;
}

const std::vector<std::string>& RunwayEditorController::surfaces()
{
    // The order here is the row order in the table, and selectedIndex_ points into it. The record
    // stores a code from RunwayVocabulary rather than this index, so the names must be ones that
    // class knows.
    static const std::vector<std::string> list = {"Asphalt", "Concrete", "Gravel", "Grass", "Dirt",
                                                  "Sand",    "Snow",     "Ice",    "Water"};
    return list;
}

Ref<UITextField> RunwayEditorController::numberField(CGRect frame)
{
    Ref<UITextField> field = makeRef<UITextField>(frame);
    field->setKeyboardType(UIKeyboardTypeNumbersAndPunctuation);
    field->setBorderStyle(UITextBorderStyleRoundedRect);
    // As delegate, the editor gets textFieldShouldReturn, which closes the keyboard on Return.
    field->setDelegate(this);
    return field;
}

// Returns the cell and hands its field and unit label back through the reference parameters.
// loadView passes members there, so viewDidAppear can fill them in later; the unit starts out
// empty because it is not chosen until then.
Ref<UITableViewCell> RunwayEditorController::sizeCell(const char* title, Ref<UITextField>& field, Ref<UILabel>& unit)
{
    Ref<UITableViewCell> cell = makeRef<UITableViewCell>(UITableViewCellStyleDefault, "");
    cell->setSelectionStyle(UITableViewCellSelectionStyleNone);
    field = numberField(CGRectMake(100, 7, 100, 30));
    unit = plainLabel(CGRectMake(210, 11, 80, 22), "");
    cell->contentView()->addSubview(plainLabel(CGRectMake(10, 11, 85, 22), title));
    cell->contentView()->addSubview(field);
    cell->contentView()->addSubview(unit);
    return cell;
}

void RunwayEditorController::loadView()
{
    surfaceTable_ = makeRef<UITableView>(defaultViewFrame(), UITableViewStyleGrouped);
    surfaceTable_->setDataSource(this);
    surfaceTable_->setDelegate(this);
    setView(surfaceTable_);

    // The identifier and size cells are made once and held as members instead of being recycled,
    // so typed text stays in its fields when a surface tap reloads the table.
    identifiersCell_ = makeRef<UITableViewCell>(UITableViewCellStyleDefault, "");
    identifiersCell_->setSelectionStyle(UITableViewCellSelectionStyleNone);
    id1_ = numberField(CGRectMake(20, 7, 110, 30));
    id2_ = numberField(CGRectMake(160, 7, 110, 30));
    identifiersCell_->contentView()->addSubview(id1_);
    identifiersCell_->contentView()->addSubview(plainLabel(CGRectMake(140, 11, 15, 22), "/"));
    identifiersCell_->contentView()->addSubview(id2_);
    lengthCell_ = sizeCell("Length", length_, lengthUnit_);
    widthCell_ = sizeCell("Width", width_, widthUnit_);
    if (isTablet())
        setContentSizeForViewInPopover(CGSizeMake(320, 480));
}

void RunwayEditorController::viewDidAppear(bool animated)
{
    UIViewController::viewDidAppear(animated);
    const std::string designator = WaypointRecord::text(runway_.get(), "rw_id");
    const std::size_t slash = designator.find('/');
    // Splits only a designator with exactly one slash: "09/27" gives "09" and "27". With no slash
    // or several, the two fields are left untouched.
    if (slash != std::string::npos && designator.find('/', slash + 1) == std::string::npos) {
        id1_->setText(nsText(designator.substr(0, slash)));
        id2_->setText(nsText(designator.substr(slash + 1)));
    }
    // The factor is the number of display units per metre, so anything above 1 is labelled as
    // feet.
    const double factor = units_.lengthFactor();
    const std::string unit = factor > 1 ? "feet" : "meters";
    lengthUnit_->setText(nsText(unit));
    widthUnit_->setText(nsText(unit));
    // Feet are turned into metres and then into the display unit, rounded to a whole number. With
    // factor 1, 3281 ft is shown as 1000; with factor 3.2808399 the two factors cancel and 3281
    // stays.
    auto shown = [factor](long long feet) {
        return std::to_string(std::lround(static_cast<double>(feet) * factor / kFeetPerMetre));
    };
    length_->setText(nsText(shown(WaypointRecord::integer(runway_.get(), "len_ft"))));
    width_->setText(nsText(shown(WaypointRecord::integer(runway_.get(), "wid_ft"))));
    const std::string surface =
        RunwayVocabulary::surfaceForSurfaceID(WaypointRecord::integer(runway_.get(), "sfc_ty"));
    auto found = std::find(surfaces().begin(), surfaces().end(), surface);
    // A surface that is not in the list gives -1, which matches no row, so no checkmark is shown.
    selectedIndex_ = found == surfaces().end() ? -1 : static_cast<long>(found - surfaces().begin());
    surfaceTable_->reloadData();
}

void RunwayEditorController::viewWillDisappear(bool animated)
{
    UIViewController::viewWillDisappear(animated);
    // The text fields do not exist until loadView has run.
    if (!isViewLoaded())
        return;
    // strtol reads leading digits and stops at the first other character, so "45.7" gives 45 and
    // an empty field gives 0.
    const long lengthValue = std::strtol(fieldText(length_.get()).c_str(), nullptr, 10);
    const long widthValue = std::strtol(fieldText(width_.get()).c_str(), nullptr, 10);
    for (UITextField* field : {id1_.get(), id2_.get(), length_.get(), width_.get()})
        field->resignFirstResponder();
    if (!runway_)
        return;
    // Display units per foot, the inverse of the conversion in viewDidAppear. With factor 1 it is
    // 0.3048, so an entry of 1000 metres is stored as 1000 / 0.3048, rounded to 3281 ft.
    const double perFoot = units_.lengthFactor() * kMetresPerFoot;
    WaypointRecord::setText(runway_.get(), "rw_id", fieldText(id1_.get()) + "/" + fieldText(id2_.get()));
    WaypointRecord::setText(runway_.get(), "wid_ft", std::to_string(std::lround(widthValue / perFoot)));
    WaypointRecord::setText(runway_.get(), "len_ft", std::to_string(std::lround(lengthValue / perFoot)));
    // With no surface selected, the code saved is 0. The bounds check also keeps -1 from being
    // cast to a huge unsigned index.
    const int code = selectedIndex_ >= 0 && selectedIndex_ < static_cast<long>(surfaces().size())
                         ? RunwayVocabulary::surfaceFromString(surfaces()[static_cast<std::size_t>(selectedIndex_)])
                         : 0;
    WaypointRecord::setText(runway_.get(), "sfc_ty", std::to_string(code));
}

bool RunwayEditorController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const
{
    // A tablet may rotate freely; other devices stay in upright portrait.
    return isTablet() || orientation == UIInterfaceOrientationPortrait;
}

long RunwayEditorController::tableView_numberOfRowsInSection(UITableView*, long section)
{
    switch (section) {
    case 0:
        return 1;
    case 1:
        return 2;
    default:
        return static_cast<long>(surfaces().size());
    }
}

Ref<NSString> RunwayEditorController::tableView_titleForHeaderInSection(UITableView*, long section)
{
    static const char* const titles[] = {"Identifiers", "Dimensions", "Surface"};
    // A section outside the three titles gets no header instead of reading past the array.
    return section >= 0 && section < 3 ? nsText(titles[section]) : nullptr;
}

Ref<UITableViewCell> RunwayEditorController::tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                              NSIndexPath* indexPath)
{
    // Sections 0 and 1 return the prebuilt cells; the surface rows below go through the reuse
    // queue.
    if (indexPath->section() == 0)
        return identifiersCell_;
    if (indexPath->section() == 1)
        return indexPath->row() == 0 ? lengthCell_ : widthCell_;
    Ref<UITableViewCell> cell = tableView->dequeueReusableCellWithIdentifier("plainCell");
    if (!cell)
        cell = makeRef<UITableViewCell>(UITableViewCellStyleDefault, "plainCell");
    const long row = indexPath->row();
    if (row >= 0 && row < static_cast<long>(surfaces().size())) {
        Ref<NSString> key = nsText(surfaces()[static_cast<std::size_t>(row)]);
        // The English name is both the lookup key and the fallback text. Only the label is
        // translated, so the saved surface does not depend on the device's language.
        cell->textLabel()->setText(NSBundle::mainBundle()->localizedStringForKey(key.get(), key.get(), ""));
    }
    // Set in both cases, because a recycled cell may still carry the checkmark of the row it
    // showed before.
    cell->setAccessoryType(row == selectedIndex_ ? UITableViewCellAccessoryCheckmark : UITableViewCellAccessoryNone);
    return cell;
}

void RunwayEditorController::tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath)
{
    if (indexPath->section() == 2) {
        selectedIndex_ = indexPath->row();
        // Reloading redraws the rows, which moves the checkmark from the old choice to the new
        // one. The record itself is not changed until the view disappears.
        tableView->reloadData();
    }
    tableView->deselectRowAtIndexPath(indexPath, true);
}

bool RunwayEditorController::textFieldShouldReturn(UITextField* textField)
{
    textField->resignFirstResponder();
    return true;
}
