/*
 * Fills, derives and discards the data one terrain tile holds: bounds, mesh, elevation, normals,
 * image and texture layers. Each kind is a bit that Run, through Serve, moves from pending to
 * serving to present. Steps run in a fixed order, because the mesh follow-ups work on the mesh an
 * earlier step built. The dropping methods delete data and clear its bits, so that the kind can be
 * asked for again. Links to the tiles that lend data are counted on the tile they point to, and so
 * change through Link.
 */
#include "terrain_engine/terrain/CzrTile.h"

#include <utility>
#include <vector>

#include "terrain_engine/engine/TerrainEngine.h"
#include "terrain_engine/mesh/MeshTile.h"
#include "terrain_engine/space/TerrainSpace.h"
#include "terrain_engine/space/TileGrid.h"
#include "terrain_engine/storage/TileFetch.h"

// Moves the reference count along with the pointer: the old target loses one, the new one gains
// one. Relinking to the same tile nets out to no change, and a null target just lets go.
void CzrTile::Link(CzrTile*& field, CzrTile* target)
{
    if (field)
        --field->refCount;
    field = target;
    if (target)
        ++target->refCount;
}

// Blanks the tile without any bookkeeping: its own links are nulled without lowering their
// targets' counts, and refCount goes to zero whoever still links here. Links must therefore be
// dropped first.
void CzrTile::Reset()
{
    context = nullptr;
    desc = TileDesc{};
    pending = serving = present = 0;
    refCount = 0;
    elevationSource = meshSource = textureParent = normalParent = imageParent = nullptr;
    textureNeedsParent = normalNeedsParent = imageNeedsParent = false;
    decided = drawn = childrenAsked = normalsForFlatMap = false;
    for (uint8_t& mark : reload)
        mark = 0;
    bounds.reset();
    elevation.reset();
    normalMap.reset();
    mesh.reset();
    image.reset();
    meshElevation.reset();
    for (auto& layer : layers)
        layer.reset();
}

int CzrTile::Release()
{
    // Must come before Reset, while the fields still name the tiles whose counts have to go down.
    DropRefs();
    Reset();
    return 1;
}

void CzrTile::DropRefs()
{
    for (CzrTile** field : {&elevationSource, &meshSource, &textureParent, &normalParent, &imageParent})
        Link(*field, nullptr);
}

// A tile can be its own source or parent, and Link counts that too. Those links are taken off
// again: a refCount of 3 with textureParent and normalParent both pointing here gives 1.
int CzrTile::CountOtherRefs() const
{
    int count = refCount;
    for (CzrTile* field : {elevationSource, meshSource, textureParent, normalParent, imageParent})
        count -= field == this ? 1 : 0;
    return count;
}

// Makes the mesh's heights the tile's range and returns true once desc holds them. It refuses
// while a clip from another mesh is pending or being served, since that step still works on the
// mesh.
bool CzrTile::TakeMeshRange()
{
    if (!Has(TILE_MESH) || !mesh || PendingOrServing(TILE_MESH_FROM_MESH))
        return false;
    const double min = mesh->GetMinHeight(), mid = mesh->GetMidHeight(), max = mesh->GetMaxHeight();
    const bool same = min == desc.minHeight && mid == desc.midHeight && max == desc.maxHeight;
    // Equal numbers alone are not enough: a range that came from elsewhere still goes through the
    // write below, so that its flag says mesh.
    if (same && (desc.flags & TileDesc::kRangeFromMesh))
        return true;
    desc.minHeight = min;
    desc.midHeight = mid;
    desc.maxHeight = max;
    // Clears bits 0, 1, 6 and 7 before marking the mesh as the range's origin; the other flags
    // survive.
    desc.flags = (desc.flags & ~0xC3) | TileDesc::kRangeFromMesh;
    return true;
}

bool CzrTile::GetRange(double* min, double* mid, double* max)
{
    // The result is ignored on purpose: with no usable mesh, desc answers with the range it
    // already had.
    TakeMeshRange();
    return desc.GetRange(min, mid, max);
}

// Takes over range, points and the whole flag word, but not level, x and y, so the tile keeps its
// own place in the grid.
void CzrTile::CopyGeometry(const TileDesc& from)
{
    desc.flags = from.flags;
    desc.minHeight = from.minHeight;
    desc.midHeight = from.midHeight;
    desc.maxHeight = from.maxHeight;
    desc.points64 = from.points64;
    desc.points32 = from.points32;
}

// Clears bits 8 and 9 before setting its mark, so a mark left there by MarkKept does not linger,
// and withdraws the earlier decisions about the tile.
void CzrTile::MarkSeen()
{
    desc.flags = (desc.flags & ~0x300) | TileDesc::kSeen;
    decided = drawn = childrenAsked = false;
}

// Differs from MarkSeen in leaving decided set, so the tile counts as settled though neither drawn
// nor asked for children.
void CzrTile::MarkKept()
{
    desc.flags = (desc.flags & ~0x300) | TileDesc::kKept;
    decided = true;
    drawn = childrenAsked = false;
}

// A present mesh can still be unfinished: a follow-up is waiting, grid positions still need
// heights, the clip from the parent has not run (that step clears usesParent), or a flat mesh has
// no vertices yet.
bool CzrTile::MeshComplete() const
{
    if (PendingOrServing(kMeshFollowUps | TILE_MESH) || !Has(TILE_MESH) || !mesh || mesh->level == -1)
        return false;
    if (mesh->needsGrid && !mesh->gridPositions.empty())
        return false;
    if (mesh->usesParent)
        return false;
    return !(mesh->flat && mesh->vertices.Empty());
}

bool CzrTile::BoundsComplete() const
{
    return !PendingOrServing(TILE_BOUNDS) && bounds && bounds->IsBuilt();
}

bool CzrTile::TexturesComplete() const
{
    if (!Has(TILE_TEXTURE))
        return false;
    for (int i = 0; i < kLayers; ++i) {
        if (layers[i] && reload[i])
            return false;
    }
    return true;
}

// An RGB layer carries no alpha and hides whatever lies beneath it, so a tile with one needs no
// texture from its parent.
bool CzrTile::HasOpaqueLayer() const
{
    for (const auto& layer : layers) {
        if (layer && layer->IsLoaded() && layer->format == TileImage::kRGB)
            return true;
    }
    return false;
}

// The bit leaves pending before the step runs, so a request made meanwhile stays for a later pass.
// It enters present even if the step found no data: present means served, which is why other
// methods test the pointer as well.
template <typename Step>
void CzrTile::Serve(uint32_t bit, Step step)
{
    if (!(pending.load() & bit))
        return;
    pending.fetch_and(~bit);
    serving.store(bit);
    step();
    serving.store(0);
    present.fetch_or(bit);
}

// Serves the pending kinds in order and returns 1, or 0 once stopped. The stop is tested between
// steps as well as inside the long ones; kinds not reached stay pending for another pass.
int CzrTile::Run(const std::atomic<bool>* stop)
{
    auto stopped = [&] { return (stop && stop->load()) || AbortRequested(); };
    TerrainEngine& engine = *context->engine;
    SpaceUseList& uses = *context->uses;
    // A pass on the loader thread uses the loader's file caches, one on the client's thread the engine's.
    TileFileCache* caches = FileCaches() ? FileCaches() : &engine.FileCaches();
    const bool flatMap = context->flatMapMode.load();
    const bool interlaced = context->interlaced.load();
    const int level = desc.level, x = desc.x, y = desc.y;
    std::vector<uint8_t> data;

    if (!bounds) {
        Serve(TILE_BOUNDS, [&] {
            auto built = std::make_unique<TileBoundsGeometry>();
            BuildTileBounds(*built, level, x, y, interlaced, flatMap, &engine.ReleaseList());
            bounds = std::move(built);
        });
    }
    if (!mesh) {
        Serve(TILE_MESH, [&] {
            TileSource source;
            int cursor = -1;
            FetchTileData(uses, level, x, y, kDataMesh, &source, &data, &cursor, caches);
            auto built = std::make_unique<TileMesh>();
            if (!data.empty() && !stopped()) {
                // A sourceLevel of 0 or more names another tile whose data stands in for this one;
                // a negative one means the data is at this tile's own address.
                const int dataLevel = source.sourceLevel >= 0 ? source.sourceLevel : level;
                const int dataX = source.sourceLevel >= 0 ? source.sourceX : x;
                const int dataY = source.sourceLevel >= 0 ? source.sourceY : y;
                // The heights are kept apart from elevation, for building this mesh and for tiles
                // that link here as their elevationSource. Data from another level gives no grid
                // of this tile's own.
                if (dataLevel == level && !meshElevation) {
                    auto grid = std::make_unique<ElevationGrid>();
                    DecodeElevationTile(*grid, source.spaceId, level, x, y, data.data(), data.size());
                    meshElevation = std::move(grid);
                }
                if (!stopped())
                    BuildTileMesh(*built, source.spaceId, level, x, y, data.data(), data.size(), dataLevel, dataX,
                                  dataY, meshElevation.get(), source.meshParameter, interlaced, flatMap,
                                  &engine.ReleaseList(), stop);
            } else if (!stopped()) {
                // No mesh data covers the tile. Level 0 becomes a plain sphere mesh; deeper levels
                // name their parent and get their shape later, in the TILE_MESH_FROM_MESH step,
                // once meshSource is linked.
                built->level = level;
                built->x = x;
                built->y = y;
                built->buffers.releaseList = &engine.ReleaseList();
                built->interleaveWhenBuilt = interlaced;
                built->wantLocalNormals = level < 6 && flatMap;
                built->wantTileNormals = !built->wantLocalNormals;
                if (level == 0) {
                    built->BuildSphereMesh();
                    built->flat = true;
                } else {
                    int parentX, parentY;
                    if (ParentTile(level - 1, &parentX, &parentY, level, x, y))
                        built->UseParentMesh(level - 1, parentX, parentY);
                }
            }
            mesh = std::move(built);
            // The elevation and normal steps share this buffer, so mesh bytes must not be carried
            // over to them.
            data.clear();
        });
    }
    if (stopped())
        return 0;
    // Without a mesh or a linked grid this does nothing, yet the request still counts as served.
    Serve(TILE_MESH_FROM_ELEVATION, [&] {
        if (mesh && elevationSource && elevationSource->meshElevation)
            mesh->ApplyGridHeights(elevationSource->meshElevation.get(), stop);
    });
    if (stopped())
        return 0;
    Serve(TILE_MESH_FROM_MESH, [&] {
        if (mesh && meshSource && meshSource->mesh) {
            // Lowered before the clip: MeshComplete reports false while it is set, and the serving
            // bit covers the time the clip takes.
            mesh->usesParent = false;
            mesh->ClipFromParent(*meshSource->mesh, stop);
        }
    });
    if (stopped())
        return 0;
    // Only levels 0 to 5 have separate flat-map normals; deeper tiles get false here in either
    // mode.
    Serve(TILE_MESH_MODE, [&] {
        if (mesh)
            mesh->SetNormalMode(flatMap && level < 6);
    });
    if (stopped())
        return 0;
    Serve(TILE_MESH_EMPTY, [&] {
        if (mesh)
            mesh->BuildSphereMesh();
    });
    Serve(TILE_BOUNDS_MODE, [&] {
        if (bounds)
            bounds->SetNormalMode(flatMap && level < 6);
    });
    if (stopped())
        return 0;
    if (!elevation) {
        Serve(TILE_ELEVATION, [&] {
            TileSource source;
            int cursor = -1;
            FetchTileData(uses, level, x, y, kDataElevation, &source, &data, &cursor, caches);
            if (!stopped()) {
                // A grid is made even from empty data. Revalidate recognises such a grid by
                // HasSamples and drops it once a space covers the tile.
                auto grid = std::make_unique<ElevationGrid>();
                DecodeElevationTile(*grid, source.spaceId, level, x, y, data.data(), data.size());
                elevation = std::move(grid);
            }
            data.clear();
        });
    }
    if (!image) {
        Serve(TILE_IMAGE, [&] {
            auto cell = std::make_unique<TileCellImage>();
            cell->Assign(level, x, y);
            cell->SetPool(&engine.TexturePool());
            image = std::move(cell);
            // Nothing is fetched for the cell image, so it starts out depending on its parent.
            imageNeedsParent = true;
        });
    }
    if (stopped())
        return 0;
    if (!normalMap) {
        Serve(TILE_NORMALS, [&] {
            TileSource source;
            int cursor = -1;
            FetchTileData(uses, level, x, y, kDataNormalMap, &source, &data, &cursor, caches);
            auto map = std::make_unique<NormalMapTile>();
            if (!stopped()) {
                map->Assign(source.spaceId, level, x, y);
                map->SetPool(&engine.TexturePool());
                map->Load(data.data(), data.size(), engine.Tables(), stop, nullptr, context->texRGBMode.load(),
                          flatMap);
            }
            // Remembers the mode these normals were loaded for, so that TrimRequests can discard
            // them after a switch.
            normalsForFlatMap = flatMap;
            normalNeedsParent = !map->IsLoaded();
            normalMap = std::move(map);
            data.clear();
        });
    }
    if (stopped())
        return 0;
    if (!layers[0])
        Serve(TILE_TEXTURE, [&] { LoadTextures(stop, caches); });
    if (stopped())
        return 0;
    Serve(TILE_TEXTURE_RELOAD, [&] { ReloadTextures(stop, caches); });
    if (stopped())
        return 0;
    return AbortRequested() ? 0 : 1;
}

// Hands back a layer even when loading failed or was stopped, so callers ask IsLoaded before
// relying on its format.
std::unique_ptr<TextureTile> CzrTile::LoadLayer(const TileSource& source, const std::vector<uint8_t>& data,
                                                const std::atomic<bool>* stop)
{
    TerrainEngine& engine = *context->engine;
    auto layer = std::make_unique<TextureTile>();
    layer->Assign(source.spaceId, desc.level, desc.x, desc.y);
    layer->SetPool(&engine.TexturePool());
    layer->Load(data.data(), data.size(), engine.Tables(), stop, nullptr);
    return layer;
}

// Fills the slots from the covering spaces in search order; cursor carries the search on from one
// fetch to the next. It ends at the first opaque layer: an RGBA layer followed by an RGB one fills
// slots 0 and 1, a third space is not fetched, and textureNeedsParent becomes false.
void CzrTile::LoadTextures(const std::atomic<bool>* stop, TileFileCache* caches)
{
    std::vector<uint8_t> data;
    int cursor = -1;
    bool opaque = false;
    for (int i = 0; i < kLayers && !opaque && !(stop && stop->load()); ++i) {
        TileSource source;
        if (!FetchTileData(*context->uses, desc.level, desc.x, desc.y, kDataTexture, &source, &data, &cursor, caches))
            break;
        // A held layer is kept, but the fetch above was still needed to move the cursor past its
        // space.
        if (!layers[i])
            layers[i] = LoadLayer(source, data, stop);
        opaque = layers[i]->IsLoaded() && layers[i]->format == TileImage::kRGB;
    }
    textureNeedsParent = !opaque;
    for (uint8_t& mark : reload)
        mark = 0;
}

// Fills the empty slots that RevalidateLayers marked and leaves held layers alone.
void CzrTile::ReloadTextures(const std::atomic<bool>* stop, TileFileCache* caches)
{
    std::vector<uint8_t> data;
    int cursor = -1;
    bool loadedOpaque = false;
    for (int i = 0; i < kLayers && !(stop && stop->load()); ++i) {
        // Searched for every slot, marked or not, to keep the cursor in step: slot i has to meet
        // the i-th covering space.
        const bool covered = FindCoveringSpace(*context->uses, desc.level, desc.x, desc.y, kDataTexture, nullptr,
                                               &cursor) != nullptr;
        if (covered && reload[i] && !layers[i] && !loadedOpaque) {
            // The same space again: the search starts one use before it.
            int at = cursor - 1;
            TileSource source;
            if (FetchTileData(*context->uses, desc.level, desc.x, desc.y, kDataTexture, &source, &data, &at, caches)) {
                layers[i] = LoadLayer(source, data, stop);
                loadedOpaque = layers[i]->IsLoaded() && layers[i]->format == TileImage::kRGB;
            }
        }
        // Cleared whether or not a layer was loaded, so a failed reload is not tried again by
        // itself.
        reload[i] = 0;
    }
    // Judged over all slots, because the opaque layer may be one held from before this pass.
    textureNeedsParent = !HasOpaqueLayer();
}

// Leaves the kind neither present nor pending, so the next request for it starts afresh.
void CzrTile::Forget(uint32_t bits)
{
    present.fetch_and(~bits);
    pending.fetch_and(~bits);
}

void CzrTile::DeleteElevation()
{
    elevation.reset();
    Forget(TILE_ELEVATION);
}

void CzrTile::DeleteNormalMap()
{
    normalMap.reset();
    Link(normalParent, nullptr);
    Forget(TILE_NORMALS);
}

// Waiting follow-ups are forgotten too, since they would have no mesh to work on. Tiles linked
// here for meshElevation find it null, which Run tests before using it.
void CzrTile::DeleteMesh()
{
    mesh.reset();
    meshElevation.reset();
    Link(elevationSource, nullptr);
    Link(meshSource, nullptr);
    Forget(TILE_MESH | kMeshFollowUps);
}

void CzrTile::DeleteLayers()
{
    for (int slot = 0; slot < kLayers; ++slot)
        DeleteLayer(slot);
}

// Touches neither the kind's bits nor the parent link; callers finish with SettleLayers or clear
// those themselves.
void CzrTile::DeleteLayer(int slot)
{
    layers[slot].reset();
    reload[slot] = 0;
}

// Run after the set of layers changed. The link to the parent's texture is dropped in any case.
void CzrTile::SettleLayers()
{
    Link(textureParent, nullptr);
    bool any = false;
    for (const auto& layer : layers)
        any = any || layer;
    if (any)
        return;
    // With no layer left, a full TILE_TEXTURE load does the work, so even marks RevalidateLayers
    // has just set are dropped.
    Forget(TILE_TEXTURE | TILE_TEXTURE_RELOAD);
    for (uint8_t& mark : reload)
        mark = 0;
}

// Narrows the tile to the kinds in dataUse: other requests are withdrawn, then other data is
// deleted.
void CzrTile::TrimRequests(uint32_t dataUse, int mode, bool normalAdapt)
{
    uint32_t keep = dataUse;
    // The state lock stays held while data is deleted: the loader marks a
    // task running under it, so no pass can start between the check and the
    // deletions and find its inputs gone.
    CQRLock hold(StateLock());
    const uint32_t waiting = pending.load();
    // Follow-ups waiting on a kept kind are kept with it, or a mesh could stay without its clip or
    // heights.
    if (keep & TILE_MESH)
        keep |= waiting & kMeshFollowUps;
    if (keep & TILE_TEXTURE)
        keep |= waiting & TILE_TEXTURE_RELOAD;
    if (keep & TILE_BOUNDS)
        keep |= waiting & TILE_BOUNDS_MODE;
    // Below level 6 the flat map's normals are turned into each sample's own frame.
    if (normalAdapt && (keep & TILE_NORMALS) && Has(TILE_NORMALS) && normalMap && normalMap->IsLoaded()
        && desc.level <= 5 && normalsForFlatMap != (mode == 3))
        keep &= ~TILE_NORMALS;
    // fetch_and returns the old value, so this is true when something was waiting and none of it
    // survives: with only the mesh waiting and only textures kept, the tile leaves the queue.
    if (pending.fetch_and(keep) != 0 && (waiting & keep) == 0)
        ClearQueued();
    // A running pass may be using the data, so only the requests are trimmed now and deletion is
    // left to a later call.
    if (IsRunning())
        return;
    const uint32_t drop = present.load() & ~keep;
    if (drop & TILE_ELEVATION)
        DeleteElevation();
    if (drop & TILE_NORMALS) {
        DeleteNormalMap();
        normalNeedsParent = false;
    }
    if (drop & TILE_MESH)
        DeleteMesh();
    if (drop & TILE_BOUNDS)
        bounds.reset();
    if (drop & TILE_IMAGE) {
        image.reset();
        Link(imageParent, nullptr);
        imageNeedsParent = false;
    }
    // Tested against keep, not drop, so the parent link and flag go even when no texture was
    // marked present.
    if (!(keep & TILE_TEXTURE)) {
        Link(textureParent, nullptr);
        textureNeedsParent = false;
        DeleteLayers();
    }
    // This also clears follow-ups already served, which have no data of their own to delete.
    present.fetch_and(~drop);
}

// Deletes data and requests alike but, unlike Release, keeps desc and the count of links from
// other tiles.
void CzrTile::DropAll()
{
    if (IsFree())
        return;
    DeleteElevation();
    DeleteNormalMap();
    image.reset();
    Link(imageParent, nullptr);
    DeleteMesh();
    bounds.reset();
    DeleteLayers();
    Link(textureParent, nullptr);
    textureNeedsParent = false;
    present = 0;
    pending = 0;
}

void CzrTile::DropSpace(int space)
{
    if (IsFree())
        return;
    if (elevation && elevation->source == space)
        DeleteElevation();
    if (normalMap && normalMap->GetSource() == space)
        DeleteNormalMap();
    if (mesh && mesh->GetSource() == space)
        DeleteMesh();
    int kept = 0;
    for (int slot = 0; slot < kLayers; ++slot) {
        // Empty slots are closed up together with the dropped ones, and the rest keep their order.
        // Layers from spaces 4, 7 and 9 without 7 become 4 and 9 in slots 0 and 1.
        if (!layers[slot] || layers[slot]->source == space) {
            DeleteLayer(slot);
            continue;
        }
        if (kept != slot) {
            layers[kept] = std::move(layers[slot]);
            reload[kept] = reload[slot];
            reload[slot] = 0;
        }
        ++kept;
    }
    // The opaque layer may have been the one that went.
    textureNeedsParent = kept > 0 && !HasOpaqueLayer();
    SettleLayers();
}

// Searches from the start of the use list. Its -1 for no cover equals the source Revalidate passes
// for missing data, so the two compare as unchanged.
int CzrTile::CoveringSpace(uint32_t type) const
{
    int cursor = -1;
    const TerrainSpace* space = FindCoveringSpace(*context->uses, desc.level, desc.x, desc.y, type, nullptr, &cursor);
    return space ? space->Id() : -1;
}

void CzrTile::Revalidate(uint32_t kinds)
{
    if (IsFree() || !context)
        return;
    // Data from another space than the one covering now, or none where one covers now, goes.
    auto stale = [&](uint32_t type, int source, bool empty) {
        const int covering = CoveringSpace(type);
        // Data from space 4 is stale once space 7 covers first. Empty data from 4 is stale even
        // while 4 still covers, but stays when nothing does.
        return covering != source || (empty && covering != -1);
    };
    if ((kinds & TILE_ELEVATION) && Has(TILE_ELEVATION)
        && stale(kDataElevation, elevation ? elevation->source : -1, !elevation || !elevation->HasSamples()))
        DeleteElevation();
    if ((kinds & TILE_NORMALS) && Has(TILE_NORMALS)
        && stale(kDataNormalMap, normalMap ? normalMap->GetSource() : -1, !normalMap || !normalMap->IsLoaded()))
        DeleteNormalMap();
    // A mesh derived from an ancestor's has no data of its own: it goes only
    // when mesh data of the tile's own now covers it.
    const bool derived = mesh && mesh->parentLevel != -1;
    if ((kinds & TILE_MESH) && Has(TILE_MESH)
        && stale(kDataMesh, mesh && !derived ? mesh->GetSource() : -1, !mesh || mesh->vertices.Empty()))
        DeleteMesh();
    if ((kinds & TILE_TEXTURE) && Has(TILE_TEXTURE))
        RevalidateLayers();
}

// Rearranges the held layers to match the spaces covering now, so that only missing ones need
// loading.
void CzrTile::RevalidateLayers()
{
    int cursor = -1;
    int slot = 0;
    while (slot < kLayers) {
        const TerrainSpace* space =
            FindCoveringSpace(*context->uses, desc.level, desc.x, desc.y, kDataTexture, nullptr, &cursor);
        if (!space)
            break;
        // Slots before this one are already settled, so the search begins here.
        int held = slot;
        while (held < kLayers && !(layers[held] && layers[held]->source == space->Id()))
            ++held;
        if (held < kLayers) {
            // A swap keeps the displaced layer among the later slots, where a following space can
            // still claim it.
            std::swap(layers[slot], layers[held]);
            std::swap(reload[slot], reload[held]);
            reload[slot] = 0;
            const bool opaque = layers[slot]->IsLoaded() && layers[slot]->format == TileImage::kRGB;
            ++slot;
            // Nothing shows beneath an opaque layer, the same cut-off as in LoadTextures.
            if (opaque)
                break;
            continue;
        }
        // A space whose layer is not held: its slot opens for a reload.
        for (int k = kLayers - 1; k > slot; --k) {
            // Makes room in order: with 4 in slot 0 and spaces 9 then 4 covering, 4 moves to slot
            // 1 and is found there next round. A layer in the last slot is pushed out.
            layers[k] = std::move(layers[k - 1]);
            reload[k] = reload[k - 1];
        }
        // Needed for the last slot, where the shift loop does not run and the old layer is still
        // in place.
        layers[slot].reset();
        reload[slot] = 1;
        ++slot;
    }
    // What remains belongs to spaces that no longer cover the tile or lie beneath the opaque
    // layer.
    for (int k = slot; k < kLayers; ++k)
        DeleteLayer(k);
    SettleLayers();
}
