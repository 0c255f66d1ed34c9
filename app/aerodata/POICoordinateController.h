// POICoordinateController: the position and elevation of a user waypoint,
// shown in the user's coordinate mode and height unit and kept in the record
// in degrees and feet. In the three geographic modes the latitude and
// longitude have fields of their own with hemisphere buttons; in the grid
// modes each field of the mode has a text row.
//
// Leaving the screen rewrites only what the pilot changed: a latitude,
// longitude, grid position or elevation whose texts are as shown stays as
// stored, so opening and leaving the screen never rounds the position.
// Minutes with decimals are shown rounded to 0.001' with the carry into the
// degrees (59.9996' is the next degree and 00.000). A cleared degree or
// decimal field takes that coordinate out of the record.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/aerodata/AbstractListController.h"
#include "app/aerodata/TextFieldCell.h"
#include "app/common/Units.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UILabel.h"

class POICoordinateController : public AbstractListController {
public:
    // The aircraft's latitude and longitude (degrees) and the ground
    // elevation under it (metres); false when there is none.
    using PositionSource = std::function<bool(double& latitude, double& longitude, double& groundMetres)>;

    // One coordinate's row in the geographic modes.
    struct AngleEntry {
        Ref<UITableViewCell> degreesCell;  // modes 0 and 2
        Ref<UIButton> sign;
        Ref<UITextField> degrees, minutes, seconds;
        Ref<UILabel> secondsMark;
        Ref<TextFieldCell> decimalCell;  // mode 1
    };

    POICoordinateController(const Units& units, PositionSource currentPosition);

    std::string nibName() const override { return "POICoordinateController"; }

    // Fills every field from the record.
    void displayCoordinates();
    // The record takes the aircraft's position and ground elevation.
    void useCurrentPosition();
    // Toggles the hemisphere the button shows.
    void swapSign(UIButton* sender);
    // "1_waypoint_coord", "2_waypoint_coord", "3_waypoint_coord", "Elevation", "Actions".
    static const std::vector<std::string>& sections();

    const AngleEntry& latitude() const noexcept { return latitude_; }
    const AngleEntry& longitude() const noexcept { return longitude_; }
    TextFieldCell* elevationCell() const noexcept { return elevationCell_.get(); }
    UILabel* elevationUnit() const noexcept { return elevationUnit_.get(); }
    // The text row of grid field i; null outside the grid modes.
    TextFieldCell* gridCell(std::size_t index) const;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidUnload() override;

    long numberOfSectionsInTableView(UITableView*) override;
    long tableView_numberOfRowsInSection(UITableView*, long) override { return 1; }
    Ref<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;
    Ref<NSString> tableView_titleForHeaderInSection(UITableView*, long section) override;
    Ref<NSString> tableView_titleForFooterInSection(UITableView*, long section) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, NSIndexPath* indexPath) override;

private:
    // Everything the fields show, to tell what the pilot changed.
    std::vector<std::string> angleTexts(const AngleEntry& entry) const;
    std::vector<std::string> gridTexts() const;
    void displayAngle(AngleEntry& entry, const char* key, const char* positive, const char* negative);
    // Writes the angle the fields hold (or removes it when they are empty).
    void takeAngle(const AngleEntry& entry, const char* key, double limit, const char* negative);
    void takeGrid();
    AngleEntry makeAngle();

    const Units& units_;
    const PositionSource currentPosition_;
    int mode_ = 0;
    long coordCount_ = 2;
    AngleEntry latitude_;
    AngleEntry longitude_;
    std::vector<Ref<TextFieldCell>> gridCells_;
    Ref<TextFieldCell> elevationCell_;
    Ref<UILabel> elevationUnit_;
    Ref<UITableViewCell> useCurrentPositionCell_;
    std::vector<std::string> shownLatitude_, shownLongitude_, shownGrid_;
    std::string shownElevation_;
};
