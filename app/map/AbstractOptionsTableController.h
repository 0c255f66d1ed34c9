// AbstractOptionsTableController: the base of the map's option screens, a
// form of declared rows: on a tablet the popover's size, elsewhere a "Done"
// button that closes the screen; portrait only on a phone; rows tinted one
// in two. A screen reads its settings when it shows and writes them when it
// leaves, through the form's model. Main thread only.
#pragma once

#include <string>

#include "kit/ui/FormTableViewController.h"

struct AppContext;
class MapManager;
class MapState;
class UIImage;

class AbstractOptionsTableController : public FormTableViewController {
public:
    static constexpr double kPopoverWidth = 320, kPopoverHeight = 352;

    // The bundle's picture named after the row's content key ("%@.png").
    static Ref<UIImage> imageForContent(const std::string& key);

    // The screens made before start-up hands out contexts (the tablet's map
    // button) are given none, and work on the shared map state.
    AbstractOptionsTableController(const AppContext* context, MapManager* maps);

    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) const override;
    void tableView_willDisplayCell(UITableView* tableView, UITableViewCell* cell, NSIndexPath* indexPath) override;
    // Dismisses the screen shown modally.
    void close();

protected:
    const AppContext* context() const noexcept { return context_; }
    MapState& mapState() const;
    // The map's sources and tiles: the shared manager unless one was given.
    MapManager& maps() const;
    MapManager* givenMaps() const noexcept { return maps_; }
    // Pushes the screen when this one is the top of its navigation stack.
    void push(Ref<UIViewController> screen);

private:
    const AppContext* context_;
    MapManager* maps_;
};
