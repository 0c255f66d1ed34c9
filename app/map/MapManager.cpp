#include "app/map/MapManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>

#include "app/map/MapManagerView.h"
#include "app/store/MapStore.h"
#include "kit/ui/UIScreenCompatibility.h"
#include "pelindor/maprender/GeoGridCell.h"
#include "platform/diagnostics/Diagnostics.h"
#include "platform/foundation/DeviceHome.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSNotification.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSStringFromText.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/CATransaction.h"
#include "platform/ui/UIImage.h"

namespace {

constexpr const char* kSortOrderKey = "maps_sort_order";
constexpr const char* kEnabledKey = "maps_enabled";
constexpr const char* kTerrainDisabledKey = "terrainDisabled";
constexpr std::size_t kMaxEnabledMaps = 100;
constexpr double kEdgeStep = 15;

template <typename... Args>
void report(const char* format, Args... args)
{
    Diagnostics::reportFormat(Diagnostics::Level::warning, "app.map", format, args...);
}

std::vector<std::string> stringsForKey(NSUserDefaults* defaults, const char* key)
{
    std::vector<std::string> strings;
    auto* array = dynamic_cast<NSArray*>(defaults->objectForKey(nsString(key).get()).get());
    for (std::size_t i = 0; array && i < array->count(); ++i)
        if (auto* name = dynamic_cast<NSString*>(array->objectAtIndex(i).get()))
            strings.push_back(name->text());
    return strings;
}

void setStringsForKey(NSUserDefaults* defaults, const char* key, const std::vector<std::string>& strings)
{
    Ref<NSMutableArray> array = NSMutableArray::arrayWithCapacity(strings.size());
    for (const std::string& value : strings)
        array->addObject(nsString(value));
    defaults->setObject(array, nsString(key));
}

bool terrainDisabledSetting()
{
    auto* value = dynamic_cast<NSNumber*>(
        NSUserDefaults::standardUserDefaults()->objectForKey(nsString(kTerrainDisabledKey).get()).get());
    return value && value->boolValue();
}

// A folder's entry names, sorted so that a scan is repeatable.
std::vector<std::string> entriesOf(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool isFolder(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

std::string userInfoText(NSNotification* notification, const char* key)
{
    const NSDictionary* info = notification->userInfo();
    auto* value = info ? dynamic_cast<NSString*>(info->objectForKey(nsString(key).get()).get()) : nullptr;
    return value ? value->text() : std::string();
}

bool boxesOverlap(CGRect a, CGRect b)
{
    return a.origin.x < b.origin.x + b.size.width && b.origin.x < a.origin.x + a.size.width &&
           a.origin.y < b.origin.y + b.size.height && b.origin.y < a.origin.y + a.size.height;
}

} // namespace

MapManager::Folders MapManager::Folders::standard()
{
    const std::string caches = DeviceHome::cachesPath();
    return {caches + "/map", caches + "/addon_maps", MapStore::cachedMapsPackagesPath()};
}

MapManager* MapManager::sharedManager()
{
    static MapManager* const manager = [] {
        auto* made = new MapManager(Folders::standard());
        MapTileServices::shared()->enqueue([made] { made->scanForAddonMaps(); });
        return made;
    }();
    return manager;
}

std::string MapManager::mapPackagesPath()
{
    const std::string path = DeviceHome::documentsPath() + "/Maps";
    if (!NSFileManager::createFolder(path, nullptr))
        report("Unable to create the map packages folder %s", path.c_str());
    return path;
}

int MapManager::minWeightForScale(double scale)
{
    // One thinning rule for the map and the cells that draw the symbols.
    return GeoGridCell::minimumWaypointWeight(scale);
}

bool MapManager::rectIntersectsPath(CGRect rect, const CGPath* path)
{
    const double x = rect.origin.x, y = rect.origin.y, w = rect.size.width, h = rect.size.height;
    auto inside = [path](double px, double py) { return CGPathContainsPoint(path, nullptr, CGPointMake(px, py), true); };
    for (double px = x; px < x + w; px += kEdgeStep)
        if (inside(px, y) || inside(px, y + h))
            return true;
    for (double py = y; py < y + h; py += kEdgeStep)
        if (inside(x, py) || inside(x + w, py))
            return true;
    // No edge point inside: only a region small enough to lie within the
    // rectangle can still touch it.
    const CGRect bounds = CGPathGetPathBoundingBox(path);
    if (bounds.size.height >= h && bounds.size.width >= w)
        return false;
    return boxesOverlap(bounds, rect);
}

MapManager::MapManager(Folders folders)
    : folders_(std::move(folders)), levels_(MapLevelTable::factorForScreenScale(UIScreenCompatibility::realScale()))
{
    sources_->setTerrainDisabled(terrainDisabledSetting());
    if (!NSFileManager::createFolder(folders_.addOnMaps, nullptr))
        report("Unable to create the add-on maps folder %s", folders_.addOnMaps.c_str());
    NSNotificationCenter* center = NSNotificationCenter::defaultCenter();
    center->addObserver(
        this,
        [this](NSNotification* notification) {
            const std::string path = userInfoText(notification, "path");
            if (!path.empty())
                registerNewMap(path);
        },
        nsString("MAP_MANAGER_NEW_MAP_AVAILABLE").get(), nullptr);
    center->addObserver(
        this,
        [this](NSNotification* notification) {
            const std::string key = userInfoText(notification, "resource-key");
            for (const Ref<app::MapSourceAbstract>& source : sources_->sources())
                if (source->sourcePath().find(key) != std::string::npos) {
                    unregisterMap(source->sourcePath());
                    return;
                }
        },
        nsString("BUNDLE_WILL_REMOVE_RESOURCES").get(), nullptr);
    center->addObserver(
        this, [this](NSNotification*) { MapTileServices::shared()->enqueue([this] { scanForAddonMaps(); }); },
        nsString(kReloadMapsNotification).get(), nullptr);
}

MapManager::~MapManager() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

void MapManager::scanForAddonMaps()
{
    NSUserDefaults* defaults = NSUserDefaults::standardUserDefaults().get();
    const std::vector<std::string> order = stringsForKey(defaults, kSortOrderKey);
    std::vector<std::string> enabled = stringsForKey(defaults, kEnabledKey);
    if (enabled.size() > kMaxEnabledMaps) {
        enabled.resize(kMaxEnabledMaps);
        setStringsForKey(defaults, kEnabledKey, enabled);
        if (!defaults->synchronize())
            report("%s", "Unable to save the enabled maps");
    }

    // By name: a later source replaces an earlier one of the same name.
    std::map<std::string, Ref<app::MapSourceAbstract>> collected;
    auto collect = [&collected](const std::string& path) {
        if (Ref<app::MapSourceAbstract> source = app::MapSourceAbstract::sourceFromPath(path))
            collected[source->sourceName()] = source;
    };
    for (const std::string& name : entriesOf(folders_.packages))
        if (!name.starts_with(".") && name.ends_with("hpk"))
            collect(folders_.packages + "/" + name);
    for (const std::string& name : entriesOf(folders_.addOnMaps))
        if (isFolder(folders_.addOnMaps + "/" + name))
            collect(folders_.addOnMaps + "/" + name);
    if (!entriesOf(folders_.builtinMaps).empty())
        collect(folders_.builtinMaps);

    std::vector<Ref<app::MapSourceAbstract>> list;
    list.reserve(collected.size());
    for (const std::string& name : order) {
        auto found = collected.find(name);
        if (found == collected.end())
            continue;
        list.push_back(found->second);
        collected.erase(found);
    }
    for (auto& [name, source] : collected)
        list.push_back(source);
    const std::set<std::string> active(enabled.begin(), enabled.end());
    for (const Ref<app::MapSourceAbstract>& source : list)
        if (active.count(source->sourceName()) && !source->setActive(true))
            report("Unable to open the map %s", source->sourcePath().c_str());
    sources_->replaceSources(std::move(list));
    NSRunLoop::performOnMainThread([this] { activeMapsListChanged(); }, false);
}

void MapManager::registerNewMap(const std::string& path)
{
    Ref<app::MapSourceAbstract> source = app::MapSourceAbstract::sourceFromPath(path);
    const bool activated = source && sources_->registerSource(source);
    saveMapsOrder();
    // The redraw waits for the main thread: no lock is held here.
    if (activated)
        NSRunLoop::performOnMainThread([this] { activeMapsListChanged(); }, true);
}

void MapManager::unregisterMap(const std::string& path)
{
    Ref<app::MapSourceAbstract> source = app::MapSourceAbstract::sourceFromPath(path);
    if (!source)
        return;
    sources_->removeSourceNamed(source->sourceName());
    saveMapsOrder();
    NSRunLoop::performOnMainThread([this] { activeMapsListChanged(); }, true);
}

void MapManager::saveMapsOrder()
{
    std::vector<std::string> order, enabled;
    for (const Ref<app::MapSourceAbstract>& source : sources_->sources()) {
        if (source->sourceName().empty())
            continue;
        order.push_back(source->sourceName());
        if (source->isActive())
            enabled.push_back(source->sourceName());
    }
    NSUserDefaults* defaults = NSUserDefaults::standardUserDefaults().get();
    setStringsForKey(defaults, kSortOrderKey, order);
    setStringsForKey(defaults, kEnabledKey, enabled);
    if (!defaults->synchronize())
        report("%s", "Unable to save the maps order");
}

void MapManager::activeMapsListChanged()
{
    std::set<int> codes;
    for (const Ref<app::MapSourceAbstract>& source : sources_->sources()) {
        if (!source->isActive())
            continue;
        const std::optional<std::set<int>>& held = source->availableLODS();
        if (!held)
            continue;
        for (int code = 8192; code >= -1; code = code > 0 ? code / 2 : code - 1)
            if (held->count(code))
                codes.insert(code);
    }
    levels_ = MapLevelTable(codes, MapLevelTable::factorForScreenScale(UIScreenCompatibility::realScale()));
    flushCachedTiles();
}

int MapManager::activeMapsCount() const
{
    int count = 0;
    for (const Ref<app::MapSourceAbstract>& source : sources_->sources())
        count += source->isActive() ? 1 : 0;
    return count;
}

void MapManager::drawMapInCurrentContext(MapManagerView* view, double longitude, double latitude, double scale,
                                         double altitude, double displayAngle)
{
    const CGRect rect = view ? view->contextRect() : CGRectMake(0, 0, 0, 0);
    const bool sameRect = rect == map_;
    contextView_ = view;
    map_ = rect;
    center_ = CGPointMake(rect.size.width / 2, rect.size.height / 2);
    // A change of level drops the cells with the tiles: before the grid lays
    // out its cells, or they would go at once and come only with the next update.
    if (view)
        enterLevelForScale(scale);
    if (grid_ && view && !view->manualMode()) {
        if (!sameRect)
            grid_->resetLastPosition();
        grid_->setCurrentAltitude(altitude / 0.305);
        grid_->updateVisibleArea(longitude, latitude, scale, center_.x, center_.y, true);
        grid_->setLabelsRotation(displayAngle);
    }
    displayMapInCurrentContext(longitude, latitude, scale);
}

MapLevelTable::Level MapManager::zoomModeForScale(double scale) const { return levels_.levelForScale(scale); }

bool MapManager::enterLevelForScale(double scale)
{
    const MapLevelTable::Level level = zoomModeForScale(scale);
    if (level.code == zoomMode_)
        return false;
    _flushCachedTiles();
    step_ = level.span;
    zoomMode_ = level.code;
    return true;
}

void MapManager::displayMapInCurrentContext(double x0, double y0, double s)
{
    if (!contextView_)
        return;
    std::set<std::string> stale;
    if (!enterLevelForScale(s))
        for (const auto& [key, tile] : placedTiles())
            stale.insert(key);
    const double D = step_;
    const double cx = center_.x, cy = center_.y;
    const double cosLat = std::cos(y0 * M_PI / 180);
    const double P = s * 60;
    const double dLon = cx / s / (cosLat * 60), dLat = cy / s / 60;
    const double west = std::floor((x0 - dLon) / D) * D, east = std::ceil((x0 + dLon) / D) * D;
    const double south = std::floor((y0 - dLat) / D) * D, north = std::ceil((y0 + dLat) / D) * D;

    Ref<CGPath> visible = contextView_->pathForVisibleRegionInOverlay();
    CALayer* terrain = contextView_->terrainLayer();
    CATransaction::begin();
    CATransaction::setDisableActions(true);
    for (double x = west; x < east; x += D) {
        for (double y = south; y < north; y += D) {
            const CGRect rect = CGRectIntegral(CGRectMake(cx + P * cosLat * (x - x0), cy + P * (y0 - (y + D)),
                                                          P * cosLat * D, P * D));
            if (!visible || !rectIntersectsPath(rect, visible.get()))
                continue;
            const double wrapped = x - 360 * std::floor((x + 180) / 360);
            char key[64];
            std::snprintf(key, sizeof key, "%d_%.04f_%.04f", zoomMode_, wrapped, y);
            stale.erase(key);
            Ref<MapManagerTile> tile;
            {
                std::lock_guard<std::mutex> hold(tilesLock_);
                auto found = mapTilesObjects_.find(key);
                if (found != mapTilesObjects_.end())
                    tile = found->second;
            }
            if (!tile) {
                tile = MapTileServices::shared()->startTile({key, y, x, D, D}, terrain, rect, true, sources_.get());
                std::lock_guard<std::mutex> hold(tilesLock_);
                mapTilesObjects_[key] = tile;
            }
            placeTile(tile.get(), rect);
        }
    }
    for (const std::string& key : stale)
        removeTile(key);

    if (cachedApproachChart_) {
        const CalibratedChart& chart = *cachedApproachChart_;
        if (west <= chart.endLongitude && chart.startLongitude <= east && south <= chart.endLatitude &&
            chart.startLatitude <= north) {
            chartOutOfSight_ = false;
            const double cosS = std::cos(chart.startLatitude * M_PI / 180);
            const double left = (chart.startLongitude - x0) * P * cosS + cx;
            const double top = P * (y0 - chart.endLatitude) + cy;
            const double right = (chart.endLongitude - x0) * P * cosS + cx;
            const double bottom = P * (y0 - chart.startLatitude) + cy;
            const CGRect rect = CGRectMake(left, top, right - left, bottom - top);
            if (!approachChartTile_)
                approachChartTile_ = MapTileServices::shared()->startTile(
                    {chart.imagePath, chart.startLatitude, chart.startLongitude,
                     chart.endLongitude - chart.startLongitude, chart.endLatitude - chart.startLatitude},
                    terrain, rect, false, sources_.get());
            placeTile(approachChartTile_.get(), rect);
        } else {
            if (approachChartTile_)
                approachChartTile_->layer()->removeFromSuperlayer();
            approachChartTile_.reset();
            chartOutOfSight_ = true;
        }
    }
    CATransaction::commit();
}

void MapManager::placeTile(MapManagerTile* tile, CGRect rect)
{
    CALayer* layer = tile->layer();
    const CGRect frame = layer->frame();
    if (int(frame.size.width) == int(rect.size.width) && int(frame.size.height) == int(rect.size.height))
        layer->setPosition(rect.origin);
    else
        layer->setFrame(rect);
}

void MapManager::removeTile(const std::string& key)
{
    std::lock_guard<std::mutex> hold(tilesLock_);
    auto found = mapTilesObjects_.find(key);
    if (found == mapTilesObjects_.end())
        return;
    found->second->layer()->removeFromSuperlayer();
    mapTilesObjects_.erase(found);
}

std::map<std::string, Ref<MapManagerTile>> MapManager::placedTiles() const
{
    std::lock_guard<std::mutex> hold(tilesLock_);
    return mapTilesObjects_;
}

Ref<UIImage> MapManager::loadImageFromSource(const std::string& key) { return sources_->loadImageFromSource(key); }

void MapManager::flushCachedTiles()
{
    _flushCachedTiles();
    zoomMode_ = -1;
    if (MapManagerView* view = contextView_)
        NSRunLoop::performOnMainThread([view] { view->mySetNeedsDisplay(); }, true);
}

void MapManager::_flushCachedTiles()
{
    if (grid_)
        grid_->resetLastPosition();
    sources_->setTerrainDisabled(terrainDisabledSetting());
    {
        std::lock_guard<std::mutex> hold(tilesLock_);
        for (auto& [key, tile] : mapTilesObjects_)
            tile->layer()->removeFromSuperlayer();
        mapTilesObjects_.clear();
    }
    if (grid_)
        grid_->clearAll();
}

void MapManager::reloadWaypoints()
{
    if (grid_)
        grid_->reloadCells(false);
}

std::vector<MapOverlayGrid::Airspace> MapManager::airspacesAtLatitude(double latitude, double longitude)
{
    if (!grid_)
        return {};
    return grid_->airspacesAtPoint(latitude, longitude).value_or(std::vector<MapOverlayGrid::Airspace>());
}

void MapManager::clearApproachChart()
{
    if (!cachedApproachChart_)
        return;
    CATransaction::begin();
    if (approachChartTile_)
        approachChartTile_->layer()->removeFromSuperlayer();
    approachChartTile_.reset();
    cachedApproachChart_.reset();
    CATransaction::commit();
}
