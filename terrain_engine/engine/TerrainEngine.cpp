/*
 * Owns what a terrain engine hands out by number and keeps the links between those objects valid
 * as they come and go. Objects sit in fixed-size slot tables, so a full table makes creation fail
 * with -1 and a freed number is used again. Samplers and views draw on spaces, which is why
 * removing a space first detaches it from both. Work on the loader thread is halted before a view
 * or the whole engine is taken down. Textures are kept for reuse in one pool, searched by width,
 * height and format.
 */
#include "terrain_engine/engine/TerrainEngine.h"

#include <memory>

#include "terrain_engine/support/EngineStrings.h"

TerrainEngine::TerrainEngine(int spaceCapacity, int samplerCapacity, int viewCapacity, int topoSetCapacity)
    : m_spaces(spaceCapacity < 1 ? 1 : spaceCapacity), m_samplers(samplerCapacity), m_views(viewCapacity),
      m_topoSets(topoSetCapacity)
{
}

TerrainEngine::~TerrainEngine()
{
    // No task may run while what it uses is taken down.
    m_loader.Pause();
    m_loader.Cancel(-1, -1, -1, -1);
    m_loader.Stop();
    // Users go before what they use: views and samplers before the spaces, and marker sets before
    // the texture pool they hold a pointer to.
    m_views.Clear();
    m_topoSets.Clear();
    m_samplers.Clear();
    m_spaces.Clear();
    // The GL names still listed are forgotten: the client deletes its GL objects first.
    m_releaseList.Clear();
    m_texturePool.Clear();
}

int TerrainEngine::NewSpace(const char* path, bool verify)
{
    // Checked before loading, so a full table costs no file access.
    if (m_spaces.IsFull())
        return -1;
    auto space = std::make_unique<TerrainSpace>();
    if (!space->Load(path, verify))
        return -1;
    int existing = -1;
    // The short name is known only after loading. If it is taken, the new space is discarded on
    // return and the loaded one stays; an empty name never counts as taken.
    FindSpaceByName(space->ShortName(), &existing);
    int id = m_spaces.FreeSlot();
    if (existing >= 0 || id < 0)
        return -1;
    space->SetId(id);
    m_spaces.Put(id, std::move(space));
    return id;
}

int TerrainEngine::DelSpace(int id)
{
    if (!m_spaces.Get(id))
        return 0;
    for (int s = 0; s < m_samplers.Capacity(); ++s) {
        // Drops the cached tiles of this space too, so a later space given the same number cannot
        // be answered from them.
        if (TileSampler* sampler = m_samplers.Get(s))
            sampler->RemoveSpace(id);
    }
    // Views stop drawing from the space before it goes.
    for (int v = 0; v < m_views.Capacity(); ++v) {
        if (TerrainView* view = m_views.Get(v))
            while (view->UnuseSpace(id)) {
            }
    }
    m_spaces.Remove(id);
    return 1;
}

int TerrainEngine::NewView()
{
    const int id = m_views.FreeSlot();
    if (id < 0)
        return -1;
    m_views.Put(id, std::make_unique<TerrainView>(*this, id));
    return id;
}

int TerrainEngine::DelView(int id)
{
    // This return comes before the pause, so an unknown id cannot leave the loader paused.
    if (!m_views.Get(id))
        return 0;
    // The view's queued tiles go first, with no pass able to start meanwhile.
    m_loader.Pause();
    m_loader.Cancel(id, -1, -1, -1);
    m_views.Remove(id);
    m_loader.Resume();
    return 1;
}

int TerrainEngine::NewTopoSet(int capacity)
{
    const int id = m_topoSets.FreeSlot();
    // The capacity must lie between 1 and kMaxMarkers; all sets share the engine's texture pool.
    if (id < 0 || capacity < 1 || capacity > TopoSet::kMaxMarkers)
        return -1;
    m_topoSets.Put(id, std::make_unique<TopoSet>(capacity, &m_texturePool));
    return id;
}

int TerrainEngine::DelTopoSet(int id)
{
    return m_topoSets.Remove(id) ? 1 : 0;
}

// Steps through the loaded spaces by number, starting from a cursor of -1. With spaces 0 and 2 in
// a table of eight, the cursor goes to 0, 2 and then 8, where the call returns 0 and leaves space
// unchanged. As the cursor is a number, the space just returned may be deleted during the walk.
int TerrainEngine::NextSpace(int* cursor, int* space) const
{
    if (!cursor || *cursor < -1 || !space)
        return 0;
    for (int id = *cursor + 1; id < m_spaces.Capacity(); ++id) {
        if (m_spaces.Get(id)) {
            *cursor = id;
            *space = id;
            return 1;
        }
    }
    *cursor = m_spaces.Capacity();
    return 0;
}

int TerrainEngine::FindSpaceByName(const char* shortName, int* id) const
{
    *id = -1;
    if (!shortName || !*shortName)
        return 1;
    for (int s = 0; s < m_spaces.Capacity(); ++s) {
        TerrainSpace* space = m_spaces.Get(s);
        if (space && StrCompare(space->ShortName(), shortName) == 0) {
            *id = s;
            break;
        }
    }
    return 1;
}

int TerrainEngine::NewSampler()
{
    int id = m_samplers.FreeSlot();
    if (id < 0)
        return -1;
    m_samplers.Put(id, std::make_unique<TileSampler>(this, id));
    return id;
}

int TerrainEngine::DelSampler(int id)
{
    return m_samplers.Remove(id) ? 1 : 0;
}

int TerrainEngine::PopReleasedBuffer(unsigned* name)
{
    // The caller's name is written even when nothing was popped, so the return value decides
    // whether it counts.
    uint32_t value = 0;
    bool popped = m_releaseList.Pop(&value);
    *name = value;
    return popped ? 1 : 0;
}

int TerrainEngine::FindPoolTex(int width, int height, int format, int* texture, bool take)
{
    for (CZRList::Cursor node = m_texturePool.Head(); node; node = node->next) {
        // Entries with texture 0 are skipped, and the fourth key value is not compared.
        if (node->item != 0 && node->key[0] == width && node->key[1] == height && node->key[2] == format) {
            *texture = node->item;
            if (take)
                m_texturePool.RemoveAt(&node);
            return 1;
        }
    }
    return 0;
}

int TerrainEngine::AddPoolTex(int texture, int width, int height, int format)
{
    if (texture == 0)
        return 0;
    const int32_t key[4] = {width, height, format, -1};
    m_texturePool.Append(texture, key);
    return 1;
}

// Removes at most one texture per call, so the client repeats it until it returns 0. A texture
// goes if it is too small, has neither format, or comes after keep acceptable ones. With keep 2,
// minimum 256 and sides 512, 128, 512, 512 in a wanted format, the calls give the 128, then the
// last 512, then 0. A keep of 0 empties the pool, and a negative one sets no limit.
int TerrainEngine::PickPoolTexToDelete(int* texture, int keep, int minimumSize, int formatA, int formatB)
{
    int accepted = 0;
    for (CZRList::Cursor node = m_texturePool.Head(); node;) {
        if (node->item == 0) {
            m_texturePool.RemoveAt(&node);
            // The removal changes the cursor: it is taken to stand on the node before the removed
            // one, or to be null when the head went, and the walk resumes from there.
            node = node ? node->next : m_texturePool.Head();
            continue;
        }
        bool unwanted = node->key[0] < minimumSize || node->key[1] < minimumSize
                        || (node->key[2] != formatA && node->key[2] != formatB);
        if (unwanted || accepted == keep) {
            *texture = node->item;
            m_texturePool.RemoveAt(&node);
            return 1;
        }
        ++accepted;
        node = node->next;
    }
    return 0;
}
