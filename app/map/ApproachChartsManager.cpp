/*
 * Chooses the approach chart to lay on the map and looks after the chart folders on disk. The mode
 * setting, the route and a repeating search for the nearest aerodrome feed filterWaypointsDataset,
 * which rebuilds the set of relevant aerodromes with their charts. checkForVTCInVicinity searches
 * that set around a given rectangle, hands the chart found to the map and tells the view which
 * alternatives it has. Listing, importing and deleting files work on the folders directly and
 * leave that set as it is. The state has no lock and the timers run on the main run loop, so calls
 * belong on that thread.
 */
#include "app/map/ApproachChartsManager.h"

#include <algorithm>
#include <filesystem>
#include <random>

#include <atomic>

#include "app/map/ApproachChartsView.h"
#include "app/map/MapManager.h"
#include "pelindor/aerodata/GeoUtilities.h"
#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/NSUserDefaults.h"
#include "qlx/core/BaseAutoreleasePool.h"
#include "qlx/core/BaseString.h"
#include "qlx/localisation/BaseLocalizationManager.h"
#include "qlx/storage/StoragePathsObjc.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kModeKey = "autoAppCharts";
// The settings screens' announcement that the units or chart options changed.
constexpr const char* kUnitsChangedNotification = "UnitsChanged";
// A plain pointer that doesn't own the manager; it is null until setSharedManager is called, so
// users have to check it.
std::atomic<ApproachChartsManager*> installed {nullptr};
constexpr double kMetresPerNauticalMile = 1852;
// The search's starting limit in nautical miles, larger than any distance on Earth.
constexpr double kNoAerodrome = 9999999;

std::string localized(const char* key) { return localizedNSString(nsString(key).get())->text(); }

// Without a stored number the mode is 0, in which charts are not chosen automatically.
int modeSetting()
{
    auto* value = dynamic_cast<NSNumber*>(NSUserDefaults::standardUserDefaults()->objectForKey(nsString(kModeKey).get()).get());
    return value ? int(value->longLongValue()) : 0;
}

// Type 0, which numberOf gives for a missing or non-numeric type, is not among these, so such a
// record is passed over.
bool isAerodromeType(long long type) { return type == 1 || type == 4 || type == 5 || type == 6 || type == 7; }

// The sub-folder names of a folder, sorted.
std::vector<std::string> subFolders(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    // With the error_code a missing folder gives an empty list instead of an exception.
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.is_directory(error))
            names.push_back(entry.path().filename().string());
    // Directory iteration has no set order; sorting keeps the list stable from one call to the
    // next.
    std::sort(names.begin(), names.end());
    return names;
}

// A folder name taken from outside: one path component, nothing that
// climbs or names the folder itself.
bool isOneComponent(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

std::string escaped(const std::string& value)
{
    // The pool frees the temporary strings on return. The result is copied into a std::string
    // before that, since the view points into one of them.
    BaseAutoreleasePool pool;
    return std::string(BaseString::stringWithCString(value.c_str())->stringByAddingPercentEscapes()->view());
}

std::string unescaped(const std::string& value)
{
    BaseAutoreleasePool pool;
    return std::string(BaseString::stringWithCString(value.c_str())->stringByRemovingPercentEscapes()->view());
}

// The chart folder in the private persistent area when the platform keeps
// it out of the backup and the move succeeds, else in the caches.
std::string chartsFolderNamed(const char* name)
{
    Ref<NSString> folder = nsString(name);
    if (StoragePathsObjc::noBackupAttributeAvailable() && StoragePathsObjc::migrateFromCachedToPrivatePersistent(folder.get()))
        if (Ref<NSString> path = StoragePathsObjc::privatePersistentFolderNamed(folder.get()))
            return path->text();
    // Reached when the private area is not available, the move fails or the private folder has no
    // path.
    Ref<NSString> cached = StoragePathsObjc::cachedFolderNamed(folder.get());
    return cached ? cached->text() : std::string();
}

// The aerodrome identifier a chart PDF's file name names.
std::string identifierOfChartName(const std::string& name)
{
    // Example: "us-ca12-vac_1.pdf" loses its extension and splits at the dashes into three pieces;
    // the first two are joined again as "us-ca12", and the result is "US-CA12". "lfpo_vac.pdf" has
    // no dash, is cut at the underscore and gives "LFPO".
    std::string stem = fs::path(name).stem().string();
    std::vector<std::string> pieces;
    for (std::size_t start = 0;;) {
        const std::size_t dash = stem.find('-', start);
        pieces.push_back(stem.substr(start, dash == std::string::npos ? std::string::npos : dash - start));
        if (dash == std::string::npos)
            break;
        start = dash + 1;
    }
    // With one dash or none the stem stays whole here, and just the cut at the first underscore or
    // space applies.
    if (pieces.size() > 2)
        stem = pieces[0] + "-" + pieces[1];
    std::replace(stem.begin(), stem.end(), '_', ' ');
    stem = stem.substr(0, stem.find(' '));
    // The parameter is an unsigned char because toupper is undefined for negative values, which a
    // plain char can hold for bytes outside ASCII.
    std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return stem;
}

// Moves the file to the destination through a temporary name beside it, so
// that an existing file there is only replaced by a complete new one.
bool moveReplacing(const std::string& from, const std::string& to)
{
    std::random_device random;
    // The temporary file lies in the destination's own folder, so that the last rename stays
    // within one file system. The random number keeps two imports from sharing a name.
    const fs::path temporary = fs::path(to).parent_path() / (".import-" + std::to_string(random()) + ".part");
    std::error_code error;
    fs::rename(from, temporary, error);
    // Remembers which way the file came, because undoing and finishing differ: after a copy the
    // original is still in place, after a rename the temporary file is the original.
    const bool copied = bool(error);
    if (copied) {
        // Another file system: copy, and let the original go only at the end.
        error.clear();
        fs::copy_file(from, temporary, error);
        if (error) {
            fs::remove(temporary, error);
            return false;
        }
    }
    fs::rename(temporary, to, error);
    if (error) {
        std::error_code ignored;
        // A copy is thrown away, while a renamed original goes back to where it came from. The
        // separate error code keeps this clean-up apart from the failure being handled.
        if (copied)
            fs::remove(temporary, ignored);
        else
            fs::rename(temporary, from, ignored);
        return false;
    }
    if (copied)
        fs::remove(from, error);
    return true;
}

NSObject* valueOf(const NSDictionary* record, const char* key)
{
    return record->objectForKey(nsString(key).get()).get();
}

// A missing key and a value that is no number both read as 0.
double numberOf(const NSDictionary* record, const char* key)
{
    auto* number = dynamic_cast<NSNumber*>(valueOf(record, key));
    return number ? number->doubleValue() : 0;
}

NSString* identifierOf(const NSDictionary* record) { return dynamic_cast<NSString*>(valueOf(record, "waypoint_id")); }

NSArray* chartsOf(const NSDictionary* waypoint)
{
    return dynamic_cast<NSArray*>(waypoint->objectForKey(nsString("charts").get()).get());
}

} // namespace

ApproachChartsManager::Folders ApproachChartsManager::Folders::standard(const std::string& userChartsFolder)
{
    return {chartsFolderNamed("app_charts"), chartsFolderNamed("app_charts_ifr"), userChartsFolder};
}

ApproachChartsManager* ApproachChartsManager::sharedManager() { return installed.load(); }

void ApproachChartsManager::setSharedManager(ApproachChartsManager* manager) { installed = manager; }

const std::vector<std::string>& ApproachChartsManager::values()
{
    // The position in this list is the stored mode number, the one filterWaypointsDataset switches
    // on: 0 manual, 1 both ends of the route, 2 the whole route, 3 the nearest aerodrome.
    // Reordering the texts would change what a saved setting means.
    static const std::vector<std::string> options = {"Manual", "Auto - dep/arr AD", "Auto - route AD",
                                                     "Auto - nearest AD"};
    return options;
}

// The mode is read here so that reloadSettings has something to compare with. The timer first
// fires after ten seconds; until then no nearest aerodrome is known unless a setting change or a
// caller supplies one.
ApproachChartsManager::ApproachChartsManager(MapManager& map, Folders folders, Airports airports)
    : map_(map), folders_(std::move(folders)), airports_(std::move(airports)), autoDisplayApp_(modeSetting())
{
    NSNotificationCenter::defaultCenter()->addObserver(
        this, [this](NSNotification*) { reloadSettings(); }, nsString(kUnitsChangedNotification).get(),
        nullptr);
    lookForNearestTimer_ = NSTimer::timerWithTimeInterval(10, true, [this](NSTimer*) { updateNearest(); });
    NSRunLoop::mainRunLoop()->addTimer(lookForNearestTimer_);
}

ApproachChartsManager::~ApproachChartsManager()
{
    // The callbacks capture this, so both timers and the observer have to be gone before the
    // members are.
    lookForNearestTimer_->invalidate();
    if (displayUpdateTimer_)
        displayUpdateTimer_->invalidate();
    NSNotificationCenter::defaultCenter()->removeObserver(this);
}

void ApproachChartsManager::reloadSettings()
{
    const int mode = modeSetting();
    // The notification is also posted by screens that leave the mode alone, such as the airspace
    // options; without this test their closing would take the chart off the map.
    if (mode == autoDisplayApp_)
        return;
    autoDisplayApp_ = mode;
    map_.clearApproachChart();
    // updateNearest filters again just when the aerodrome differs, so the new mode needs the
    // explicit call after it as well.
    updateNearest();
    filterWaypointsDataset();
}

void ApproachChartsManager::updateNearest()
{
    // The search function may be left empty, which counts as no aerodrome found.
    Ref<NSMutableDictionary> nearest = airports_.findNearestLandingArea ? airports_.findNearestLandingArea() : nullptr;
    setNearestAirport(nearest ? NSMutableDictionary::dictionaryWithDictionary(nearest.get()) : nullptr);
}

void ApproachChartsManager::setNearestAirport(Ref<NSMutableDictionary> airport)
{
    // Two nulls or two equal records are the same aerodrome. Stopping here spares reading the
    // chart files from disk again at each ten-second tick.
    const bool same = airport ? nearestAirport_ && nearestAirport_->isEqual(airport.get()) : !nearestAirport_;
    if (same)
        return;
    nearestAirport_ = std::move(airport);
    filterWaypointsDataset();
}

void ApproachChartsManager::setSourceAndDestinationWaypoint(const std::vector<Ref<NSDictionary>>& waypoints)
{
    routePoints_ = waypoints;
    filterWaypointsDataset();
}

void ApproachChartsManager::filterWaypointsDataset()
{
    // Both collections are rebuilt from nothing, so aerodromes of an earlier route or mode don't
    // linger. In mode 0 they stay empty.
    destinationCharts_.clear();
    relatedWaypoints_.clear();
    switch (autoDisplayApp_) {
    case 3:
        affectPointtoRelevantSet(nearestAirport_.get());
        break;
    case 2:
        for (const Ref<NSDictionary>& point : routePoints_)
            affectPointtoRelevantSet(point.get());
        break;
    case 1:
        if (!routePoints_.empty()) {
            affectPointtoRelevantSet(routePoints_.front().get());
            affectPointtoRelevantSet(routePoints_.back().get());
        }
        break;
    default:
        break;
    }
}

void ApproachChartsManager::affectPointtoRelevantSet(const NSDictionary* waypoint)
{
    // Points without an accepted type or without a text identifier are skipped; a route may well
    // contain such points.
    if (!waypoint || !isAerodromeType((long long)numberOf(waypoint, "waypoint_type")) || !identifierOf(waypoint))
        return;
    const std::string identifier = identifierOf(waypoint)->text();
    const std::vector<Ref<CalibratedChart>> charts = approachChartsForIdentifier(identifier);
    Ref<NSMutableArray> list = NSMutableArray::arrayWithCapacity(charts.size());
    for (const Ref<CalibratedChart>& chart : charts)
        list->addObject(chart);
    // The charts go into a copy, so that the caller's waypoint record is not altered. An aerodrome
    // without charts is entered too, with an empty list.
    Ref<NSMutableDictionary> copy = NSMutableDictionary::dictionaryWithDictionary(waypoint);
    copy->setObject(list, nsString("charts"));
    relatedWaypoints_[identifier] = copy;
    destinationCharts_.insert(destinationCharts_.end(), charts.begin(), charts.end());
}

std::vector<Ref<CalibratedChart>> ApproachChartsManager::chartsIn(const std::string& folder)
{
    std::vector<Ref<CalibratedChart>> charts;
    charts.reserve(10);
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (entry.path().extension() == ".cac")
            if (Ref<CalibratedChart> chart = CalibratedChart::chartWithContentsOfFile(entry.path().string()))
                charts.push_back(chart);
    // Smallest radius first: chartInVicinity takes the first chart that reaches far enough, so
    // this order makes it prefer the closest fitting one. Charts of equal radius keep the order in
    // which they were read.
    std::stable_sort(charts.begin(), charts.end(),
                     [](const Ref<CalibratedChart>& a, const Ref<CalibratedChart>& b) { return a->maxRadius < b->maxRadius; });
    return charts;
}

std::vector<Ref<CalibratedChart>> ApproachChartsManager::approachChartsForIdentifier(const std::string& identifier) const
{
    // The identifier becomes part of a path, so one with a slash or a climbing name gives no
    // charts instead of reading another folder.
    return isOneComponent(identifier) ? chartsIn(folders_.vfr + "/" + identifier) : std::vector<Ref<CalibratedChart>>();
}

std::vector<Ref<CalibratedChart>> ApproachChartsManager::ifr_approachChartsForIdentifier(const std::string& identifier) const
{
    return isOneComponent(identifier) ? chartsIn(folders_.ifr + "/" + identifier) : std::vector<Ref<CalibratedChart>>();
}

std::vector<std::string> ApproachChartsManager::documentsForIdentifier(const std::string& identifier) const
{
    if (!isOneComponent(identifier))
        return {};
    std::map<std::string, std::string> byName;
    // The order decides between files of the same name: a later root overwrites an earlier one, so
    // the VFR folder wins over the IFR folder, and that over the user's.
    for (const std::string& root : {folders_.user, folders_.ifr, folders_.vfr}) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(root + "/" + identifier, error)) {
            const std::string name = entry.path().filename().string();
            // Names starting with "._" are the companion files macOS writes beside the real ones
            // on foreign file systems, not documents.
            if ((name.ends_with("pdf") || name.ends_with("PDF")) && !name.starts_with("._"))
                byName[name] = entry.path().string();
        }
    }
    std::vector<std::pair<std::string, std::string>> sorted(byName.begin(), byName.end());
    // The localized standard order: case and accents aside, numbers by value.
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return nsString(a.first)->localizedStandardCompare(nsString(b.first).get()) < 0;
    });
    std::vector<std::string> paths;
    for (const auto& [name, path] : sorted)
        paths.push_back(path);
    return paths;
}

std::optional<std::pair<std::string, double>> ApproachChartsManager::identifierInVicinity(CGRect rect) const
{
    // The rectangle is in degrees, x being longitude and y latitude; its centre is the point
    // measured from.
    const double longitude = CGRectGetMidX(rect), latitude = CGRectGetMidY(rect);
    std::optional<std::pair<std::string, double>> nearest;
    for (const auto& [identifier, waypoint] : relatedWaypoints_) {
        const double distance =
            GeoUtilities::distanceBetween(latitude, longitude, numberOf(waypoint.get(), "waypoint_latitude"),
                                          numberOf(waypoint.get(), "waypoint_longitude")) /
            kMetresPerNauticalMile;
        // Distances are in nautical miles by now: 18520 m count as 10. On a tie the aerodrome met
        // first stays.
        if (distance < (nearest ? nearest->second : kNoAerodrome))
            nearest = {identifier, distance};
    }
    return nearest;
}

Ref<CalibratedChart> ApproachChartsManager::chartInVicinity(CGRect rect)
{
    const auto nearest = identifierInVicinity(rect);
    if (!nearest)
        return {};
    // Just the nearest aerodrome is looked at. If it has no chart that reaches, the result is null
    // even when one further away has.
    NSArray* charts = chartsOf(relatedWaypoints_.at(nearest->first).get());
    Ref<CalibratedChart> chosen;
    for (std::size_t i = 0; charts && i < charts->count() && !chosen; ++i) {
        auto* chart = static_cast<CalibratedChart*>(charts->objectAtIndex(i).get());
        // A chart is chosen up to twice its radius away. With radii 3 and 10 and a distance of 8,
        // the first fails (8 > 6) and the second is taken (8 <= 20).
        if (nearest->second <= 2 * chart->maxRadius)
            chosen = chart;
    }
    // Alternatives are worked out once and stay on the chart object, which also preserves the
    // pilot's selection on later calls. A chart without a tag gets none, as the tag is their key.
    if (!chosen || !chosen->alternateCharts.empty() || chosen->tag.empty())
        return chosen;
    for (std::size_t i = 0; i < charts->count(); ++i) {
        auto* other = static_cast<CalibratedChart*>(charts->objectAtIndex(i).get());
        // Scales are compared as whole numbers, the fraction cut off. The first other chart of the
        // same scale becomes the second alternative, and the search ends there.
        if (other != chosen.get() && (long long)other->chartScale == (long long)chosen->chartScale) {
            chosen->alternateCharts = {{chosen->tag, chosen->imagePath}, {other->tag, other->imagePath}};
            chosen->selectedChart = chosen->tag;
            break;
        }
    }
    return chosen;
}

void ApproachChartsManager::checkForVTCInVicinity(CGRect rect, ApproachChartsView* view)
{
    // In mode 0, or while a chart picked by hand is up, the map is left alone.
    if (autoDisplayApp_ == 0 || manualMode_)
        return;
    std::vector<std::string> alternatives;
    std::string current;
    if (Ref<CalibratedChart> chart = chartInVicinity(rect)) {
        // Nothing to do when the chart is on the map already, or when it is the one just hidden.
        // Without the second test a hidden chart would return at the next check.
        if (chart == map_.cachedApproachChart() || chart->tag == hiddenChart_)
            return;
        // Another chart is in reach, so the hidden one has been left behind and may be shown again
        // on a later approach.
        hiddenChart_.clear();
        for (const auto& [tag, path] : chart->alternateCharts)
            alternatives.push_back(tag);
        current = chart->selectedChart;
        map_.clearApproachChart();
        map_.setCachedApproachChart(chart);
    } else {
        hiddenChart_.clear();
        // With no chart in reach, the one on the map stays until it is out of sight, so it doesn't
        // vanish while still being looked at. Past this line the empty alternatives hide the
        // view's button.
        if (!map_.cachedApproachChart() || !map_.currentChartOutOfSight())
            return;
        map_.clearApproachChart();
    }
    if (!view)
        return;
    view->setAltApproachCharts(alternatives, current);
    // A timer of the manager's own, so that none fires once it is gone.
    if (displayUpdateTimer_)
        displayUpdateTimer_->invalidate();
    displayUpdateView_ = view;
    // One shot, half a second later; a newer change has cancelled the previous one, so quick
    // changes end in a single update. The lambda holds a bare pointer, so a view must be passed to
    // forgetView before it is destroyed.
    displayUpdateTimer_ = NSTimer::timerWithTimeInterval(0.5, false, [view](NSTimer*) { view->updateDisplay(); });
    NSRunLoop::mainRunLoop()->addTimer(displayUpdateTimer_);
}

void ApproachChartsManager::forgetView(ApproachChartsView* view)
{
    // A timer set for another view is left running.
    if (!displayUpdateTimer_ || view != displayUpdateView_)
        return;
    displayUpdateTimer_->invalidate();
    displayUpdateTimer_.reset();
    displayUpdateView_ = nullptr;
}

void ApproachChartsManager::hideDisplayedChart(ApproachChartsView* view)
{
    // A chart the pilot picked ends with its hiding: the choice is automatic again.
    manualMode_ = false;
    Ref<CalibratedChart> chart = map_.cachedApproachChart();
    if (!chart)
        return;
    // Remembered by tag, so that checkForVTCInVicinity doesn't put the same chart straight back.
    hiddenChart_ = chart->tag;
    map_.clearApproachChart();
    if (view)
        view->setAltApproachCharts({}, "");
}

void ApproachChartsManager::setDisplayedChartName(const std::string& tag)
{
    // The Ref keeps the chart alive between the map's letting go of it and its being set again
    // below.
    Ref<CalibratedChart> chart = map_.cachedApproachChart();
    if (!chart)
        return;
    auto alternative = chart->alternateCharts.find(tag);
    // An unknown tag changes nothing: this test comes before the map is cleared.
    if (alternative == chart->alternateCharts.end())
        return;
    // Taken off and set again around the change of picture, so that the map receives the chart
    // with its new path.
    map_.clearApproachChart();
    chart->imagePath = alternative->second;
    chart->selectedChart = tag;
    map_.setCachedApproachChart(chart);
}

// The id joins folder name and origin, for example "LFPO - user", and is then percent-escaped.
// deleteVirtualItemWithID takes this form apart again, so separator and endings have to match on
// both sides. IFR folders are not listed.
std::vector<ApproachChartsManager::VirtualFile> ApproachChartsManager::availableVirtualFiles() const
{
    std::vector<VirtualFile> files;
    const std::string installed = localized("kApproachDocuments");
    for (const std::string& name : subFolders(folders_.vfr))
        files.push_back({name, escaped(name + " - apk"), installed});
    const std::string user = localized("kUserFiles");
    for (const std::string& name : subFolders(folders_.user))
        files.push_back({name, escaped(name + " - user"), user});
    return files;
}

bool ApproachChartsManager::deleteVirtualItemWithID(const std::string& id)
{
    const std::string plain = unescaped(id);
    const std::size_t separator = plain.find(" - ");
    const std::string name = plain.substr(0, separator);
    // The name must have at least three characters and be a single path component, since the whole
    // folder of that name is removed below.
    if (separator == std::string::npos || name.size() < 3 || !isOneComponent(name))
        return false;
    std::string root;
    if (plain.ends_with("user"))
        root = folders_.user;
    else if (plain.ends_with("apk"))
        root = folders_.vfr;
    else
        return false;
    const std::string folder = root + "/" + name;
    std::error_code error;
    // symlink_status looks at the entry itself, so a symbolic link to a folder is refused rather
    // than treated as a folder.
    if (!fs::is_directory(fs::symlink_status(folder, error)))
        return false;
    fs::remove_all(folder, error);
    if (error) {
        Diagnostics::reportFormat(Diagnostics::Level::warning, "app.map", "Unable to remove the chart folder %s: %s",
                                  folder.c_str(), error.message().c_str());
        return false;
    }
    // Called after the removal succeeded, so that a listing made in response no longer finds the
    // folder.
    if (documentsRefresh_)
        documentsRefresh_(folder);
    return true;
}

bool ApproachChartsManager::importItem(const std::string& path, std::string* resultLog)
{
    // A caller who wants no message passes null. On success the log is left untouched.
    auto fail = [resultLog](const char* key) {
        if (resultLog)
            *resultLog = localized(key);
        return false;
    };
    if (!path.ends_with("pdf") && !path.ends_with("PDF"))
        return fail("kInvalidFileType");
    const std::string name = fs::path(path).filename().string();
    // Four characters are no more than the extension, as in ".pdf", which leaves nothing to name
    // an aerodrome.
    if (name.size() <= 4)
        return fail("kUnableFindMatchingAirfield");
    const std::string identifier = identifierOfChartName(name);
    // The identifier must be a plain folder name and known to the airport lookup; without a lookup
    // function no import succeeds. This comes before the folder is created, so an unmatched file
    // leaves nothing behind.
    if (!isOneComponent(identifier) || !airports_.findAirportWithIdent || !airports_.findAirportWithIdent(identifier))
        return fail("kUnableFindMatchingAirfield");
    const std::string folder = folders_.user + "/" + identifier;
    std::error_code error;
    // A folder that already exists is no error here, so further charts for the same aerodrome join
    // it. A chart of the same name is replaced.
    fs::create_directories(folder, error);
    if (error || !moveReplacing(path, folder + "/" + name))
        return fail("kUnableInstallDoc");
    return true;
}
