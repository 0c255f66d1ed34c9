/*
 * Exposes the engine as plain functions on a handle, with numbers for the spaces, samplers, views
 * and marker sets inside it. Each call turns the handle and number into an object, passes the
 * arguments on and converts bool flags to and from int. A null engine or unknown number yields the
 * failure value instead of a call: -1 where a new number is expected, as 0 is a valid one, and 0
 * elsewhere. No locking is done here, so the client must serialise its calls.
 */
#include "terrain_engine/engine/TerrainEngineInterface.h"

#include "terrain_engine/engine/TerrainEngine.h"
#include "terrain_engine/geometry/SphereGeometry.h"

namespace {
// The cast checks nothing, so the handle must come from ZR3NewEngine and must not have been
// deleted.
TerrainEngine* Engine(ZR3Handle handle)
{
    return static_cast<TerrainEngine*>(handle);
}
}  // namespace

ZR3Handle ZR3NewEngine(int spaceCapacity, int viewCapacity, int samplerCapacity, int topoSetCapacity)
{
    // The argument order differs: views come before samplers in this interface, but after them in
    // the constructor.
    return new TerrainEngine(spaceCapacity, samplerCapacity, viewCapacity, topoSetCapacity);
}

// Frees all objects still in the engine, so their numbers and any pointers to them end here. A
// null handle does nothing.
void ZR3DelEngine(ZR3Handle engine)
{
    delete Engine(engine);
}

int ZR3NewSpace(ZR3Handle engine, const char* path, int verify)
{
    return engine ? Engine(engine)->NewSpace(path, verify != 0) : -1;
}

int ZR3DelSpace(ZR3Handle engine, int space)
{
    return engine ? Engine(engine)->DelSpace(space) : 0;
}

// The cursor and space pointers are checked by the engine, which returns 0 if either is null.
int ZR3NextSpace(ZR3Handle engine, int* cursor, int* space)
{
    return engine ? Engine(engine)->NextSpace(cursor, space) : 0;
}

int ZR3GetSpaceInfo(ZR3Handle engine, int space, szrSpaceInfo* info)
{
    TerrainSpace* found = engine ? Engine(engine)->GetSpace(space) : nullptr;
    if (!found || !info)
        return 0;
    found->Describe(info);
    return 1;
}

int ZR3GetLayerInfo(ZR3Handle engine, int space, int layer, szrLayerInfo* info)
{
    TerrainSpace* found = engine ? Engine(engine)->GetSpace(space) : nullptr;
    // Both lookups may give null, for an unknown space or for a layer that is not there, and the
    // single test below covers the two cases.
    const SpaceLayer* record = found ? found->Layer(layer) : nullptr;
    if (!record || !info)
        return 0;
    record->Describe(info);
    return 1;
}

int ZR3GetSpaceFlags(ZR3Handle engine, int space, int* flags)
{
    if (!engine)
        return 0;
    // Cleared before the lookup, so an unknown space leaves 0 in flags; only a null engine leaves
    // it untouched.
    if (flags)
        *flags = 0;
    TerrainSpace* found = Engine(engine)->GetSpace(space);
    if (!found || !flags)
        return 0;
    *flags = static_cast<int>(found->DataFlags());
    return 1;
}

int ZR3PopReleasedBuffer(ZR3Handle engine, unsigned* name)
{
    // The engine writes through name without checking it, so null has to be stopped here.
    return engine && name ? Engine(engine)->PopReleasedBuffer(name) : 0;
}

int ZR3FindPoolTex(ZR3Handle engine, int width, int height, int format, int* texture, int take)
{
    // As above, the output pointer is tested here because the engine does not test it. A nonzero
    // take also removes the texture from the pool, making the caller its holder.
    return engine && texture ? Engine(engine)->FindPoolTex(width, height, format, texture, take != 0) : 0;
}

int ZR3AddPoolTex(ZR3Handle engine, int texture, int width, int height, int format)
{
    // Texture 0 is refused by the engine, since the pool treats 0 as an empty entry.
    return engine ? Engine(engine)->AddPoolTex(texture, width, height, format) : 0;
}

int ZR3PickPoolTexToDelete(ZR3Handle engine, int* texture, int keep, int minimumSize, int formatA, int formatB)
{
    return engine && texture ? Engine(engine)->PickPoolTexToDelete(texture, keep, minimumSize, formatA, formatB) : 0;
}

// The second argument is accepted but has no effect.
int ZR3NewSampler(ZR3Handle engine, int)
{
    return engine ? Engine(engine)->NewSampler() : -1;
}

int ZR3DelSampler(ZR3Handle engine, int sampler)
{
    return engine ? Engine(engine)->DelSampler(sampler) : 0;
}

int ZR3SetSamplerLevel(ZR3Handle engine, int sampler, int level)
{
    // GetSampler checks the range of the number, so negative, too large and unused ones all end as
    // null.
    TileSampler* found = engine ? Engine(engine)->GetSampler(sampler) : nullptr;
    return found ? found->SetLevel(level) : 0;
}

int ZR3AddSamplerSpace(ZR3Handle engine, int sampler, int space)
{
    TileSampler* found = engine ? Engine(engine)->GetSampler(sampler) : nullptr;
    // The sampler itself rejects only negative numbers, so whether the space is loaded must be
    // tested here.
    if (!found || !Engine(engine)->GetSpace(space))
        return 0;
    return found->AddSpace(space);
}

int ZR3SampleHeight(ZR3Handle engine, int sampler, double longitude, double latitude, int interpolate,
                    float* height)
{
    TileSampler* found = engine ? Engine(engine)->GetSampler(sampler) : nullptr;
    // A result of 0 covers several cases alike: no such sampler, no level or space set, a null
    // height, or no data at the position.
    return found ? found->SampleHeight(longitude, latitude, interpolate != 0, height) : 0;
}

// Needs no engine, and either pointer may be null when only the other value is wanted.
void ZR3GetEarthConstants(double* radius, double* metresPerDegree)
{
    if (radius)
        *radius = kEarthRadius;
    if (metresPerDegree)
        *metresPerDegree = kMetresPerDegree;
}

int ZR3GeoDestination(double longitude, double latitude, double bearing, double distance, double* longitudeOut,
                      double* latitudeOut)
{
    // Pure calculation without an engine; only the bool result is converted.
    return GeoDestination(longitude, latitude, bearing, distance, longitudeOut, latitudeOut) ? 1 : 0;
}

namespace {
// Shared lookup of the view calls below. It gives null for a null engine or an unknown number,
// which they turn into 0.
TerrainView* View(ZR3Handle engine, int view)
{
    return engine ? Engine(engine)->GetView(view) : nullptr;
}
}  // namespace

int ZR3NewView(ZR3Handle engine)
{
    return engine ? Engine(engine)->NewView() : -1;
}

int ZR3DelView(ZR3Handle engine, int view)
{
    // The engine cancels the view's queued tiles first, so the call has to wait for the loader to
    // pause.
    return engine ? Engine(engine)->DelView(view) : 0;
}

int ZR3SetParam(ZR3Handle engine, int view, const szrViewCfg* config)
{
    TerrainView* v = View(engine, view);
    return v ? v->SetParam(config) : 0;
}

int ZR3SetView(ZR3Handle engine, int view, const szrViewPrmIn* input)
{
    TerrainView* v = View(engine, view);
    return v ? v->SetView(input) : 0;
}

int ZR3GetView(ZR3Handle engine, int view, szrViewPrmOut* output)
{
    TerrainView* v = View(engine, view);
    return v ? v->GetView(output) : 0;
}

int ZR3UseSpace(ZR3Handle engine, int view, int space)
{
    TerrainView* v = View(engine, view);
    return v ? v->UseSpace(space) : 0;
}

int ZR3SetSpaceUse(ZR3Handle engine, int view, int space, unsigned change, unsigned values)
{
    TerrainView* v = View(engine, view);
    return v ? v->SetSpaceUse(space, change, values) : 0;
}

int ZR3FindSpaceUse(ZR3Handle engine, int view, int space, unsigned* mask)
{
    TerrainView* v = View(engine, view);
    return v ? v->FindSpaceUse(space, mask) : 0;
}

int ZR3UnuseSpace(ZR3Handle engine, int view, int space)
{
    TerrainView* v = View(engine, view);
    // One call may not release all uses of a space; DelSpace therefore repeats it until it returns
    // 0.
    return v ? v->UnuseSpace(space) : 0;
}

int ZR3UnuseAllSpaces(ZR3Handle engine, int view)
{
    TerrainView* v = View(engine, view);
    return v ? v->UnuseAllSpaces() : 0;
}

int ZR3PreRender(ZR3Handle engine, int view, int pushMode)
{
    TerrainView* v = View(engine, view);
    return v ? v->PreRender(pushMode) : 0;
}

int ZR3GetDrawList(ZR3Handle engine, int view, szrViewTile* record, int* cursor, const float* projection,
                   int flag2D, int side)
{
    TerrainView* v = View(engine, view);
    return v ? v->GetDrawList(record, cursor, projection, flag2D != 0, side) : 0;
}

int ZR3ComputeNearFar(ZR3Handle engine, int view, float nearLimit, float farLimit, float* nearOut, float* farOut)
{
    TerrainView* v = View(engine, view);
    return v ? v->ComputeNearFar(nearLimit, farLimit, nearOut, farOut) : 0;
}

int ZR3FreeTileTexPixels(ZR3Handle engine, szrViewTile* record, int level, int layer)
{
    // The view number is taken from the record, not from an argument, and the pixels are freed
    // only if a view with that number exists.
    return engine && record && View(engine, record->view) ? FreeTileTexPixels(record, level, layer) : 0;
}

int ZR3ProjectHeadings(ZR3Handle engine, int view, float fieldOfView, const float* headings, int count,
                       float* positions, char* visible)
{
    TerrainView* v = View(engine, view);
    return v ? v->ProjectHeadings(fieldOfView, headings, count, positions, visible) : 0;
}

int ZR3GetLocalMV(ZR3Handle engine, int view, double longitude, double latitude, double height, double a1,
                  double a2, double a3, double* outDouble, float* outFloat)
{
    TerrainView* v = View(engine, view);
    // The three angles are packed in argument order into a local array, which lasts only for the
    // call.
    const double angles[3] = {a1, a2, a3};
    return v ? v->GetLocalMV(longitude, latitude, height, angles, false, outDouble, outFloat) : 0;
}

int ZR3GetLocalMV2(ZR3Handle engine, int view, double longitude, double latitude, double height, double a1,
                   double a2, double a3, double* outDouble, float* outFloat)
{
    TerrainView* v = View(engine, view);
    const double angles[3] = {a1, a2, a3};
    // Differs from ZR3GetLocalMV only in passing true for the flag after the angles.
    return v ? v->GetLocalMV(longitude, latitude, height, angles, true, outDouble, outFloat) : 0;
}

namespace {
// Does for marker sets what View does for views.
TopoSet* Set(ZR3Handle engine, int set)
{
    return engine ? Engine(engine)->GetTopoSet(set) : nullptr;
}
}  // namespace

int ZR3NewTopoSet(ZR3Handle engine, int capacity)
{
    // The capacity is fixed at creation, and a value out of range gives -1 just as a full table
    // does.
    return engine ? Engine(engine)->NewTopoSet(capacity) : -1;
}

int ZR3DelTopoSet(ZR3Handle engine, int set)
{
    return engine ? Engine(engine)->DelTopoSet(set) : 0;
}

int ZR3NewTopo(ZR3Handle engine, int set, double lon, double lat, double alt, int priority)
{
    TopoSet* s = Set(engine, set);
    // The failure value is -1 here because the result is a marker number; the other marker calls
    // return 0.
    return s ? s->NewTopo(lon, lat, alt, priority) : -1;
}

int ZR3DefTopo(ZR3Handle engine, int set, int id, int texW, int texH, int format, const unsigned char* pixels,
               int imgW, int imgH)
{
    TopoSet* s = Set(engine, set);
    return s ? s->DefTopo(id, texW, texH, format, pixels, imgW, imgH) : 0;
}

int ZR3DelTopo(ZR3Handle engine, int set, int id)
{
    TopoSet* s = Set(engine, set);
    return s ? s->DelTopo(id) : 0;
}

int ZR3ComputeTopo(ZR3Handle engine, int set, double lon, double lat, double alt, double heading, double pitch,
                   double roll, int width, int height, const float* projection, const int* margins)
{
    TopoSet* s = Set(engine, set);
    // The braces fill the argument structure by position, so their order must match its fields.
    // The projection and margins go in as pointers and must stay valid during the call.
    return s ? s->Compute({lon, lat, alt, heading, pitch, roll, width, height, projection, margins}) : 0;
}

int ZR3GetTopoList(ZR3Handle engine, int set, szrTopo* record, int* cursor)
{
    TopoSet* s = Set(engine, set);
    return s ? s->GetList(record, cursor) : 0;
}
