#pragma once

#include <string>

#include "app/terrain/HeadingsRenderer.h"
#include "app/terrain/TileDrawer.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSObject.h"
#include "terrain_engine/engine/TerrainEngineInterface.h"

class RGBAContext;

// The renderer's own drawing options, which the engine never sees.
struct sInExt {
    float m_fAng3D;  // field of view across the screen's longer side, degrees
    bool m_bImgTex;  // draw the tiles' image textures
    bool m_bZTex;  // colour untextured terrain by height
    bool m_bNoTex;  // draw the terrain untextured
    bool m_bNoTexSea;  // tiles without any texture in the sea colour
    float m_fSeaColor[4];
    bool m_bElvTex;  // overlay the terrain-awareness colouring
    float m_fElvInf;  // its scale in metres (negative)
    float m_fElvAlt;  // its reference altitude in metres
    bool m_bLigFrom;  // light from the sun
    bool m_bLigHdg;  // light from the view's heading
    bool m_bSky;
    bool m_bBO;  // meshes and sky in buffer objects
    bool m_bMipmapping;
    bool m_bAnisotrop;
};

// Stands between the GL views and the terrain engine: one engine instance
// with one view and one marker set, the render options handed to the engine
// each frame, the terrain packages attached to the view, the camera's
// projection and the touch navigation that moves it. Main thread only; GL
// objects belong to the context current while it draws, which must be
// current for Clean.
class ZR3Renderer : public NSObject, public HeadingsRenderer {
public:
    ZR3Renderer();
    ~ZR3Renderer() override;

    // Closes every space, the marker set, the view, the GL objects and the
    // engine. A second call meets a null handle and names that are 0.
    void Clean();
    void SetSize(int width, int height);
    int backingWidth() const noexcept { return backingWidth_; }
    int backingHeight() const noexcept { return backingHeight_; }

    // Render options.
    void SetZR3Param(const szrViewCfg& config, const szrViewPrmIn& position, const sInExt& options);
    // Position and attitude the last frame ran with, into the caller's record.
    void GetParamChanged(szrViewPrmIn* position) const;
    ZR3Handle hZR3() const noexcept { return m_hZR3; }
    int iIDV() const noexcept { return m_iIDV; }
    int iIDO() const noexcept { return m_iIDO; }
    szrViewPrmIn Prm() const noexcept { return m_Prm; }
    szrViewPrmOut PrmOut() const noexcept { return m_PrmOut; }
    bool bPrmOut() const noexcept { return m_bPrmOut; }
    const szrViewCfg& Cfg() const noexcept { return m_Cfg; }
    const sInExt& ExtPrm() const noexcept { return m_ExtPrm; }

    // Terrain packages. `loadedSpaces` maps a package's short name to its space id.
    int addSpace(const std::string& path, NSMutableDictionary* toLoadedSpaces);
    void loadSpaces(const NSArray* paths, NSMutableDictionary* loadedSpaces);
    void removeSpaceAllSpaces(NSMutableDictionary* loadedSpaces);
    void enableSpace(int space);
    // Bundle resources "<name>.zr3" in a folder of the bundle's resources.
    int AddSpaceAuto(const std::string& name, const std::string& directory);
    int NewSpace(const std::string& name, const std::string& directory);
    void UseSpaceFor(int space, unsigned mask);
    void UnuseSpaceFor(int space, unsigned mask);
    void DelAllSpaces();

    // Topo markers; altitudes in feet.
    int createTopoAtLat(double lat, double lon, double altitude, int priority);
    void updateTopo(int topo, const RGBAContext* withContext);
    void deleteTopo(int topo);
    static int getMaxTopoCount() { return kTopoCapacity; }
    int NewTopo(double lon, double lat, double alt, int priority);
    int DefTopo(int id, int texW, int texH, int format, const unsigned char* pixels, int imgW, int imgH);
    int DelTopo(int id);

    // Frame preparation: the engine's view takes the options and the camera,
    // its state is read back and the camera's projection computed.
    void PreRender();
    // Drawing a frame, the GL context current: PreRender, PreLoadTile (uploads
    // for the coming frame), then, with the framebuffer bound, PostRender.
    void PreLoadTile();
    void PostRender();
    void Render();
    // Requests side x side pooled textures made empty at the next PreLoadTile.
    void SetPreTex(int side, int opaqueCount, int alphaCount);
    void PutTexGL(szrViewTile* tile, szrTileTex* slot) { tiles_.PutTexGL(tile, slot); }
    void BuildTexZ();
    void BuildTexElv();
    void BuildTileBO(szrViewTile* tile) { tiles_.BuildTileBO(tile); }
    void AssignTileArrays(szrViewTile* tile, int which) { tiles_.AssignTileArrays(tile, which); }
    void ReleaseTileArrays() { tiles_.ReleaseTileArrays(); }
    void DrawTileImg(szrViewTile* tile) { tiles_.DrawTileImg(tile); }
    void DrawTileTexLod(szrViewTile* tile, int level, bool* drawn) { tiles_.DrawTileTexLod(tile, level, drawn); }
    void DrawTileZ(szrViewTile* tile) { tiles_.DrawTileZ(tile); }
    void DrawTileElv(szrViewTile* tile) { tiles_.DrawTileElv(tile); }
    void DrawTileMesh(szrViewTile* tile) { tiles_.DrawTileMesh(tile); }
    void DrawTileMeshNoBorder(szrViewTile* tile) { tiles_.DrawTileMeshNoBorder(tile); }
    void ConfigGL();
    void SetCamera();
    void DrawBackGnd();
    void DrawglSky();
    void ComputeLight();
    void DrawTiles();
    void DrawTopo();
    // A pole of width w and length L along z of `matrix`, bright on its left edge.
    void DrawTube(const float* matrix, const float* colour, float width, float length);
    // Tile textures defined or replaced so far.
    long textureUploads() const noexcept { return tiles_.textureUploads(); }

    // GL objects: pooled textures and released buffers, the sky's buffers,
    // the ramp textures.
    void CleanTiles(int keep, int minimumSize, int formatA, int formatB);
    void CleanGL();
    void CleanSky();
    void CleanTex();

    // Camera.
    void ComputeCamera();
    // glFrustum's and glOrtho's matrices, column-major; degenerate bounds give the identity.
    static void ComputeFrustum(double left, double right, double bottom, double top, double zNear, double zFar,
                               float* out);
    static void ComputeOrtho(double left, double right, double bottom, double top, double zNear, double zFar,
                             float* out);
    const float* fMatProj() const noexcept { return m_fMatProj; }
    float getCamAngX() const noexcept { return m_fCamAngX; }
    float getCamAngY() const noexcept { return m_fCamAngY; }
    float fCamNear() const noexcept { return m_fCamNear; }
    float fCamFar() const noexcept { return m_fCamFar; }
    bool updateHeadings(int numHeadings, const float* headings, float* positions, uint8_t* bpositions) override;
    bool getHeight(double* height) const;
    int GetLocalMV(double lon, double lat, double alt, double a1, double a2, double a3, float* out) const;
    int GetLocalMV2(double lon, double lat, double alt, double a1, double a2, double a3, float* out) const;
    // Projects a point of the model-view's space to pixels of the backing (y
    // up with `up`, else down); false behind the camera or outside the view
    // widened by a tenth each side.
    bool Get2D(float x, float y, float z, const float* modelView, float* sx, float* sy, float* sz, bool up) const;

    // Touch navigation, in points of the view (y down).
    void setMouseMove(float x, float y);
    void onMouseMove(float dx, float dy);
    void setMouseStretch();
    void onMouseStretch(float ratio, float angle);
    int iMouseNav() const noexcept { return m_iMouseNav; }

    static constexpr int kTopoCapacity = 40;

private:
    // Opens a package the way every caller does: spaces holding mesh or
    // texture are opened again with their integrity checked. -1 when either
    // opening fails; `flags` gets the space's data flags.
    int openChecked(const std::string& path, int* flags);
    double heightAboveGround() const;
    // Calls draw with every tile of the draw list that is visible and has its mesh.
    template <typename Draw>
    void forEachTile(Draw draw);
    void preallocateTextures();
    void moveTo(double lon, double lat, double bearing, double distance);

    int backingWidth_ = 0;
    int backingHeight_ = 0;
    ZR3Handle m_hZR3 = nullptr;
    int m_iIDV = -1;
    int m_iIDO = -1;
    szrViewCfg m_Cfg{};
    szrViewPrmIn m_Prm{};
    sInExt m_ExtPrm{};
    bool m_bPrmOut = false;
    szrViewPrmOut m_PrmOut{};
    float m_fMatProj[16]{};
    float m_fTanAng2 = 0, m_fCamNear = 0, m_fCamFar = 0, m_fCamAngX = 0, m_fCamAngY = 0;
    unsigned m_uiVboSkyV = 0, m_uiVboSkyI = 0;
    unsigned m_uiTexZ = 0, m_uiTexElv = 0;
    int m_iMouseNav = 0;
    float m_fMouseOrgX = 0, m_fMouseOrgY = 0, m_fMouseMovX = 0, m_fMouseMovY = 0;
    double m_dMouseOrgG = 0, m_dMouseOrgL = 0, m_dMouseOrgA = 0, m_dMouseOrgE = 0, m_dMouseOrgS = 0,
           m_dMouseOrgH = 0;
    bool m_bPreTexRefresh = false;
    int m_iPreTexSide = 128, m_iPreTexNbRGB = 0, m_iPreTexNbRGBA = 0;
    TileDrawer tiles_{m_hZR3, m_ExtPrm, m_Cfg.m_iVMode};
};
