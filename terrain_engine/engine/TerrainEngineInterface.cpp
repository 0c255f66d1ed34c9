#include "terrain_engine/engine/TerrainEngineInterface.h"

#include "terrain_engine/engine/TerrainEngine.h"
#include "terrain_engine/geometry/SphereGeometry.h"

namespace {
TerrainEngine* Engine(ZR3Handle handle)
{
    return static_cast<TerrainEngine*>(handle);
}
}  // namespace

ZR3Handle ZR3NewEngine(int spaceCapacity, int viewCapacity, int samplerCapacity, int topoSetCapacity)
{
    (void)viewCapacity;
    (void)topoSetCapacity;
    return new TerrainEngine(spaceCapacity, samplerCapacity);
}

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
    return engine && name ? Engine(engine)->PopReleasedBuffer(name) : 0;
}

int ZR3FindPoolTex(ZR3Handle engine, int width, int height, int format, int* texture, int take)
{
    return engine && texture ? Engine(engine)->FindPoolTex(width, height, format, texture, take != 0) : 0;
}

int ZR3AddPoolTex(ZR3Handle engine, int texture, int width, int height, int format)
{
    return engine ? Engine(engine)->AddPoolTex(texture, width, height, format) : 0;
}

int ZR3PickPoolTexToDelete(ZR3Handle engine, int* texture, int keep, int minimumSize, int formatA, int formatB)
{
    return engine && texture ? Engine(engine)->PickPoolTexToDelete(texture, keep, minimumSize, formatA, formatB) : 0;
}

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
    TileSampler* found = engine ? Engine(engine)->GetSampler(sampler) : nullptr;
    return found ? found->SetLevel(level) : 0;
}

int ZR3AddSamplerSpace(ZR3Handle engine, int sampler, int space)
{
    TileSampler* found = engine ? Engine(engine)->GetSampler(sampler) : nullptr;
    if (!found || !Engine(engine)->GetSpace(space))
        return 0;
    return found->AddSpace(space);
}

int ZR3SampleHeight(ZR3Handle engine, int sampler, double longitude, double latitude, int interpolate,
                    float* height)
{
    TileSampler* found = engine ? Engine(engine)->GetSampler(sampler) : nullptr;
    return found ? found->SampleHeight(longitude, latitude, interpolate != 0, height) : 0;
}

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
    return GeoDestination(longitude, latitude, bearing, distance, longitudeOut, latitudeOut) ? 1 : 0;
}
