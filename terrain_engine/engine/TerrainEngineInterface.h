#pragma once

#include "terrain_engine/markers/TopoSet.h"
#include "terrain_engine/space/SpaceRecords.h"
#include "terrain_engine/terrain/ViewRecords.h"

// The flat interface of the terrain engine. Every entry point but the geometry
// ones takes the handle of an instance first; a null handle does nothing and
// gives the failure result (0, or -1 for creations). Ids are slot numbers of the
// instance's tables. Each client serialises its calls on its own instance.

using ZR3Handle = void*;

// Engine
ZR3Handle ZR3NewEngine(int spaceCapacity, int viewCapacity, int samplerCapacity, int topoSetCapacity);
void ZR3DelEngine(ZR3Handle engine);

// Spaces
int ZR3NewSpace(ZR3Handle engine, const char* path, int verify);
int ZR3DelSpace(ZR3Handle engine, int space);
int ZR3NextSpace(ZR3Handle engine, int* cursor, int* space);
int ZR3GetSpaceInfo(ZR3Handle engine, int space, szrSpaceInfo* info);
int ZR3GetLayerInfo(ZR3Handle engine, int space, int layer, szrLayerInfo* info);
int ZR3GetSpaceFlags(ZR3Handle engine, int space, int* flags);

// Views: options, camera, spaces drawn from, frame preparation (push mode 0
// decodes every request at once on the calling thread) and the draw list
// (cursor -1 to start).
int ZR3NewView(ZR3Handle engine);
int ZR3DelView(ZR3Handle engine, int view);
int ZR3SetParam(ZR3Handle engine, int view, const szrViewCfg* config);
int ZR3SetView(ZR3Handle engine, int view, const szrViewPrmIn* input);
int ZR3GetView(ZR3Handle engine, int view, szrViewPrmOut* output);
int ZR3UseSpace(ZR3Handle engine, int view, int space);
int ZR3SetSpaceUse(ZR3Handle engine, int view, int space, unsigned change, unsigned values);
int ZR3FindSpaceUse(ZR3Handle engine, int view, int space, unsigned* mask);
int ZR3UnuseSpace(ZR3Handle engine, int view, int space);
int ZR3UnuseAllSpaces(ZR3Handle engine, int view);
int ZR3PreRender(ZR3Handle engine, int view, int pushMode);
int ZR3GetDrawList(ZR3Handle engine, int view, szrViewTile* record, int* cursor, const float* projection,
                   int flag2D, int side);
int ZR3ComputeNearFar(ZR3Handle engine, int view, float nearLimit, float farLimit, float* nearOut, float* farOut);
int ZR3FreeTileTexPixels(ZR3Handle engine, szrViewTile* record, int level, int layer);
int ZR3ProjectHeadings(ZR3Handle engine, int view, float fieldOfView, const float* headings, int count,
                       float* positions, char* visible);
int ZR3GetLocalMV(ZR3Handle engine, int view, double longitude, double latitude, double height, double a1,
                  double a2, double a3, double* outDouble, float* outFloat);
int ZR3GetLocalMV2(ZR3Handle engine, int view, double longitude, double latitude, double height, double a1,
                   double a2, double a3, double* outDouble, float* outFloat);

// Marker sets of 1 to 250 labelled markers; the list runs back to front (cursor -1 to start).
int ZR3NewTopoSet(ZR3Handle engine, int capacity);
int ZR3DelTopoSet(ZR3Handle engine, int set);
int ZR3NewTopo(ZR3Handle engine, int set, double lon, double lat, double alt, int priority);
int ZR3DefTopo(ZR3Handle engine, int set, int id, int texW, int texH, int format, const unsigned char* pixels,
               int imgW, int imgH);
int ZR3DelTopo(ZR3Handle engine, int set, int id);
int ZR3ComputeTopo(ZR3Handle engine, int set, double lon, double lat, double alt, double heading, double pitch,
                   double roll, int width, int height, const float* projection, const int* margins);
int ZR3GetTopoList(ZR3Handle engine, int set, szrTopo* record, int* cursor);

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
