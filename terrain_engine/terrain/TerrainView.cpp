/*
 * Keeps one view's grid tiles in step with its camera and hands them out for drawing. Settings and
 * camera input are only stored; preparing a frame completes the camera, chooses levels and radii,
 * releases tiles out of range, then walks the grid from level 0 down and queues load requests.
 * Drawing steps through the tiles from coarse to fine, using the copies of options and state taken
 * at the end of that preparation. Tiles live in one fixed pool, and per-level slot tables point
 * into it.
 */
#include "terrain_engine/terrain/TerrainView.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <unistd.h>

#include "terrain_engine/engine/TerrainEngine.h"
#include "terrain_engine/geometry/EngineMatrix.h"
#include "terrain_engine/geometry/SphereGeometry.h"
#include "terrain_engine/sky/SkyDome.h"
#include "terrain_engine/space/TileGrid.h"

namespace {

constexpr double kLevelZeroEdgeMetres = 1250353.8761287376;
constexpr double kSummitHorizon = 336414.2303767782;
constexpr uint32_t kDrawKinds = TILE_MESH | TILE_TEXTURE | TILE_NORMALS | TILE_BOUNDS | TILE_IMAGE;

bool Is3D(int mode)
{
    return mode == 0 || mode == 1;
}

double Square(double v)
{
    return v * v;
}

template <typename T>
T Distance2(const T a[3], const T b[3])
{
    return Square(a[0] - b[0]) + Square(a[1] - b[1]) + Square(a[2] - b[2]);
}

}  // namespace

// The pool gets its full size here and does not grow, since the tables and the links between tiles
// hold plain pointers into it. The tiles' shared context points at m_uses, so later changes to the
// space list need no copying.
TerrainView::TerrainView(TerrainEngine& engine, int id) : m_engine(engine), m_id(id), m_pool(kPoolSize)
{
    m_context.engine = &engine;
    m_context.uses = &m_uses;
}

TerrainView::~TerrainView()
{
    DropTiles(true);
}

void TerrainView::ApplyContext()
{
    m_context.interlaced = m_options.interlaced;
    m_context.flatMapMode = m_options.mode == 3;
    m_context.texRGBMode = m_options.texRGBMode;
    m_context.texRGBAMode = m_options.texRGBAMode;
}

// Checks the whole configuration before storing any of it, so a refused one changes nothing. The
// user levels must be in order even when their switches are off. Clearing rangesComputed makes the
// next ComputeRanges start afresh, and a new quality also discards the detail table.
int TerrainView::SetParam(const szrViewCfg* c)
{
    if (!c || c->m_iVMode < 0 || c->m_iVMode > 3 || c->m_iQuality < 0 || c->m_iQuality > 100
        || c->m_iUsrIDLMin < 0 || c->m_iUsrIDLMin > 15 || c->m_iUsrIDLMax < 0 || c->m_iUsrIDLMax > 15
        || c->m_iUsrIDLMin > c->m_iUsrIDLMax
        || (c->m_iTexRGBMode != 1 && c->m_iTexRGBMode != 2 && c->m_iTexRGBMode != 5)
        || (c->m_iTexRGBAMode != 3 && c->m_iTexRGBAMode != 4 && c->m_iTexRGBAMode != 5))
        return 0;
    TerrainViewOptions& o = m_options;
    if (c->m_iQuality != o.quality)
        o.qualityTableValid = false;
    o.mode = c->m_iVMode;
    o.quality = c->m_iQuality;
    o.horizon = c->m_dHMaxKm * 1000.0;
    o.interlaced = c->m_bInterlaced;
    o.normalAdapt = c->m_bNormalAdapt;
    o.useUserMin = c->m_bUsrLodMin;
    o.useUserMax = c->m_bUsrLodMax;
    o.userMinLevel = c->m_iUsrIDLMin;
    o.userMaxLevel = c->m_iUsrIDLMax;
    o.meshLod2D = c->m_bMeshLod2D;
    o.sideViews = c->m_bSideViews;
    o.sideAngle = c->m_fAngSide;
    o.texRGBMode = c->m_iTexRGBMode;
    o.texRGBAMode = c->m_iTexRGBAMode;
    o.rangesComputed = false;
    return 1;
}

// Brings the input into range instead of refusing it, and fails only on null. The state stays
// invalid until CompleteState runs in the next PreRender.
int TerrainView::SetView(const szrViewPrmIn* in)
{
    if (!in)
        return 0;
    TerrainViewState& s = m_state;
    double lon = in->m_dG;
    // Wraps into -180 up to but not including 180. For example -190 is still below -180 after the
    // remainder and becomes 170, while 540 leaves 180 and becomes -180.
    if (lon < -180) {
        lon = -std::fmod(-lon, 360.0);
        if (lon < -180)
            lon += 360;
    } else if (lon >= 180) {
        lon = std::fmod(lon, 360.0);
        if (lon >= 180)
            lon -= 360;
    }
    s.longitude = lon;
    s.latitude = std::clamp(in->m_dL, -90.0, 90.0);
    s.requestedAltitude = std::max(in->m_dInA, -20000.0);
    double heading = in->m_dH;
    if (heading < 0)
        heading = 360 - std::fmod(-heading, 360.0);
    else if (heading >= 360)
        heading = std::fmod(heading, 360.0);
    s.heading = heading;
    s.pitch = std::clamp(in->m_dP, -90.0, 90.0);
    s.roll = std::clamp(in->m_dR, -180.0, 180.0);
    s.metresPerPixel = in->m_dRes2D < 0.001 ? 0.001 : in->m_dRes2D;
    s.degreesPerPixel = s.metresPerPixel / kMetresPerDegree;
    s.width = in->m_iWidth2D < 0 ? 0 : (in->m_iWidth2D > 4095 ? 4096 : in->m_iWidth2D);
    s.height = in->m_iHeight2D < 0 ? 0 : (in->m_iHeight2D > 4095 ? 4096 : in->m_iHeight2D);
    s.keepAbove = in->m_bOverGnd;
    s.clearance = std::max(in->m_dOverGnd, 0.0);
    s.valid = false;
    s.groundFound = false;
    s.dataUse = in->m_uiDataUse;
    s.sunMode = in->m_iSunMode;
    s.sunHeading = in->m_dSunHeading;
    s.sunPitch = in->m_dSunPitch;
    s.lighting.sunValid = false;
    s.dawn = in->m_bDawn;
    return 1;
}

// Reports the state applied by the last PreRender, so values passed to SetView since then do not
// show yet.
int TerrainView::GetView(szrViewPrmOut* out) const
{
    if (!out)
        return 0;
    const TerrainViewState& s = m_appliedState;
    out->m_iCfgVMode = s.mode;
    out->m_bCfgNormalAdapt = s.normalAdapt;
    out->m_bCfgSideViews = s.sideViews;
    out->m_fCfgAngSide = s.sideAngle;
    out->m_dG = s.longitude;
    out->m_dL = s.latitude;
    out->m_dA = s.altitude;
    out->m_dInA = s.requestedAltitude;
    out->m_dH = s.heading;
    out->m_dP = s.pitch;
    out->m_dR = s.roll;
    out->m_iWidth2D = s.width;
    out->m_iHeight2D = s.height;
    out->m_dRes2D = s.metresPerPixel;
    out->m_bOverGnd = s.keepAbove;
    out->m_dOverGnd = s.clearance;
    out->m_bAGnd = s.groundFound;
    out->m_dAGnd = s.groundHeight;
    out->m_uiDataUse = s.dataUse;
    out->m_iSunMode = s.sunMode;
    out->m_dSunHeading = s.sunHeading;
    out->m_dSunPitch = s.sunPitch;
    out->m_bSunMat = s.lighting.sunValid;
    // Without side views only the first matrix of each set is written, and the caller's other two
    // keep their old contents.
    const size_t matrices = s.sideViews ? 3 : 1;
    std::memcpy(out->m_fSunMat, s.lighting.sun, matrices * sizeof s.lighting.sun[0]);
    std::memcpy(out->m_fSkyMat, s.lighting.sky, matrices * sizeof s.lighting.sky[0]);
    out->m_iNbSkyV = SkyDome::kVertexCount;
    out->mp_fSkyVtx3fCol3f = s.dawn ? SkyDome::DawnVertices() : SkyDome::DayVertices();
    out->m_iNbSkyT = SkyDome::kTriangleCount;
    out->mp_wSkyT = SkyDome::Triangles();
    out->m_bDawn = s.dawn;
    return 1;
}

// A new entry starts with an empty mask, so level selection skips it until SetSpaceUse switches
// data kinds on. Adding a space twice succeeds without a second entry.
int TerrainView::UseSpace(int space)
{
    TerrainSpace* found = m_engine.GetSpace(space);
    CQRLock hold(m_uses.useLock);
    for (const SpaceUse& use : m_uses.uses) {
        if (use.space && use.space == found)
            return 1;
    }
    if (!found)
        return 0;
    m_uses.uses.push_back({found, 0, {-1, -1, -1, -1}});
    return 1;
}

int TerrainView::FindSpaceUse(int space, uint32_t* mask)
{
    TerrainSpace* found = m_engine.GetSpace(space);
    CQRLock hold(m_uses.useLock);
    for (const SpaceUse& use : m_uses.uses) {
        if (found && use.space == found) {
            if (mask)
                *mask = use.mask;
            return 1;
        }
    }
    return 0;
}

// Only the bits set in change are replaced. With mask 0011, change 0110 and values 0100 the new
// mask is 0101: bit 0 survives, bit 1 is cleared and bit 2 is set.
int TerrainView::SetSpaceUse(int space, uint32_t change, uint32_t values)
{
    TerrainSpace* found = m_engine.GetSpace(space);
    uint32_t old = 0;
    {
        CQRLock hold(m_uses.useLock);
        for (SpaceUse& use : m_uses.uses) {
            if (found && use.space == found) {
                old = use.mask;
                use.mask = (values & change) | (use.mask & ~change);
                std::fill(use.ranges, use.ranges + 4, -1);
                break;
            }
        }
    }
    if ((values | old) == 0)
        return 1;
    m_levelsDirty = true;
    // Kinds switched off and kinds switched on are both checked: the former may have to leave the
    // tiles, the latter may now have a space to load from.
    m_engine.Loader().Pause();
    for (CzrTile& tile : m_pool)
        tile.Revalidate(values | old);
    m_engine.Loader().Resume();
    return 1;
}

// Takes the space off the list before deleting its data, so that tiles do not load from it again.
// Entries with a null space are swept out too, and they alone are enough for a return of 1.
int TerrainView::UnuseSpace(int space)
{
    TerrainSpace* found = m_engine.GetSpace(space);
    m_levelsDirty = true;
    m_engine.Loader().Pause();
    bool removed = false;
    {
        CQRLock hold(m_uses.useLock);
        auto end = std::remove_if(m_uses.uses.begin(), m_uses.uses.end(),
                                  [&](const SpaceUse& use) { return use.space == found || !use.space; });
        removed = end != m_uses.uses.end();
        m_uses.uses.erase(end, m_uses.uses.end());
    }
    if (removed && found) {
        for (CzrTile& tile : m_pool)
            tile.DropSpace(found->Id());
    }
    m_engine.Loader().Resume();
    return removed ? 1 : 0;
}

// Sets the level limits to -1, no data, by itself. That is what a selection over an empty list
// would give, so the levels need not be marked dirty.
int TerrainView::UnuseAllSpaces()
{
    m_levelsDirty = false;
    m_dataMin = m_dataMax = m_texMin = m_texMax = m_meshMin = m_meshMax = -1;
    m_engine.Loader().Pause();
    {
        CQRLock hold(m_uses.useLock);
        m_uses.uses.clear();
    }
    DropTiles(false);
    m_engine.Loader().Resume();
    return 1;
}

// Cancels the view's requests first, then empties each tile and gives it back. The cached ground
// answers go too, as they point to the same tiles. With forget the pool is destroyed, and the view
// can allocate no tile afterwards.
void TerrainView::DropTiles(bool forget)
{
    m_engine.Loader().Cancel(m_id, -1, -1, -1);
    for (int level = 0; level < 16; ++level) {
        for (int slot = 0; slot < kSlotsPerLevel; ++slot) {
            if (CzrTile* tile = m_tables[level][slot]) {
                tile->DropAll();
                m_engine.Loader().Release(tile, true);
                m_tables[level][slot] = nullptr;
            }
        }
        m_counts[level] = 0;
        m_lastAnswer[level] = nullptr;
    }
    m_inUse = 0;
    if (forget)
        m_pool.clear();
}

// Cancels nothing: it looks every millisecond until no tile in use is queued or running.
void TerrainView::WaitIdle()
{
    for (;;) {
        bool busy = false;
        for (const CzrTile& tile : m_pool)
            busy = busy || (!tile.IsFree() && (tile.IsQueued() || tile.IsRunning()));
        if (!busy)
            return;
        usleep(1000);
    }
}

// Level selection

void TerrainView::SelectLodRange()
{
    const TerrainViewOptions& o = m_options;
    const bool modeGroupChanged = Is3D(o.mode) != Is3D(m_appliedOptions.mode);
    if (!m_levelsDirty && o.quality == m_appliedOptions.quality && !modeGroupChanged
        && (Is3D(o.mode) || m_state.degreesPerPixel == m_appliedState.degreesPerPixel))
        return;
    m_levelsDirty = false;
    m_dataMin = m_dataMax = m_texMin = m_texMax = m_meshMin = m_meshMax = -1;
    const double g = m_state.degreesPerPixel;
    // A level suits when its cell size lies above t and not above u. At quality 0 t is 1.25 times
    // the degrees per pixel, at quality 100 about 0.75 times. With 0.01 degrees per pixel and
    // quality 100 the band is 0.0075 to 0.0225, which takes mesh levels 1 (0.0220) and 2 (0.0110).
    const double t = g * (o.quality * 0.49999 / -100.0 + 1.25);
    const double u = 2.25 * g;
    CQRLock hold(m_uses.useLock);
    for (SpaceUse& use : m_uses.uses) {
        // Chosen afresh for the scale: ranges kept from a finer scale would
        // hold the view at its finer levels after zooming back out.
        std::fill(use.ranges, use.ranges + 4, -1);
        if (!use.space || use.mask == 0)
            continue;
        int finest[2] = {-1, -1}, coarsest[2] = {-1, -1};
        for (int layerIndex = 0; layerIndex < use.space->LayerCount(); ++layerIndex) {
            const SpaceLayer* found = use.space->Layer(layerIndex);
            if (!found)
                continue;
            const SpaceLayer& layer = *found;
            for (int j = 0; j < 16; ++j) {
                const uint32_t f = static_cast<uint32_t>(layer.flags[j]);
                if (f & use.mask) {
                    m_dataMin = m_dataMin < 0 ? j : std::min(m_dataMin, j);
                    m_dataMax = std::max(m_dataMax, j);
                }
                if (Is3D(o.mode))
                    continue;
                for (int kind = 0; kind < 2; ++kind) {
                    const uint32_t bit = kind == 0 ? kDataTexture : kDataMesh;
                    if (!(f & bit) || !(use.mask & bit))
                        continue;
                    // Mesh sizes halve with each level, while texture sizes come from the layer.
                    // Level 0 passes the lower bound however fine it is, so a view zoomed far out
                    // still finds a level.
                    const double v = kind == 0 ? layer.texelSize[j] : 0.0439453125 / (1 << j);
                    if (!(v > 0) || !(v > t || j == 0))
                        continue;
                    int* range = &use.ranges[2 * kind];
                    int& viewMin = kind == 0 ? m_texMin : m_meshMin;
                    int& viewMax = kind == 0 ? m_texMax : m_meshMax;
                    if (v <= u) {
                        range[0] = range[0] < 0 ? j : std::min(range[0], j);
                        range[1] = std::max(range[1], j);
                        viewMin = viewMin < 0 ? j : std::min(viewMin, j);
                        viewMax = std::max(viewMax, j);
                    }
                    if (coarsest[kind] < 0)
                        coarsest[kind] = j;
                    finest[kind] = j;
                }
            }
        }
        // Widens the range to two levels where the space has a coarser one. If every candidate was
        // coarser than the band, the finest and the level above it are used: data at levels 0 to 3
        // gives 2 to 3.
        for (int kind = 0; kind < 2 && !Is3D(o.mode); ++kind) {
            int* range = &use.ranges[2 * kind];
            const int h = finest[kind], c = coarsest[kind];
            if (h < 0)
                continue;
            if (range[0] < 0) {
                range[1] = h;
                range[0] = c < h ? h - 1 : h;
            } else if (range[0] == h && c < h) {
                range[0] = h - 1;
            }
            int& viewMin = kind == 0 ? m_texMin : m_meshMin;
            int& viewMax = kind == 0 ? m_texMax : m_meshMax;
            viewMin = viewMin < 0 ? range[0] : std::min(viewMin, range[0]);
            viewMax = std::max(viewMax, range[1]);
        }
    }
}

// Camera

void TerrainView::CompleteState(bool found, double ground)
{
    TerrainViewState& s = m_state;
    const TerrainViewOptions& o = m_options;
    s.mode = o.mode;
    s.normalAdapt = o.normalAdapt;
    s.sideViews = o.sideViews;
    s.sideAngle = o.sideAngle;
    if (s.sideViews) {
        s.sideCos = std::cos(s.sideAngle * kDegreesToRadians);
        s.sideSin = std::sin(s.sideAngle * kDegreesToRadians);
    }
    double altitude = s.requestedAltitude;
    if (!Is3D(s.mode)) {
        s.pitch = -90;
        s.roll = 0;
        altitude = 0;
    }
    s.groundFound = found;
    if (Is3D(s.mode) && found) {
        s.groundHeight = ground;
        // Lifts the camera but never lowers it: asking for 100 m over ground at 450 m with 50 m
        // clearance gives 500 m.
        if (s.keepAbove)
            altitude = std::max(s.requestedAltitude, ground + s.clearance);
    }
    s.altitude = altitude;
    TileCamera& c = s.camera;
    c.mode = s.mode;
    c.longitude = s.longitude * kDegreesToRadians;
    c.latitude = s.latitude * kDegreesToRadians;
    c.heading = s.heading * kDegreesToRadians;
    c.pitch = s.pitch * kDegreesToRadians;
    c.roll = s.roll * kDegreesToRadians;
    c.metresPerPixel = s.metresPerPixel;
    c.degreesPerPixel = s.degreesPerPixel;
    // The position lies along the up axis at the camera's altitude, and ground is the point below
    // it at sphere radius, without the terrain's height. The float copies serve the range test
    // down to level 10.
    double axes[3][3];
    LocalAxes(s.longitude, s.latitude, axes);
    for (int i = 0; i < 3; ++i) {
        c.east[i] = axes[0][i];
        c.north[i] = axes[1][i];
        c.up[i] = axes[2][i];
        c.position[i] = (kEarthRadius + altitude) * axes[2][i];
        s.ground[i] = kEarthRadius * axes[2][i];
        s.position32[i] = static_cast<float>(c.position[i]);
        s.ground32[i] = static_cast<float>(s.ground[i]);
    }
    s.altitude32 = static_cast<float>(altitude);
    s.valid = true;
    s.lighting.Compute({Is3D(s.mode), s.heading, s.pitch, s.roll, s.sideViews, s.sideCos, s.sideSin, s.sunMode,
                        s.sunHeading, s.sunPitch});
}

// Needs the altitude from CompleteState and the level limits from SelectLodRange. It works out the
// view distance f, then the first and last level, then each level's radii for visiting and for
// keeping cells.
void TerrainView::ComputeRanges()
{
    TerrainViewOptions& o = m_options;
    const TerrainViewState& s = m_state;
    const int lmin = o.meshLod2D ? m_meshMin : m_texMin;
    const int lmax = o.meshLod2D ? m_meshMax : m_texMax;
    double f;
    if (Is3D(o.mode)) {
        const double a = std::max(s.altitude, 0.0);
        // The altitude is compared with the one the radii were computed for, not with the last
        // frame's, so a slow climb still triggers a new computation once it adds up to 15 m.
        if (o.rangesComputed && std::fabs(a - o.cachedAltitude) < 15.0)
            return;
        o.cachedAltitude = a;
        f = std::sqrt(2 * kEarthRadius * a + a * a);
        if (o.mode == 0)
            f += kSummitHorizon;
        f = std::min(f, o.horizon);
    } else {
        if (o.rangesComputed && lmin == o.cachedMin && lmax == o.cachedMax && s.metresPerPixel == o.cachedResolution
            && s.width == o.cachedWidth && s.height == o.cachedHeight)
            return;
        o.cachedMin = lmin;
        o.cachedMax = lmax;
        o.cachedResolution = s.metresPerPixel;
        o.cachedWidth = s.width;
        o.cachedHeight = s.height;
        const double half = s.metresPerPixel * 0.5 * std::max(s.width, s.height);
        if (o.mode == 2) {
            const double d = half * 1.3;
            // The asin turns the straight distance across the globe into an arc. Close to the
            // radius it would leave its domain, so a fixed length of eight level 0 edges, 90
            // degrees of arc, takes over.
            f = d >= 0.99 * kEarthRadius ? 10002831.0090299 : kEarthRadius * std::asin(d / kEarthRadius);
        } else {
            f = half * 1.15;
        }
    }
    if (!o.edgesBuilt) {
        for (int i = 0; i < 16; ++i) {
            o.edge[i] = kLevelZeroEdgeMetres / (1 << i);
            o.wide[i] = 2.5 * o.edge[i];
        }
        o.edgesBuilt = true;
    }
    // The distance up to which a level is wanted grows with quality: 3 edges at 0, 6 at 75 and 7
    // at 100.
    if (!o.qualityTableValid) {
        for (int i = 0; i < 16; ++i)
            o.detail[i] = o.edge[i] * 3 * (1 + o.quality / 75.0);
        o.qualityTableValid = true;
    }
    if (o.useUserMin) {
        o.firstLevel = o.userMinLevel;
    } else if (Is3D(o.mode)) {
        // Takes the coarsest level whose edge fits within f: at 100 km the level 3 edge of 156 km
        // is too long, and level 4 with 78 km is chosen. Data that begins at a coarser level
        // lowers the result.
        o.firstLevel = 15;
        for (int i = 0; i < 16; ++i) {
            if (o.edge[i] <= f) {
                o.firstLevel = i;
                break;
            }
        }
        if (m_dataMin >= 0 && m_dataMin < o.firstLevel)
            o.firstLevel = m_dataMin;
    } else {
        o.firstLevel = std::clamp(lmin, 0, 15);
    }
    // The last level is not allowed below the first. In 3D without a user limit it also reaches at
    // least level 5, even with no data.
    if (o.useUserMax) {
        o.lastLevel = o.userMaxLevel;
        if (!Is3D(o.mode))
            o.lastLevel = lmax == -1 ? o.firstLevel : std::min(o.lastLevel, lmax);
        o.lastLevel = std::max(o.lastLevel, o.firstLevel);
    } else if (Is3D(o.mode)) {
        o.lastLevel = std::max({o.firstLevel, m_dataMax, 5});
    } else {
        o.lastLevel = std::max(o.firstLevel, lmax);
    }
    o.lastLevel = std::max(o.lastLevel, 0);
    for (int i = 0; i <= o.lastLevel; ++i) {
        if (Is3D(o.mode)) {
            // Levels up to the first must cover the whole view distance. Finer ones end at their
            // detail distance, but not closer than 2.5 edges, so the cells around the camera stay
            // included.
            o.visRadius[i] = i <= o.firstLevel ? f + o.edge[i] : std::min(o.detail[i], f + o.edge[o.firstLevel]);
            o.visRadius[i] = std::max(o.visRadius[i], o.wide[i]);
        } else {
            o.visRadius[i] = f + o.edge[i];
        }
        // Keeping 10 percent further out than visiting stops a tile at the border from being
        // released and loaded again as the camera wavers.
        o.keepRadius[i] = 1.1 * o.visRadius[i];
        o.visRadius32[i] = static_cast<float>(o.visRadius[i]);
        o.keepRadius32[i] = static_cast<float>(o.keepRadius[i]);
    }
    o.rangesComputed = true;
}

bool TerrainView::Inside(TileDesc& desc, bool keep) const
{
    // Cells down to level 10 are large enough to be measured in single precision.
    return desc.level > 10 ? InsideIn<double>(desc, keep) : InsideIn<float>(desc, keep);
}

// In 3D, a cell deeper than level 3 with a known height range is judged by points at its heights,
// and other cells by their centre. The 2D modes measure from the ground point instead of the
// camera.
template <typename T>
bool TerrainView::InsideIn(TileDesc& desc, bool keep) const
{
    const TerrainViewOptions& o = m_options;
    const TerrainViewState& s = m_state;
    const int L = desc.level;
    const T* position;
    const T* ground;
    T altitude, r;
    if constexpr (std::is_same_v<T, double>) {
        position = s.camera.position;
        ground = s.ground;
        altitude = s.altitude;
        r = keep ? o.keepRadius[L] : o.visRadius[L];
    } else {
        position = s.position32;
        ground = s.ground32;
        altitude = s.altitude32;
        r = keep ? o.keepRadius32[L] : o.visRadius32[L];
    }
    if (Is3D(o.mode) && L > 3 && (desc.flags & TileDesc::kRangeKnown)) {
        const CellPoints<T>& p = desc.Points<T>(true);
        const T q = Distance2(position, p.mid);
        if (L <= 5 || q >= static_cast<T>(6.4e9))
            return q <= r * r;
        if (altitude > static_cast<T>(desc.maxHeight))
            return Distance2(position, p.max) <= r * r;
        if (altitude < static_cast<T>(desc.minHeight))
            return Distance2(position, p.min) <= r * r;
        // The camera is between the cell's lowest and highest height, so heights are left out and
        // only the distance at sphere radius counts.
        return Distance2(ground, p.centre) <= r * r;
    }
    const T* centre = desc.Points<T>(false).centre;
    const T* reference = Is3D(o.mode) ? position : ground;
    for (int c = 0; c < 3; ++c) {
        if (std::fabs(centre[c] - reference[c]) > r)
            return false;
    }
    return Distance2(centre, reference) <= r * r;
}

// Tile tables

CzrTile* TerrainView::FindTile(const TileDesc& desc)
{
    int hint = -1;
    return FindTileNear(desc, &hint);
}

// Siblings are searched with one shared hint: the slot a walk found, and the two before it, are
// tried first for the next cell. If that fails, the walk also closes gaps left by RemoveTile and
// goes on after a match to compact the whole table, so slot numbers may change during a search.
CzrTile* TerrainView::FindTileNear(const TileDesc& desc, int* hint)
{
    if (desc.level < 0 || desc.level > 15 || m_counts[desc.level] == 0)
        return nullptr;
    CzrTile** table = m_tables[desc.level];
    auto matches = [&](const CzrTile* t) { return t && t->desc.x == desc.x && t->desc.y == desc.y; };
    if (*hint >= 2 && *hint <= kSlotsPerLevel - 1) {
        for (int slot = *hint - 2; slot <= *hint; ++slot) {
            if (matches(table[slot]))
                return table[slot];
        }
    }
    // Walks the used slots, moving every tile after a gap one slot towards the start.
    int seen = 0, write = 0;
    CzrTile* found = nullptr;
    int foundAt = 0;
    for (int slot = 0; slot < kSlotsPerLevel && seen < m_counts[desc.level]; ++slot) {
        CzrTile* tile = table[slot];
        if (!tile)
            continue;
        ++seen;
        if (write != slot) {
            table[write] = tile;
            table[slot] = nullptr;
        }
        if (!found && matches(tile)) {
            found = tile;
            foundAt = write;
        }
        ++write;
    }
    *hint = found ? foundAt : 0;
    return found;
}

// Returns null when the level's table or the pool is full, and the tree walk then goes on without
// a tile.
CzrTile* TerrainView::FindOrAllocTile(const TileDesc& desc, bool* isNew)
{
    *isNew = false;
    if (CzrTile* existing = FindTile(desc))
        return existing;
    const int level = desc.level;
    if (m_counts[level] >= kSlotsPerLevel || m_inUse >= kPoolSize)
        return nullptr;
    CzrTile* tile = nullptr;
    for (CzrTile& candidate : m_pool) {
        // A released tile may still be queued or running, so being free is not enough to hand it
        // out again.
        if (candidate.IsFree() && !candidate.IsRunning() && !candidate.IsQueued()) {
            tile = &candidate;
            break;
        }
    }
    if (!tile)
        return nullptr;
    for (int slot = 0; slot < kSlotsPerLevel; ++slot) {
        if (!m_tables[level][slot]) {
            m_tables[level][slot] = tile;
            break;
        }
    }
    tile->Reset();
    tile->desc = desc;
    tile->context = &m_context;
    tile->ClearDone();
    ++m_counts[level];
    ++m_inUse;
    *isNew = true;
    return tile;
}

// The cached ground answer is cleared as well, so that GroundHeight holds no pointer to a released
// tile. The slot stays a gap until a later search.
void TerrainView::RemoveTile(int level, int slot)
{
    CzrTile* tile = m_tables[level][slot];
    if (m_lastAnswer[level] == tile)
        m_lastAnswer[level] = nullptr;
    m_engine.Loader().Release(tile, true);
    m_tables[level][slot] = nullptr;
    --m_counts[level];
    --m_inUse;
}

// Frame preparation

int TerrainView::PreRender(int pushMode)
{
    m_pushMode = pushMode;
    double ground = 0;
    bool found = GroundHeight(m_state.longitude, m_state.latitude, true, &ground);
    CompleteState(found, ground);
    SelectLodRange();
    ComputeRanges();
    ApplyContext();
    ReleaseTiles();
    WalkTiles();
    m_appliedOptions = m_options;
    m_appliedState = m_state;
    m_pushMode = 0;
    return 1;
}

// Takes the first answer from the finest level to the coarsest. With useMeshes only tiles last
// decided as drawn count, so the height fits the displayed mesh; otherwise elevation grids are
// sampled while no request for them is open.
bool TerrainView::GroundHeight(double longitude, double latitude, bool useMeshes, double* height)
{
    for (int level = m_options.lastLevel; level >= m_options.firstLevel && level >= 0; --level) {
        TileDesc cell;
        cell.level = level;
        if (!TileFromLonLat(longitude, latitude, level, &cell.x, &cell.y))
            continue;
        // Saves a table search while the point stays in one cell. The cell is checked again, and a
        // freed tile fails because its level is -1.
        CzrTile* tile = m_lastAnswer[level];
        if (!tile || tile->desc.level != level || tile->desc.x != cell.x || tile->desc.y != cell.y)
            tile = m_lastAnswer[level] = FindTile(cell);
        if (!tile)
            continue;
        float h = 0;
        if (useMeshes) {
            if (tile->drawn && tile->MeshComplete() && tile->mesh->HeightAt(longitude, latitude, &h)) {
                *height = h;
                return true;
            }
            continue;
        }
        const ElevationGrid* grid = tile->meshElevation ? tile->meshElevation.get() : tile->elevation.get();
        if (grid && !tile->PendingOrServing(TILE_ELEVATION | TILE_MESH) && grid->Sample(longitude, latitude, true, &h)) {
            *height = h;
            return true;
        }
    }
    *height = 0;
    return false;
}

// Goes from fine to coarse because fine tiles hold links to coarser ones: releasing them gives the
// references back, and the parents can go in the same pass. A tile another one refers to stays
// even when out of range.
void TerrainView::ReleaseTiles()
{
    for (int level = 15; level >= 0; --level) {
        int seen = 0;
        for (int slot = 0; slot < kSlotsPerLevel && seen < m_counts[level]; ++slot) {
            CzrTile* tile = m_tables[level][slot];
            if (!tile)
                continue;
            ++seen;
            if (tile->CountOtherRefs() > 0) {
                tile->MarkKept();
                tile->TrimRequests(m_state.dataUse, m_state.mode, m_state.normalAdapt);
                continue;
            }
            // The level checks must come before Inside, because ComputeRanges fills the radii only
            // up to the last level.
            if (level < m_options.firstLevel || level > m_options.lastLevel || !Inside(tile->desc, true)) {
                RemoveTile(level, slot);
                // RemoveTile lowered the level's count, so seen goes down as well; otherwise the
                // loop would stop before the last tile.
                --seen;
                continue;
            }
            tile->MarkKept();
            tile->TrimRequests(m_state.dataUse, m_state.mode, m_state.normalAdapt);
        }
    }
}

// Level 0 is a grid of 32 by 16 cells of 11.25 degrees. The radius, divided by a cell's edge,
// gives the rows to try around the camera.
void TerrainView::WalkTiles()
{
    const float r0 = m_options.visRadius32[0];
    const double d = (m_state.latitude + 90.0) / 11.25;
    const int c = std::min(31, static_cast<int>((m_state.longitude + 180.0) / 11.25));
    const int first = std::max(0, static_cast<int>(d - r0 / 1250353.875));
    const int last = std::min(15, static_cast<int>(d + r0 / 1250353.875));
    for (int y = first; y <= last; ++y) {
        // Cells are merged towards the poles: 4 wide in the outermost rows and 2 wide in the next
        // two. The camera's column is moved to the start of its merged cell, so 17 with width 2
        // becomes 16.
        const int g = (y == 0 || y == 15) ? 4 : (y <= 2 || y >= 13) ? 2 : 1;
        const int c0 = c - c % g;
        int outside = 0;
        // Steps outwards to both sides in turn, for example 16, 14, 18, 12, wrapping around at
        // column 32, and ends the row after two cells outside.
        for (int k = 0; k < 32 / g && outside < 2; ++k) {
            int x = k % 2 == 0 ? c0 + g * (k / 2) : c0 - g * (k / 2 + 1);
            x = x > 31 ? x - 32 : (x < 0 ? x + 32 : x);
            TileDesc cell;
            cell.view = m_id;
            cell.level = 0;
            cell.x = x;
            cell.y = y;
            cell.width = g;
            if (Inside(cell, false))
                VisitCell(cell);
            else
                ++outside;
        }
    }
}

// Cells coarser than the first level get no tile and only lead to their children. If no tile can
// be had, the walk still goes on below with the cell's own description.
void TerrainView::VisitCell(const TileDesc& cell)
{
    TileDesc desc = cell;
    CzrTile* tile = nullptr;
    if (desc.level >= m_options.firstLevel) {
        bool isNew = false;
        tile = FindOrAllocTile(desc, &isNew);
        if (tile) {
            if (isNew)
                tile->CopyGeometry(desc);
            RequestTile(tile);
        }
    }
    if (desc.level < m_options.lastLevel)
        WalkChildren(tile ? tile->desc : desc, tile);
}

void TerrainView::VisitTile(CzrTile* tile)
{
    if (tile->desc.level >= m_options.firstLevel)
        RequestTile(tile);
    if (tile->desc.level < m_options.lastLevel)
        WalkChildren(tile->desc, tile);
}

// Each of the two child rows has two columns, except next to a pole, where it is one cell of
// double width. A parent at x 4 with width 2 gives x 8 and 10 with width 2, or merged, x 8 with
// width 4.
void TerrainView::WalkChildren(TileDesc& parent, CzrTile* parentTile)
{
    const int c = parent.level + 1;
    if (c > m_options.lastLevel)
        return;
    TileDesc children[4];
    int count = 0;
    for (int half = 0; half < 2; ++half) {
        const int row = 2 * parent.y + half;
        const bool merged = parent.level == 0 ? (half == 0 ? parent.y < 2 : parent.y > 13)
                                              : (half == 0 ? parent.y == 0 : 2 * parent.y + 2 == 16 * (1 << c));
        const int pieces = merged ? 1 : 2;
        for (int p = 0; p < pieces; ++p) {
            TileDesc& child = children[count++];
            child.view = m_id;
            child.level = c;
            child.y = row;
            child.width = merged ? 2 * parent.width : parent.width;
            child.x = 2 * parent.x + p * parent.width;
        }
    }
    double min, mid, max;
    // From level 4 on the range test uses heights, so children without a range of their own start
    // with their parent's.
    const bool ranged = c >= 4 && (parentTile ? parentTile->GetRange(&min, &mid, &max) : parent.GetRange(&min, &mid, &max));
    CzrTile* tiles[4] = {};
    bool inside[4] = {};
    int hint = -1, insideCount = 0;
    for (int i = 0; i < count; ++i) {
        tiles[i] = FindTileNear(children[i], &hint);
        TileDesc& desc = tiles[i] ? tiles[i]->desc : children[i];
        if (ranged && !(desc.flags & (TileDesc::kRangeKnown | TileDesc::kRangeFromMesh)))
            desc.SetRange(min, mid, max);
        inside[i] = Inside(desc, false);
        insideCount += inside[i];
    }
    // Below the first level a 3D view takes the children together or not at all, so that a parent
    // is not given up for children that cover only part of it.
    if (Is3D(m_options.mode) && c > m_options.firstLevel && insideCount < count)
        return;
    for (int i = 0; i < count; ++i) {
        if (!inside[i])
            continue;
        if (tiles[i])
            VisitTile(tiles[i]);
        else
            VisitCell(children[i]);
    }
}

// Asks for the kinds the tile lacks, plus follow-ups that finish or rework what it holds. A tile
// that is queued or running, or holds data without being done, is left for a later frame.
void TerrainView::RequestTile(CzrTile* tile)
{
    tile->MarkSeen();
    if (tile->IsQueued() || tile->IsRunning() || (!tile->IsDone() && tile->present.load() != 0))
        return;
    const uint32_t present = tile->present.load();
    uint32_t f = m_state.dataUse & ~present & 0xFF;
    const bool settled = tile->IsDone() && !tile->IsRunning();
    if (settled && tile->Has(TILE_MESH) && tile->mesh && !tile->PendingOrServing(kMeshFollowUps & ~TILE_MESH_MODE)) {
        TileMesh& mesh = *tile->mesh;
        // The mesh waits for heights held by another cell's tile. Until that tile is done and has
        // them no flag is set, and the question comes up again next frame. The counted link keeps
        // the tile from being released meanwhile.
        if (mesh.needsGrid && !mesh.gridPositions.empty()) {
            TileDesc data;
            data.level = mesh.dataLevel;
            data.x = mesh.dataX;
            data.y = mesh.dataY;
            CzrTile* holder = FindTile(data);
            if (holder && holder->IsDone() && holder->meshElevation) {
                CzrTile::Link(tile->elevationSource, holder);
                f |= TILE_MESH_FROM_ELEVATION;
            }
        } else if (mesh.usesParent && mesh.source == -1) {
            // Borrowing is given up when the ancestor has no tile or only a flat mesh. A complete
            // mesh is linked and requested, and an incomplete one is waited for.
            TileDesc ancestor;
            ancestor.level = mesh.parentLevel;
            ancestor.x = mesh.parentX;
            ancestor.y = mesh.parentY;
            CzrTile* holder = FindTile(ancestor);
            if (!holder) {
                mesh.DropParentMesh();
            } else if (holder->MeshComplete()) {
                if (holder->mesh->IsFlat()) {
                    mesh.DropParentMesh();
                } else {
                    CzrTile::Link(tile->meshSource, holder);
                    f |= TILE_MESH_FROM_MESH;
                }
            }
        }
        if (mesh.flat && mesh.vertices.Empty())
            f |= TILE_MESH_EMPTY;
    }
    // Down to level 5, normals made for the other side of mode 3 are requested again in the
    // current mode's form.
    if (m_options.normalAdapt && settled && tile->desc.level <= 5) {
        const bool local = m_options.mode == 3;
        if (tile->Has(TILE_MESH) && tile->mesh && !tile->mesh->vertices.Empty() && !tile->PendingOrServing(kMeshFollowUps)
            && tile->mesh->localNormals != local)
            f |= TILE_MESH_MODE;
        if (tile->Has(TILE_BOUNDS) && tile->bounds && !tile->PendingOrServing(TILE_BOUNDS_MODE)
            && tile->bounds->localNormals != local)
            f |= TILE_BOUNDS_MODE;
    }
    if (settled && tile->Has(TILE_TEXTURE) && !tile->PendingOrServing(TILE_TEXTURE_RELOAD)) {
        if (std::any_of(std::begin(tile->reload), std::end(tile->reload), [](uint8_t mark) { return mark != 0; }))
            f |= TILE_TEXTURE_RELOAD;
    }
    if (f == 0)
        return;
    tile->ClearDone();
    tile->pending.store(f);
    m_engine.Loader().Push(tile, m_pushMode);
}

// Draw list

bool TerrainView::RequiredComplete(const CzrTile* tile) const
{
    const uint32_t use = m_appliedState.dataUse;
    return (!(use & TILE_MESH) || tile->MeshComplete()) && (!(use & TILE_BOUNDS) || tile->BoundsComplete())
           && (!(use & TILE_TEXTURE) || tile->TexturesComplete());
}

// The result is remembered in decided until the next MarkSeen. GetDrawList goes from coarse to
// fine, so a parent can switch off its children before their turn. With g either the parent or its
// children are shown; in 2D with flag2D a parent may be drawn along with finished children.
bool TerrainView::DecideDraw(CzrTile* t, bool flag2D)
{
    const int F = m_appliedOptions.firstLevel, L = m_appliedOptions.lastLevel;
    const bool g = Is3D(m_appliedOptions.mode) || !flag2D;
    const int level = t->desc.level;
    if (!t->decided) {
        bool undecided = false;
        if (level < F || level > L) {
            t->decided = true;
            t->drawn = false;
        } else if (!t->WasSeen()) {
            t->decided = true;
            t->drawn = false;
            t->childrenAsked = true;
        } else if (!RequiredComplete(t)) {
            t->decided = true;
            t->drawn = false;
            t->childrenAsked = level != L && g;
        } else if (level == L) {
            t->decided = true;
            t->drawn = true;
        } else {
            undecided = true;
        }
        const bool asked = t->childrenAsked && level >= F && level < L;
        if (level < L && (asked || undecided)) {
            int xs[4], ys[4], widths[4];
            const int n = ChildTiles(level, t->desc.x, t->desc.y, t->desc.width, xs, ys, widths);
            CzrTile* children[4] = {};
            int seen = 0, complete = 0;
            for (int i = 0; i < n; ++i) {
                TileDesc d;
                d.level = level + 1;
                d.x = xs[i];
                d.y = ys[i];
                children[i] = FindTile(d);
                if (children[i] && children[i]->WasSeen()) {
                    ++seen;
                    complete += RequiredComplete(children[i]);
                }
            }
            auto settle = [&](CzrTile* child) {
                child->decided = true;
                child->drawn = false;
                child->childrenAsked = child->desc.level < L;
            };
            if (!undecided) {
                for (int i = 0; i < n; ++i) {
                    if (children[i])
                        settle(children[i]);
                }
            } else if (seen == complete && seen > 0) {
                t->decided = true;
                t->drawn = false;
            } else if (g) {
                // A child seen is unfinished, or none was seen: the parent is drawn and its
                // children are switched off, so that they do not overlap it.
                for (int i = 0; i < n; ++i) {
                    if (children[i])
                        settle(children[i]);
                }
                t->decided = true;
                t->drawn = true;
                t->childrenAsked = true;
            } else {
                t->decided = true;
                t->drawn = true;
            }
        } else if (undecided) {
            t->decided = true;
            t->drawn = true;
        }
    }
    return t->drawn;
}

// Returns null at level 0 and when the parent cell has no tile, which ends the callers' walk up.
CzrTile* TerrainView::ParentOf(CzrTile* tile)
{
    TileDesc parent;
    parent.level = tile->desc.level - 1;
    if (parent.level < 0 || !ParentTile(parent.level, &parent.x, &parent.y, tile->desc.level, tile->desc.x, tile->desc.y))
        return nullptr;
    return FindTile(parent);
}

// Fills the record from the tile and then from coarser ones while a tile needs its parent. Each
// level owns four entries, so layer 1 of level 6 goes to entry 25. A space that already gave a
// texture is skipped in coarser tiles, so the finest one wins.
int TerrainView::CollectTextures(CzrTile* base, CzrTile* tile, int limit, szrViewTile* record)
{
    int used[4] = {-1, -1, -1, -1};
    int result = 0;
    for (CzrTile* t = tile; t;) {
        result = 0;
        const int level = t->desc.level;
        if (t->TexturesComplete()) {
            for (int i = 0; i < 4; ++i) {
                record->tex[4 * level + i].pixels = nullptr;
                record->tex[4 * level + i].glName = nullptr;
            }
            for (int i = 0; i < CzrTile::kLayers; ++i) {
                TextureTile* layer = t->layers[i].get();
                if (!layer || !layer->IsLoaded() || std::find(used, used + 4, layer->source) != used + 4)
                    continue;
                szrTileTex& out = record->tex[4 * level + i];
                layer->FillTex(&out);
                // An ancestor's texture matrix refers to its own centre, so it is shifted by the
                // difference of the two centres to fit the base tile's mesh.
                if (t != base && t->mesh && base->mesh) {
                    double baseLon, baseLat, lon, lat;
                    base->mesh->GetCentre(&baseLon, &baseLat);
                    t->mesh->GetCentre(&lon, &lat);
                    EngineMatrix m;
                    m.LoadFloats(out.matrix);
                    m.Translate(baseLon - lon, baseLat - lat, 0);
                    m.StoreFloats(out.matrix);
                }
                *std::find(used, used + 4, -1) = layer->source;
                result = 1;
            }
        }
        record->texFound[level] = static_cast<uint8_t>(result);
        record->source[level] = t;
        if (level <= limit || !t->textureNeedsParent)
            break;
        // The parent is kept as a counted link, which saves later searches and stops ReleaseTiles
        // from releasing it.
        if (!t->textureParent)
            CzrTile::Link(t->textureParent, ParentOf(t));
        t = t->textureParent;
    }
    return result;
}

// Does the same walk up for data with one item per level. The member pointers choose the parent
// link and need flag to follow, and fill runs for each valid tile on the way.
template <typename Valid, typename Fill>
int TerrainView::CollectStack(CzrTile* tile, int limit, CzrTile* CzrTile::*parent, bool CzrTile::*needsParent,
                              Valid valid, Fill fill, szrViewTile* record)
{
    int result = 0;
    for (CzrTile* t = tile; t;) {
        result = valid(t) ? 1 : 0;
        if (result)
            fill(t);
        if (t->desc.level <= limit || !(t->*needsParent))
            break;
        if (!(t->*parent))
            CzrTile::Link(t->*parent, ParentOf(t));
        t = t->*parent;
    }
    (void)record;
    return result;
}

// Gives one tile per call and returns 0 when none is left. The caller starts with a cursor of -1
// and passes it back untouched; it must not be carried over a PreRender, which changes the tables.
int TerrainView::GetDrawList(szrViewTile* record, int* cursor, const float* projection, bool flag2D, int side)
{
    if (!record || !cursor)
        return 0;
    record->tile = nullptr;
    int level = 0, slot = 0, remaining = m_counts[0];
    if (*cursor != -1) {
        // Bits 0 to 15 hold the next slot, 16 to 26 the tiles left in the level and 27 to 31 the
        // level. After the first of 8 tiles, in slot 0 of level 0, the cursor is 1 + 7 * 65536 =
        // 458753.
        slot = *cursor & 0xFFFF;
        remaining = (*cursor >> 16) & 0x7FF;
        level = (*cursor >> 27) & 0x1F;
    }
    while (remaining == 0) {
        if (++level > m_appliedOptions.lastLevel || level > 15)
            return 0;
        slot = 0;
        remaining = m_counts[level];
    }
    CzrTile* tile = nullptr;
    for (; slot < kSlotsPerLevel && !tile; ++slot)
        tile = m_tables[level][slot];
    if (!tile)
        return 0;
    // The loop steps past the tile it found: one in slot 3 leaves slot at 4, so this goes back to
    // 3 and the cursor stores 4.
    --slot;
    const TileDesc& d = tile->desc;
    record->tile = tile;
    record->view = m_id;
    record->level = d.level;
    record->x = d.x;
    record->y = d.y;
    record->width = d.width;
    record->flags = tile->present.load();
    record->seen = (d.flags & TileDesc::kSeen) != 0;
    record->kept = (d.flags & TileDesc::kKept) != 0;
    const TerrainViewState& s = m_appliedState;
    const double sideSin = side == 1 ? -s.sideSin : (side == 2 ? s.sideSin : 0.0);
    const double sideCos = side == 1 || side == 2 ? s.sideCos : 1.0;
    bool meshFilled = false;
    if ((s.dataUse & TILE_MESH) && tile->MeshComplete()) {
        tile->mesh->FillDrawRecord(s.camera, &record->mesh, record->localMV, sideCos, sideSin);
        meshFilled = true;
    } else {
        record->flags &= ~TILE_MESH;
    }
    if ((s.dataUse & TILE_BOUNDS) && tile->BoundsComplete() && tile->Has(TILE_BOUNDS)) {
        tile->bounds->FillDrawRecord(s.camera, &record->mesh, record->localMV, sideCos, sideSin);
    } else {
        record->flags &= ~TILE_BOUNDS;
        // Neither part filled the mesh data, so it is emptied; a record reused between calls would
        // otherwise keep the previous tile's.
        if (!meshFilled)
            record->mesh = szrMeshDraw{};
    }
    record->draw = DecideDraw(tile, flag2D);
    record->inView = 0;
    // Without a projection, or for a tile that is not drawn, inView stays 0. Mode 3 tests a
    // rectangle, the other modes a box.
    if (record->draw && projection) {
        if (record->flags & TILE_MESH)
            record->inView = s.mode == 3 ? tile->mesh->IsRectVisible(projection, record->localMV)
                                         : tile->mesh->IsBoxVisible(projection, record->localMV);
        else if (record->flags & TILE_BOUNDS)
            record->inView = s.mode == 3 ? tile->bounds->IsRectVisible(projection, record->localMV)
                                         : tile->bounds->IsBoxVisible(projection, record->localMV);
    }
    std::fill(record->source, record->source + 16, nullptr);
    std::fill(record->texFound, record->texFound + 16, 0);
    std::fill(record->normalFound, record->normalFound + 16, 0);
    std::fill(record->imageFound, record->imageFound + 16, 0);
    const int first = m_appliedOptions.firstLevel;
    // In 2D the limit is the tile's own level, so its textures come from itself alone; in 3D
    // ancestors up to the first level may add theirs. Normal maps and images use the first level
    // in all modes.
    const int textureLimit = Is3D(s.mode) ? first : d.level;
    if (CollectTextures(tile, tile, textureLimit, record))
        record->flags |= TILE_TEXTURE;
    else
        record->flags &= ~TILE_TEXTURE;
    const int normals = CollectStack(
        tile, first, &CzrTile::normalParent, &CzrTile::normalNeedsParent,
        [](CzrTile* t) { return t->Has(TILE_NORMALS) && t->normalMap && t->normalMap->IsLoaded(); },
        [&](CzrTile* t) {
            record->normalFound[t->desc.level] = 1;
            t->normalMap->FillTex(&record->normal[t->desc.level]);
        },
        record);
    record->flags = normals ? record->flags | TILE_NORMALS : record->flags & ~TILE_NORMALS;
    const int images = CollectStack(
        tile, first, &CzrTile::imageParent, &CzrTile::imageNeedsParent,
        [](CzrTile* t) { return t->Has(TILE_IMAGE) && t->image && t->image->IsValid(); },
        [&](CzrTile* t) {
            record->imageFound[t->desc.level] = 1;
            record->imageValue[t->desc.level] = t->image->GetValue();
            t->image->FillTex(&record->image[t->desc.level]);
        },
        record);
    record->flags = images ? record->flags | TILE_IMAGE : record->flags & ~TILE_IMAGE;
    *cursor = (slot + 1) | (remaining - 1) << 16 | level << 27;
    return 1;
}

int TerrainView::ComputeNearFar(float nearLimit, float farLimit, float* nearOut, float* farOut) const
{
    if (!nearOut || !farOut || nearLimit >= farLimit)
        return 0;
    float nearPlane = nearLimit;
    const TerrainViewState& s = m_appliedState;
    if (s.groundFound) {
        const float c = std::fabs(static_cast<float>(s.altitude - s.groundHeight));
        nearPlane = c < 2 ? 1 : std::min(nearPlane, c / 2);
    }
    *nearOut = nearPlane;
    *farOut = std::min(farLimit, static_cast<float>(1.2 * m_appliedOptions.horizon));
    return 1;
}
