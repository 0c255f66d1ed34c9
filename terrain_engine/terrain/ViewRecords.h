#pragma once

#include <cstdint>

#include "terrain_engine/mesh/szrMeshDraw.h"
#include "terrain_engine/texture/szrTileTex.h"

class CzrTile;

// Render options of a view.
struct szrViewCfg {
    int32_t m_iVMode;  // 0, 1: 3D (0 extends the horizon for high summits); 2: 2D view; 3: 2D image
    int32_t m_iQuality;  // 0..100
    double m_dHMaxKm;
    uint8_t m_bInterlaced;
    uint8_t m_bNormalAdapt;
    uint8_t m_bUsrLodMin;
    uint8_t m_bUsrLodMax;
    int32_t m_iUsrIDLMin;
    int32_t m_iUsrIDLMax;
    uint8_t m_bMeshLod2D;
    uint8_t m_bSideViews;
    float m_fAngSide;
    int32_t m_iTexRGBMode;   // 1, 2 or 5
    int32_t m_iTexRGBAMode;  // 3, 4 or 5
};

// The camera a view is set to.
struct szrViewPrmIn {
    double m_dG;   // longitude
    double m_dL;   // latitude
    double m_dInA;  // requested altitude above the sphere, metres
    double m_dH;   // heading, pitch, roll: degrees
    double m_dP;
    double m_dR;
    int32_t m_iWidth2D;
    int32_t m_iHeight2D;
    double m_dRes2D;  // metres per pixel in the 2D modes
    uint8_t m_bOverGnd;
    double m_dOverGnd;
    uint32_t m_uiDataUse;
    int32_t m_iSunMode;
    double m_dSunHeading;
    double m_dSunPitch;
    uint8_t m_bDawn;
};

// The camera as a frame applied it: the options it ran with, the effective
// altitude, the ground under the camera, and the sun and sky matrices (centre,
// left and right view; only the centre one without side views) with the sky
// dome to draw through them.
struct szrViewPrmOut {
    int32_t m_iCfgVMode;
    uint8_t m_bCfgNormalAdapt;
    uint8_t m_bCfgSideViews;
    float m_fCfgAngSide;
    double m_dG;
    double m_dL;
    double m_dA;  // effective altitude
    double m_dInA;
    double m_dH;
    double m_dP;
    double m_dR;
    int32_t m_iWidth2D;
    int32_t m_iHeight2D;
    double m_dRes2D;
    uint8_t m_bOverGnd;
    double m_dOverGnd;
    uint8_t m_bAGnd;  // ground height known
    double m_dAGnd;
    uint32_t m_uiDataUse;
    int32_t m_iSunMode;
    double m_dSunHeading;
    double m_dSunPitch;
    uint8_t m_bSunMat;
    float m_fSunMat[48];
    float m_fSkyMat[48];
    uint32_t m_iNbSkyV;
    const float* mp_fSkyVtx3fCol3f;  // position and colour per vertex
    int32_t m_iNbSkyT;
    const uint16_t* mp_wSkyT;
    uint8_t m_bDawn;
};

// One tile to draw, with its mesh, matrix and the textures of its level and the coarser ones.
struct szrViewTile {
    CzrTile* tile;
    int32_t view;
    int32_t level;
    int32_t x;
    int32_t y;
    int32_t width;
    uint32_t flags;
    uint8_t seen;
    uint8_t kept;
    uint8_t draw;
    uint8_t inView;
    float localMV[16];
    szrMeshDraw mesh;
    CzrTile* source[16];
    uint8_t texFound[16];
    szrTileTex tex[64];
    uint8_t normalFound[16];
    szrTileTex normal[16];
    uint8_t imageFound[16];
    int32_t imageValue[16];
    szrTileTex image[16];
};
