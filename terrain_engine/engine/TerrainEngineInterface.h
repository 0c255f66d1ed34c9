#pragma once

#include "terrain_engine/space/SpaceRecords.h"

// The flat interface of the terrain engine. Every entry point but the geometry
// ones takes the handle of an instance first; a null handle does nothing and
// gives the failure result (0, or -1 for creations). Ids are slot numbers of the
// instance's tables. Each client serialises its calls on its own instance.

using ZR3Handle = void*;

// Engine. The view and marker-set capacities size tables that only later
// families of the interface fill.
ZR3Handle ZR3NewEngine(int spaceCapacity, int viewCapacity, int samplerCapacity, int topoSetCapacity);
void ZR3DelEngine(ZR3Handle engine);

// Spaces
int ZR3NewSpace(ZR3Handle engine, const char* path, int verify);
int ZR3DelSpace(ZR3Handle engine, int space);
int ZR3NextSpace(ZR3Handle engine, int* cursor, int* space);
int ZR3GetSpaceInfo(ZR3Handle engine, int space, szrSpaceInfo* info);
int ZR3GetLayerInfo(ZR3Handle engine, int space, int layer, szrLayerInfo* info);
int ZR3GetSpaceFlags(ZR3Handle engine, int space, int* flags);

// Texture pool and release list
int ZR3PopReleasedBuffer(ZR3Handle engine, unsigned* name);
int ZR3FindPoolTex(ZR3Handle engine, int width, int height, int format, int* texture, int take);
int ZR3AddPoolTex(ZR3Handle engine, int texture, int width, int height, int format);
int ZR3PickPoolTexToDelete(ZR3Handle engine, int* texture, int keep, int minimumSize, int formatA, int formatB);

// Elevation samplers
int ZR3NewSampler(ZR3Handle engine, int unused);
int ZR3DelSampler(ZR3Handle engine, int sampler);
int ZR3SetSamplerLevel(ZR3Handle engine, int sampler, int level);
int ZR3AddSamplerSpace(ZR3Handle engine, int sampler, int space);
int ZR3SampleHeight(ZR3Handle engine, int sampler, double longitude, double latitude, int interpolate,
                    float* height);

// Geometry, without a handle
void ZR3GetEarthConstants(double* radius, double* metresPerDegree);
int ZR3GeoDestination(double longitude, double latitude, double bearing, double distance, double* longitudeOut,
                      double* latitudeOut);
