/*
 * Draws 3D and map views by passing camera, options and data between a terrain engine handle and
 * fixed-function GL. Terrain packages are opened as engine spaces and attached to one view, while
 * SetZR3Param and the touch handlers write the wanted camera into m_Prm. PreRender gives it to the
 * engine, reads the resulting camera back into m_PrmOut and builds the projection; PostRender then
 * draws sky, tiles and markers from that state. The touch handlers start from m_PrmOut, so a move
 * shows after the next PreRender. Methods that touch GL, cleaning included, need the context
 * current.
 */
#include "app/terrain/ZR3Renderer.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "app/terrain/RGBAContext.h"
#include "app/terrain/TerrainRamps.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"

namespace {

constexpr float kPi = 3.1415925f;
constexpr double kFeetPerMetre = 3.2808;
constexpr unsigned kMeshOrTexture = kDataMesh | kDataTexture;

std::string fileName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void identity(float* out)
{
    std::fill(out, out + 16, 0.0f);
    out[0] = out[5] = out[10] = out[15] = 1.0f;
}

// A bundle resource's path; none for names that would leave the folder.
std::string bundledSpace(const std::string& name, const std::string& directory)
{
    if (name.empty() || name.find('/') != std::string::npos || name == ".." || directory.find("..") != std::string::npos)
        return {};
    Ref<NSString> resources = NSBundle::mainBundle()->resourcePath();
    std::string path = resources ? resources->UTF8String() : "";
    if (!directory.empty())
        path += "/" + directory;
    return path + "/" + name + ".zr3";
}

}  // namespace

ZR3Renderer::ZR3Renderer()
{
    m_Cfg.m_iVMode = 0;
    m_Cfg.m_iQuality = 10;
    m_Cfg.m_dHMaxKm = 100.0;
    m_Cfg.m_bInterlaced = 1;
    m_Cfg.m_bNormalAdapt = 0;
    m_Cfg.m_bUsrLodMin = 0;
    m_Cfg.m_iUsrIDLMin = 0;
    m_Cfg.m_bUsrLodMax = 0;
    m_Cfg.m_iUsrIDLMax = 15;
    m_Cfg.m_bMeshLod2D = 0;
    m_Cfg.m_bSideViews = 0;
    m_Cfg.m_fAngSide = 55.0f;
    // Both are layout codes as in TileDrawer::UploadFormat: 1 is RGB bytes, 3 is RGBA bytes.
    // PostRender falls back on them until tiles of that kind have been uploaded.
    m_Cfg.m_iTexRGBMode = 1;
    m_Cfg.m_iTexRGBAMode = 3;

    m_Prm.m_dInA = 1000.0;
    m_Prm.m_dRes2D = 20000.0;
    m_Prm.m_bOverGnd = 1;
    m_Prm.m_dOverGnd = 1.5;
    m_Prm.m_uiDataUse = kMeshOrTexture;
    m_Prm.m_iSunMode = 1;
    m_Prm.m_dSunHeading = 180.0;
    m_Prm.m_dSunPitch = 45.0;
    m_Prm.m_bDawn = 0;

    m_ExtPrm = sInExt{.m_fAng3D = 50.0f,
                      .m_bImgTex = true,
                      .m_bZTex = false,
                      .m_bNoTex = false,
                      .m_bNoTexSea = false,
                      .m_fSeaColor = {13 / 255.0f, 36 / 255.0f, 78 / 255.0f, 1.0f},
                      .m_bElvTex = false,
                      .m_fElvInf = -35.0f,
                      .m_fElvAlt = 1500.0f,
                      .m_bLigFrom = true,
                      .m_bLigHdg = false,
                      .m_bSky = true,
                      .m_bBO = true,
                      .m_bMipmapping = true,
                      .m_bAnisotrop = true};

    // The view and the topo set belong to the engine, so it is made first here and deleted last in
    // Clean.
    m_hZR3 = ZR3NewEngine(320, 1, 2, 1);
    m_iIDV = ZR3NewView(m_hZR3);
    m_iIDO = ZR3NewTopoSet(m_hZR3, kTopoCapacity);
}

ZR3Renderer::~ZR3Renderer() { Clean(); }

void ZR3Renderer::Clean()
{
    DelAllSpaces();
    ZR3DelTopoSet(m_hZR3, m_iIDO);
    m_iIDO = -1;
    ZR3DelView(m_hZR3, m_iIDV);
    m_iIDV = -1;
    // Comes before ZR3DelEngine, because CleanTiles asks the engine which pooled textures and
    // released buffers to delete; without the engine their GL names would be lost.
    CleanGL();
    ZR3DelEngine(m_hZR3);
    m_hZR3 = nullptr;
}

void ZR3Renderer::SetSize(int width, int height)
{
    backingWidth_ = width;
    backingHeight_ = height;
}

// Takes over the wanted state for the next PreRender. In the map modes, 2 and 3, the pitch is
// fixed at -90 and the roll at 0, and m_dInA keeps its earlier value. A changed m_bDawn can delete
// the sky's buffers, so the GL context must be current.
void ZR3Renderer::SetZR3Param(const szrViewCfg& config, const szrViewPrmIn& position, const sInExt& options)
{
    m_Cfg = config;
    m_Prm.m_dRes2D = position.m_dRes2D;
    m_Prm.m_dG = position.m_dG;
    m_Prm.m_dL = position.m_dL;
    const bool mapMode = config.m_iVMode == 2 || config.m_iVMode == 3;
    if (mapMode) {
        // A map looks straight down from wherever the camera already was.
        m_Prm.m_bOverGnd = 0;
        m_Prm.m_dOverGnd = 0;
    } else {
        m_Prm.m_dInA = position.m_dInA;
        m_Prm.m_bOverGnd = position.m_bOverGnd;
        m_Prm.m_dOverGnd = position.m_dOverGnd;
    }
    m_Prm.m_uiDataUse = position.m_uiDataUse;
    m_Prm.m_dH = position.m_dH;
    m_Prm.m_dP = mapMode ? -90.0 : position.m_dP;
    m_Prm.m_dR = mapMode ? 0.0 : position.m_dR;
    m_ExtPrm = options;
    // The sky's colours live in its buffers: a new night switch builds them again.
    if (position.m_bDawn != m_Prm.m_bDawn && m_uiVboSkyV != 0)
        CleanSky();
    m_Prm.m_bDawn = position.m_bDawn;
    m_Prm.m_dSunPitch = position.m_dSunPitch;
    m_Prm.m_iSunMode = 1;
    m_Prm.m_dSunHeading = options.m_bLigHdg ? m_Prm.m_dH : position.m_dSunHeading;
}

// Copies out the camera the engine settled on at the last PreRender, moves made by touch included.
// Fields other than these seven keep the caller's values.
void ZR3Renderer::GetParamChanged(szrViewPrmIn* position) const
{
    if (!position)
        return;
    position->m_dG = m_PrmOut.m_dG;
    position->m_dL = m_PrmOut.m_dL;
    position->m_dInA = m_PrmOut.m_dInA;
    position->m_dH = m_PrmOut.m_dH;
    position->m_dP = m_PrmOut.m_dP;
    position->m_dR = m_PrmOut.m_dR;
    position->m_dRes2D = m_PrmOut.m_dRes2D;
}

// Spaces

int ZR3Renderer::openChecked(const std::string& path, int* flags)
{
    // Opened first with 0 to read the flags; a package with mesh or texture is closed and opened
    // again with 1. If that second opening fails, the result is negative but *flags stays filled,
    // which is how addSpace tells the two failures apart. Callers must start the flags at 0, since
    // a failed first opening does not set them.
    int space = ZR3NewSpace(m_hZR3, path.c_str(), 0);
    if (space < 0)
        return -1;
    if (!ZR3GetSpaceFlags(m_hZR3, space, flags)) {
        ZR3DelSpace(m_hZR3, space);
        return -1;
    }
    if (*flags & kMeshOrTexture) {
        ZR3DelSpace(m_hZR3, space);
        space = ZR3NewSpace(m_hZR3, path.c_str(), 1);
    }
    return space;
}

int ZR3Renderer::addSpace(const std::string& path, NSMutableDictionary* toLoadedSpaces)
{
    const std::string name = fileName(path);
    int flags = 0;
    const int space = openChecked(path, &flags);
    if (space < 0) {
        if (flags & kMeshOrTexture)
            NSLog("This is an invalid file (invalid checksum ?) %s", name.c_str());
        return -1;
    }
    if (!(flags & kDataElevation)) {
        NSLog("This is an invalid file %s", name.c_str());
        ZR3DelSpace(m_hZR3, space);
        return -1;
    }
    // Elevation-only packages serve the elevation sampler, not the 3D view.
    if (!(flags & kMeshOrTexture)) {
        ZR3DelSpace(m_hZR3, space);
        return -1;
    }
    szrSpaceInfo info{};
    if (!ZR3GetSpaceInfo(m_hZR3, space, &info)) {
        ZR3DelSpace(m_hZR3, space);
        NSLog("This is an invalid file (no texture or mesh ?) %s", name.c_str());
        return -1;
    }
    // Collects what the layers hold over their levels: a mesh in one layer and a texture in
    // another set both bits. These bits, and not the package's own flags, decide what the view
    // uses.
    unsigned mask = 0;
    for (int layer = 0; layer < info.layerCount; ++layer) {
        szrLayerInfo layerInfo{};
        if (!ZR3GetLayerInfo(m_hZR3, space, layer, &layerInfo))
            continue;
        for (int level = 0; level < kMaxLevels; ++level)
            mask |= static_cast<unsigned>(layerInfo.flags[level]) & kMeshOrTexture;
    }
    if (mask == 0) {
        ZR3DelSpace(m_hZR3, space);
        NSLog("This is an invalid file (no texture or mesh ?) %s", name.c_str());
        return -1;
    }
    // The loaded spaces are keyed by the header's short name: one that is no
    // UTF-8 text could not be listed, so its package is refused.
    const std::string shortName(info.shortName, strnlen(info.shortName, sizeof info.shortName));
    const Ref<NSString> key = NSString::stringWithUTF8String(shortName.c_str());
    if (!key) {
        ZR3DelSpace(m_hZR3, space);
        NSLog("This is an invalid file (its short name is no text) %s", name.c_str());
        return -1;
    }
    // Attached first, then told what to use. The first mask names the bits to change and the
    // second their new values; UnuseSpaceFor passes 0 there to clear them.
    ZR3UseSpace(m_hZR3, m_iIDV, space);
    ZR3SetSpaceUse(m_hZR3, m_iIDV, space, mask, mask);
    if (toLoadedSpaces)
        toLoadedSpaces->setObject(NSNumber::numberWithLongLong(space), key);
    NSLog("Renderer Loaded %s (%i)", shortName.c_str(), space);
    return space;
}

void ZR3Renderer::loadSpaces(const NSArray* paths, NSMutableDictionary* loadedSpaces)
{
    if (!paths)
        return;
    for (std::size_t i = 0; i < paths->count(); ++i) {
        auto* path = dynamic_cast<NSString*>(paths->objectAtIndex(i).get());
        if (!path)
            continue;
        const std::string name = fileName(path->UTF8String());
        NSLog("Adding 3D space %s", name.c_str());
        if (addSpace(path->UTF8String(), loadedSpaces) == -1)
            NSLog("Failed to load space %s", name.c_str());
    }
}

void ZR3Renderer::removeSpaceAllSpaces(NSMutableDictionary* loadedSpaces)
{
    if (!loadedSpaces)
        return;
    Ref<NSArray> keys = loadedSpaces->allKeys();
    for (std::size_t i = 0; i < keys->count(); ++i) {
        Ref<NSObject> key = keys->objectAtIndex(i);
        if (auto* space = dynamic_cast<NSNumber*>(loadedSpaces->objectForKey(key.get()).get()))
            ZR3DelSpace(m_hZR3, static_cast<int>(space->longLongValue()));
        loadedSpaces->removeObjectForKey(key.get());
    }
}

// Accepts -1, the loaders' failure value, and does nothing. Unlike addSpace it turns on all of the
// package's flags, not just mesh and texture.
void ZR3Renderer::enableSpace(int space)
{
    if (space == -1)
        return;
    int flags = 0;
    if (!ZR3GetSpaceFlags(m_hZR3, space, &flags) || !(flags & kMeshOrTexture))
        return;
    ZR3UseSpace(m_hZR3, m_iIDV, space);
    ZR3SetSpaceUse(m_hZR3, m_iIDV, space, static_cast<unsigned>(flags), static_cast<unsigned>(flags));
}

// Opens and attaches a bundled package. It needs mesh or texture but, unlike addSpace, neither
// elevation data nor a readable layer list.
int ZR3Renderer::AddSpaceAuto(const std::string& name, const std::string& directory)
{
    const std::string path = bundledSpace(name, directory);
    if (path.empty())
        return -1;
    int flags = 0;
    const int space = openChecked(path, &flags);
    if (space < 0)
        return -1;
    if (!(flags & kMeshOrTexture)) {
        ZR3DelSpace(m_hZR3, space);
        return -1;
    }
    ZR3UseSpace(m_hZR3, m_iIDV, space);
    ZR3SetSpaceUse(m_hZR3, m_iIDV, space, static_cast<unsigned>(flags), static_cast<unsigned>(flags));
    return space;
}

// Only opens the package; UseSpaceFor has to attach it before the view can draw from it.
int ZR3Renderer::NewSpace(const std::string& name, const std::string& directory)
{
    const std::string path = bundledSpace(name, directory);
    int flags = 0;
    return path.empty() ? -1 : openChecked(path, &flags);
}

void ZR3Renderer::UseSpaceFor(int space, unsigned mask)
{
    // A space the view does not use yet is attached first; one already attached just has the bits
    // in mask turned on.
    unsigned used = 0;
    if (!ZR3FindSpaceUse(m_hZR3, m_iIDV, space, &used))
        ZR3UseSpace(m_hZR3, m_iIDV, space);
    ZR3SetSpaceUse(m_hZR3, m_iIDV, space, mask, mask);
}

// Clears the bits in mask and detaches the space when no bit is left; the space itself stays open.
void ZR3Renderer::UnuseSpaceFor(int space, unsigned mask)
{
    ZR3SetSpaceUse(m_hZR3, m_iIDV, space, mask, 0);
    unsigned used = 0;
    if (ZR3FindSpaceUse(m_hZR3, m_iIDV, space, &used) && used == 0)
        ZR3UnuseSpace(m_hZR3, m_iIDV, space);
}

void ZR3Renderer::DelAllSpaces()
{
    ZR3UnuseAllSpaces(m_hZR3, m_iIDV);
    // The ids are gathered before the first deletion, so the cursor does not walk a list that is
    // being changed.
    std::vector<int> open;
    int cursor = -1, space = -1;
    while (ZR3NextSpace(m_hZR3, &cursor, &space))
        open.push_back(space);
    for (int each : open)
        ZR3DelSpace(m_hZR3, each);
}

// Topo markers

int ZR3Renderer::createTopoAtLat(double lat, double lon, double altitude, int priority)
{
    // Altitude comes in feet here, 3280.8 becoming 1000 m, and latitude comes first; NewTopo takes
    // longitude first and passes its altitude on unconverted.
    return ZR3NewTopo(m_hZR3, m_iIDO, lon, lat, altitude / kFeetPerMetre, priority);
}

void ZR3Renderer::updateTopo(int topo, const RGBAContext* withContext)
{
    const uint8_t* pixels = withContext ? withContext->bitmapData() : nullptr;
    if (!pixels)
        return;
    const int height = static_cast<int>(withContext->height());
    // Layout code 3 is RGBA bytes. The texture takes the context's full width() while uWidth() is
    // passed as the image's own width.
    ZR3DefTopo(m_hZR3, m_iIDO, topo, static_cast<int>(withContext->width()), height, 3, pixels,
               static_cast<int>(withContext->uWidth()), height);
}

void ZR3Renderer::deleteTopo(int topo) { ZR3DelTopo(m_hZR3, m_iIDO, topo); }

int ZR3Renderer::NewTopo(double lon, double lat, double alt, int priority)
{
    return ZR3NewTopo(m_hZR3, m_iIDO, lon, lat, alt, priority);
}

int ZR3Renderer::DefTopo(int id, int texW, int texH, int format, const unsigned char* pixels, int imgW, int imgH)
{
    return ZR3DefTopo(m_hZR3, m_iIDO, id, texW, texH, format, pixels, imgW, imgH);
}

int ZR3Renderer::DelTopo(int id) { return ZR3DelTopo(m_hZR3, m_iIDO, id); }

// Frame preparation and GL objects

void ZR3Renderer::PreRender()
{
    // The engine uses only the larger of the two sizes.
    m_Prm.m_iHeight2D = backingWidth_;
    m_Prm.m_iWidth2D = backingHeight_;
    // The order matters: settings and camera go in, ZR3PreRender works on them, and only then is
    // the result read back. ComputeCamera comes last since it needs the altitude in m_PrmOut.
    ZR3SetParam(m_hZR3, m_iIDV, &m_Cfg);
    ZR3SetView(m_hZR3, m_iIDV, &m_Prm);
    ZR3PreRender(m_hZR3, m_iIDV, 1);
    m_bPrmOut = ZR3GetView(m_hZR3, m_iIDV, &m_PrmOut) != 0;
    ComputeCamera();
}

// The engine decides which textures and buffers may go, and GL deletes them here, one name per
// turn until the engine has no more to give. PostRender runs this each frame with limits; CleanGL
// and preallocateTextures pass zeros.
void ZR3Renderer::CleanTiles(int keep, int minimumSize, int formatA, int formatB)
{
    int texture = 0;
    while (ZR3PickPoolTexToDelete(m_hZR3, &texture, keep, minimumSize, formatA, formatB)) {
        const GLuint name = static_cast<GLuint>(texture);
        glDeleteTextures(1, &name);
    }
    unsigned buffer = 0;
    while (ZR3PopReleasedBuffer(m_hZR3, &buffer)) {
        const GLuint name = buffer;
        glDeleteBuffers(1, &name);
    }
}

void ZR3Renderer::CleanGL()
{
    CleanTiles(0, 0, 0, 0);
    CleanSky();
    CleanTex();
}

void ZR3Renderer::CleanSky()
{
    for (unsigned* name : {&m_uiVboSkyV, &m_uiVboSkyI})
        if (*name != 0) {
            const GLuint buffer = *name;
            glDeleteBuffers(1, &buffer);
            *name = 0;
        }
}

void ZR3Renderer::CleanTex()
{
    for (unsigned* name : {&m_uiTexZ, &m_uiTexElv})
        if (*name != 0) {
            const GLuint texture = *name;
            glDeleteTextures(1, &texture);
            *name = 0;
        }
}

// Frame drawing

template <typename Draw>
void ZR3Renderer::forEachTile(Draw draw)
{
    const bool mapMode = m_Cfg.m_iVMode == 2 || m_Cfg.m_iVMode == 3;
    const int flag2D = mapMode && (m_ExtPrm.m_bImgTex || m_ExtPrm.m_bNoTex) ? 1 : 0;
    // One tile record is refilled for each step, so draw must not keep the pointer after it
    // returns.
    auto tile = std::make_unique<szrViewTile>();
    int cursor = -1;
    while (ZR3GetDrawList(m_hZR3, m_iIDV, tile.get(), &cursor, m_fMatProj, flag2D, 0)) {
        // A tile whose mesh is still loading carries its bounding geometry: skipped.
        if (tile->draw && tile->inView && (tile->flags & kDataMesh) && tile->mesh.positions)
            draw(tile.get());
    }
}

// Only notes the request: the GL work waits for the next PreLoadTile, so no context is needed
// here.
void ZR3Renderer::SetPreTex(int side, int opaqueCount, int alphaCount)
{
    m_iPreTexSide = side;
    m_iPreTexNbRGB = opaqueCount;
    m_iPreTexNbRGBA = alphaCount;
    m_bPreTexRefresh = true;
}

void ZR3Renderer::preallocateTextures()
{
    CleanTiles(0, 0, 0, 0);
    // Four bytes a texel is the largest layout, so one block serves each code: side 256 needs
    // 262144 bytes as RGBA bytes and 196608 as RGB bytes.
    const std::vector<uint8_t> zeros(static_cast<size_t>(m_iPreTexSide) * m_iPreTexSide * 4, 0);
    // Pooled under the layout each really holds, so that uploads find them.
    const int opaque = m_Cfg.m_iTexRGBMode == 1 || m_Cfg.m_iTexRGBMode == 2 ? m_Cfg.m_iTexRGBMode : 5;
    const int alpha = m_Cfg.m_iTexRGBAMode == 3 || m_Cfg.m_iTexRGBAMode == 5 ? m_Cfg.m_iTexRGBAMode : 4;
    for (int i = 0; i < m_iPreTexNbRGB + m_iPreTexNbRGBA; ++i) {
        // The first m_iPreTexNbRGB textures are opaque, the rest have alpha. PutTexGL finds them
        // later by the same width, height and code.
        const int code = i < m_iPreTexNbRGB ? opaque : alpha;
        const unsigned name = tiles_.NewTexture(m_iPreTexSide, m_iPreTexSide, code, zeros.data());
        if (name != 0)
            ZR3AddPoolTex(m_hZR3, static_cast<int>(name), m_iPreTexSide, m_iPreTexSide, code);
    }
    m_bPreTexRefresh = false;
}

// An optional step between PreRender and PostRender: it moves uploads out of the draw, and
// DrawTiles uploads on the way whatever has not been done. It walks the draw list, so PreRender
// has to come first.
void ZR3Renderer::PreLoadTile()
{
    if (!m_ExtPrm.m_bImgTex && !m_ExtPrm.m_bBO)
        return;
    if (m_bPreTexRefresh)
        preallocateTextures();
    forEachTile([this](szrViewTile* tile) { tiles_.UploadTile(tile); });
}

void ZR3Renderer::Render()
{
    PreRender();
    PostRender();
}

void ZR3Renderer::PostRender()
{
    // The pool keeps textures of the layouts this renderer uploads.
    const int opaque = tiles_.opaqueLayout() != 0 ? tiles_.opaqueLayout() : m_Cfg.m_iTexRGBMode;
    const int alpha = tiles_.alphaLayout() != 0 ? tiles_.alphaLayout() : m_Cfg.m_iTexRGBAMode;
    CleanTiles(200, 128, opaque, alpha);
    // ConfigGL comes first because the later steps count on its depth and blend state. The sky is
    // drawn before ComputeLight turns the lighting on, and the markers last, so that they blend
    // over the terrain.
    ConfigGL();
    SetCamera();
    DrawBackGnd();
    ComputeLight();
    DrawTiles();
    DrawTopo();
}

void ZR3Renderer::BuildTexZ() { TerrainRamps::BuildTexZ(&m_uiTexZ); }

void ZR3Renderer::BuildTexElv() { TerrainRamps::BuildTexElv(&m_uiTexElv); }

void ZR3Renderer::ConfigGL()
{
    const bool mapMode = m_Cfg.m_iVMode == 2 || m_Cfg.m_iVMode == 3;
    glViewport(0, 0, backingWidth_, backingHeight_);
    // An awareness-only map image stays transparent where there is no terrain.
    if (mapMode && m_ExtPrm.m_bElvTex && !m_ExtPrm.m_bImgTex && !m_ExtPrm.m_bNoTex)
        glClearColor(0, 0, 0, 0);
    else
        glClearColor(0.2f, 0.2f, 0.28f, 0);
    glAlphaFunc(GL_ALWAYS, 0);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_BLEND);
    glClearDepthf(1.0f);
    // glClear obeys the depth mask, so it has to be on before DrawBackGnd clears.
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    // GL_LEQUAL lets a texture layer pass over the same mesh drawn before it; GL_LESS would keep
    // only the first layer.
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    if (mapMode)
        glEnable(GL_NORMALIZE);
    else
        glDisable(GL_NORMALIZE);
    glShadeModel(GL_SMOOTH);
    glDisable(GL_LIGHTING);
    glHint(GL_GENERATE_MIPMAP_HINT, GL_FASTEST);
}

void ZR3Renderer::SetCamera()
{
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(m_fMatProj);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void ZR3Renderer::DrawBackGnd()
{
    if (m_Cfg.m_iVMode == 2 || m_Cfg.m_iVMode == 3 || !m_ExtPrm.m_bSky) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        return;
    }
    glClear(GL_DEPTH_BUFFER_BIT);
    DrawglSky();
}

void ZR3Renderer::DrawglSky()
{
    const auto vertices = static_cast<size_t>(m_PrmOut.m_iNbSkyV);
    if (!m_bPrmOut || vertices == 0 || !m_PrmOut.mp_fSkyVtx3fCol3f || !m_PrmOut.mp_wSkyT || m_PrmOut.m_iNbSkyT <= 0)
        return;
    glDisable(GL_LIGHTING);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(m_PrmOut.m_fSkyMat);
    // The unit dome between the clipping planes.
    const float scale = m_fCamNear + (m_fCamNear + m_fCamFar) / 2;
    // With the near plane at 10 and the far plane at 1010, the unit dome gets radius 10 + 510 =
    // 520.
    glScalef(scale, scale, scale);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_ALWAYS);
    glDisable(GL_DEPTH_TEST);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    const GLsizei indexCount = 3 * m_PrmOut.m_iNbSkyT;
    const float* sky = m_PrmOut.mp_fSkyVtx3fCol3f;
    if (m_ExtPrm.m_bBO && m_uiVboSkyV == 0) {
        // Colours are read as four floats: the last vertex's fourth lies in 4 bytes past the vertices.
        std::vector<float> data(sky, sky + 6 * vertices);
        data.push_back(1.0f);
        GLuint names[2] = {0, 0};
        glGenBuffers(2, names);
        if (names[0] != 0 && names[1] != 0) {
            glBindBuffer(GL_ARRAY_BUFFER, names[0]);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
                         GL_STATIC_DRAW);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, names[1]);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexCount) * 2, m_PrmOut.mp_wSkyT,
                         GL_STATIC_DRAW);
            m_uiVboSkyV = names[0];
            m_uiVboSkyI = names[1];
        } else {
            // One name without the other is of no use. Both are given back, GL ignoring a 0, and
            // the padded copy below is drawn instead.
            glDeleteBuffers(2, names);
        }
    }
    if (m_ExtPrm.m_bBO && m_uiVboSkyV != 0) {
        glBindBuffer(GL_ARRAY_BUFFER, m_uiVboSkyV);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_uiVboSkyI);
        glVertexPointer(3, GL_FLOAT, 24, nullptr);
        // GL ES 1.1 takes colours only with four components. At a 24-byte stride the fourth is the
        // next vertex's x, which has no effect because ConfigGL turned blending off.
        glColorPointer(4, GL_FLOAT, 24, reinterpret_cast<const void*>(12));
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, nullptr);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    } else {
        // The engine's array holds three colour floats a vertex: draw from a copy with alpha 1.
        std::vector<float> padded;
        padded.reserve(7 * vertices);
        for (size_t i = 0; i < vertices; ++i) {
            padded.insert(padded.end(), sky + 6 * i, sky + 6 * i + 6);
            padded.push_back(1.0f);
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glVertexPointer(3, GL_FLOAT, 28, padded.data());
        glColorPointer(4, GL_FLOAT, 28, padded.data() + 3);
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, m_PrmOut.mp_wSkyT);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
}

void ZR3Renderer::ComputeLight()
{
    if (m_ExtPrm.m_bLigHdg)
        m_Prm.m_dSunHeading = m_Prm.m_dH;
    static const GLfloat dayAmbient[4] = {0.75f, 0.75f, 0.9f, 1.0f}, nightAmbient[4] = {0.1f, 0.1f, 0.25f, 1.0f};
    static const GLfloat dayDiffuse[4] = {0.25f, 0.25f, 0.1f, 1.0f}, nightDiffuse[4] = {1.0f, 0.8f, 0.5f, 1.0f};
    static const GLfloat none[4] = {0, 0, 0, 0};
    const bool night = m_Prm.m_bDawn != 0;
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, night ? nightAmbient : dayAmbient);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, night ? nightDiffuse : dayDiffuse);
    // Ambient light comes from the light model alone, so the lamp's own is zero. By day the two
    // sums reach 1 at most, 0.75 + 0.25 in red and 0.9 + 0.1 in blue, so a white surface facing
    // the sun comes out plain white.
    glLightfv(GL_LIGHT0, GL_AMBIENT, none);
    glLightfv(GL_LIGHT0, GL_SPECULAR, none);
    if (m_ExtPrm.m_bLigFrom || m_ExtPrm.m_bLigHdg) {
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(m_PrmOut.m_fSunMat);
        static const GLfloat direction[4] = {1, 0, 0, 0};
        // The fourth value 0 makes this a direction, and GL turns it by the modelview matrix
        // current at the glLightfv call; m_fSunMat must therefore be loaded first.
        glLightfv(GL_LIGHT0, GL_POSITION, direction);
        // Leaves the material white.
        glEnable(GL_COLOR_MATERIAL);
        glColor4f(1, 1, 1, 1);
        glDisable(GL_COLOR_MATERIAL);
    } else {
        glDisable(GL_LIGHTING);
        glDisable(GL_LIGHT0);
    }
    glColor4f(1, 1, 1, 1);
}

void ZR3Renderer::DrawTiles()
{
    BuildTexZ();
    BuildTexElv();
    tiles_.SetRamps(m_uiTexZ, m_uiTexElv);
    forEachTile([this](szrViewTile* tile) {
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(tile->localMV);
        // Comes before AssignTileArrays, which points into the buffer only if its name is set.
        if (m_ExtPrm.m_bBO)
            tiles_.BuildTileBO(tile);
        if (m_ExtPrm.m_bImgTex) {
            tiles_.AssignTileArrays(tile, 0);
            tiles_.DrawTileImg(tile);
            // The overlay must follow the image: without m_bNoTex, DrawTileElv tests with GL_EQUAL
            // against the depths the image left.
            if (m_ExtPrm.m_bElvTex) {
                tiles_.AssignTileArrays(tile, 1);
                tiles_.DrawTileElv(tile);
            }
        } else {
            tiles_.AssignTileArrays(tile, 1);
            if (m_ExtPrm.m_bZTex)
                tiles_.DrawTileZ(tile);
            else if (m_ExtPrm.m_bNoTex)
                tiles_.DrawTileMesh(tile);
            if (m_ExtPrm.m_bElvTex)
                tiles_.DrawTileElv(tile);
        }
        tiles_.ReleaseTileArrays();
    });
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_LIGHTING);
    glDisable(GL_LIGHT0);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
}

void ZR3Renderer::DrawTopo()
{
    if (m_Cfg.m_iVMode == 2 || m_Cfg.m_iVMode == 3 || !m_bPrmOut)
        return;
    static const int margins[4] = {64, 64, 64, 64};
    ZR3ComputeTopo(m_hZR3, m_iIDO, m_PrmOut.m_dG, m_PrmOut.m_dL, m_PrmOut.m_dA, m_PrmOut.m_dH, m_PrmOut.m_dP,
                   m_PrmOut.m_dR, backingWidth_, backingHeight_, m_fMatProj, margins);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrthof(0, static_cast<float>(backingWidth_), 0, static_cast<float>(backingHeight_), 0, 1);
    glMatrixMode(GL_TEXTURE);
    // The tile passes leave their own texture matrix loaded, which would distort the marker's
    // image.
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // Turns z round so that a quad's z between 0 and 1 lies inside the ortho range and becomes its
    // window depth: 0.25 turns into eye z -0.25, then -0.5 after projection, then depth 0.25
    // again. Nearer terrain can so hide a marker.
    glScalef(1, 1, -1);
    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    szrTopo marker{};
    int cursor = -1;
    while (ZR3GetTopoList(m_hZR3, m_iIDO, &marker, &cursor)) {
        GLenum format = 0, type = 0;
        if (!marker.visible || !marker.glName || !TileDrawer::UploadFormat(marker.format, &format, &type))
            continue;
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        if (*marker.glName == 0) {
            if (!marker.pixels)
                continue;
            GLuint name = 0;
            glGenTextures(1, &name);
            if (name == 0)
                continue;
            *marker.glName = name;
            glBindTexture(GL_TEXTURE_2D, name);
            // No mipmaps are made here, and GL's default minifying filter would leave the texture
            // incomplete without them; GL_NEAREST needs level 0 only.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), marker.texW, marker.texH, 0, format, type,
                         marker.pixels);
        } else {
            glBindTexture(GL_TEXTURE_2D, *marker.glName);
            if (marker.pixelsChanged && marker.pixels)
                glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, marker.texW, marker.texH, format, type, marker.pixels);
        }
        glColor4f(1, 1, 1, marker.alpha);
        glVertexPointer(3, GL_FLOAT, 24, &marker.quad[0][0]);
        glTexCoordPointer(2, GL_FLOAT, 24, &marker.quad[0][3]);
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_BYTE, marker.indices);
    }
    glDisable(GL_BLEND);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_TEXTURE_2D);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    // Poles, each about five pixels wide at its marker's distance.
    cursor = -1;
    // A second walk, now that the popped matrices have brought the perspective projection back.
    while (ZR3GetTopoList(m_hZR3, m_iIDO, &marker, &cursor)) {
        if (!marker.visible)
            continue;
        const float colour[4] = {1, 1, 1, marker.alpha / 2};
        DrawTube(marker.poleMatrix, colour, marker.distance * 5 * m_fTanAng2 / static_cast<float>(backingWidth_),
                 marker.poleHeight);
    }
    // Drawing with a colour array leaves GL's current colour undefined, so it is set again.
    glColor4f(1, 1, 1, 1);
}

void ZR3Renderer::DrawTube(const float* matrix, const float* colour, float width, float length)
{
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadMatrixf(matrix);
    const float w = width / 2, a = colour[3];
    // The left edge gets twice the colour, which GL clamps at 1, and the right edge 0.3 of it. A
    // white pole so shades from 1 to 0.3 across its width.
    const float r2 = 2 * colour[0], g2 = 2 * colour[1], b2 = 2 * colour[2];
    const float r3 = 0.3f * colour[0], g3 = 0.3f * colour[1], b3 = 0.3f * colour[2];
    const GLfloat vertices[4][7] = {
        {-w, 0, 0, r2, g2, b2, a},
        {-w, width, length, r2, g2, b2, a},
        {w, 0, 0, r3, g3, b3, a},
        {w, width, length, r3, g3, b3, a},
    };
    static const GLubyte triangles[6] = {0, 1, 2, 0, 2, 3};
    glDisable(GL_CULL_FACE);
    const bool blend = a != 1.0f;
    if (blend)
        glEnable(GL_BLEND);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 7 * sizeof(GLfloat), &vertices[0][0]);
    glColorPointer(4, GL_FLOAT, 7 * sizeof(GLfloat), &vertices[0][3]);
    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_BYTE, triangles);
    if (blend)
        glDisable(GL_BLEND);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glEnable(GL_CULL_FACE);
    glPopMatrix();
}

// Camera

void ZR3Renderer::ComputeFrustum(double left, double right, double bottom, double top, double zNear, double zFar,
                                 float* out)
{
    // Column-major, as glLoadMatrixf reads it. Bounds without extent would divide by zero, so they
    // leave the identity instead.
    identity(out);
    if (right == left || top == bottom || zFar == zNear)
        return;
    out[0] = static_cast<float>(2 * zNear / (right - left));
    out[5] = static_cast<float>(2 * zNear / (top - bottom));
    out[8] = static_cast<float>((right + left) / (right - left));
    out[9] = static_cast<float>((top + bottom) / (top - bottom));
    out[10] = static_cast<float>(-(zFar + zNear) / (zFar - zNear));
    // Makes w the distance in front of the eye, for the perspective division. With near 1 and far
    // 3, out[10] is -2 and out[14] is -3: z = -1 gives -1 / 1 = -1, and z = -3 gives 3 / 3 = 1.
    out[11] = -1.0f;
    out[14] = static_cast<float>(-2 * zFar * zNear / (zFar - zNear));
    out[15] = 0.0f;
}

void ZR3Renderer::ComputeOrtho(double left, double right, double bottom, double top, double zNear, double zFar,
                               float* out)
{
    identity(out);
    if (right == left || top == bottom || zFar == zNear)
        return;
    out[0] = static_cast<float>(2 / (right - left));
    out[5] = static_cast<float>(2 / (top - bottom));
    out[10] = static_cast<float>(-2 / (zFar - zNear));
    out[12] = static_cast<float>(-(right + left) / (right - left));
    out[13] = static_cast<float>(-(top + bottom) / (top - bottom));
    out[14] = static_cast<float>(-(zFar + zNear) / (zFar - zNear));
}

void ZR3Renderer::ComputeCamera()
{
    double radius = 0, metresPerDegree = 0;
    ZR3GetEarthConstants(&radius, &metresPerDegree);
    const float w = backingWidth_ / 2.0f;
    const float h = backingHeight_ / 2.0f;
    const double res = m_Prm.m_dRes2D;
    switch (m_Cfg.m_iVMode) {
    // Fits the map coordinates that TileDrawer uses as positions in this mode; a screen 640 pixels
    // wide spans -0.3125 to 0.3125.
    case 3:
        ComputeOrtho(-w / 1024.0, w / 1024.0, -h / 1024.0, h / 1024.0, -100 * metresPerDegree / res,
                     100 * metresPerDegree / res, m_fMatProj);
        return;
    case 2:
        // One unit is one pixel: 640 pixels span -320 to 320. Both map cases return before the
        // view angles and clipping planes are set, so those keep the values of the last 3D frame.
        ComputeOrtho(-w, w, -h, h, -50, 10000 / res + 128 * res, m_fMatProj);
        return;
    case 0:
    case 1:
        break;
    default:
        return;
    }
    // The angle is halved and turned to radians in one step: 50 degrees give tan 25, about 0.466.
    m_fTanAng2 = std::tan(m_ExtPrm.m_fAng3D * kPi / 360.0f);
    const float altitude = static_cast<float>(m_PrmOut.m_dA);
    // Stays at 1 m up to an altitude of 10002 m, then takes half the excess over 10000: 30000 m
    // gives 10000. These are limits handed to the engine, which returns the planes to use.
    const float nearLimit = std::max(1.0f, (altitude - 10000.0f) / 2.0f);
    const float farLimit =
        std::min(static_cast<float>(1050.0 * m_Cfg.m_dHMaxKm), altitude + static_cast<float>(1.05 * radius));
    ZR3ComputeNearFar(m_hZR3, m_iIDV, nearLimit, farLimit, &m_fCamNear, &m_fCamFar);
    const float e = m_fCamNear * m_fTanAng2;
    float x = e, y = e;
    // The full angle goes to the longer side and the shorter one is scaled down. At 1000 by 500
    // pixels y is half of x, and 50 degrees across gives about 26 degrees upright.
    if (w >= h) {
        m_fCamAngX = m_ExtPrm.m_fAng3D;
        m_fCamAngY = 2.0f * std::atan((h / w) * m_fTanAng2) * 180.0f / kPi;
        y = e * h / w;
    } else {
        m_fCamAngY = m_ExtPrm.m_fAng3D;
        m_fCamAngX = 2.0f * std::atan((w / h) * m_fTanAng2) * 180.0f / kPi;
        x = e * w / h;
    }
    ComputeFrustum(-x, x, -y, y, m_fCamNear, m_fCamFar, m_fMatProj);
}

bool ZR3Renderer::updateHeadings(int numHeadings, const float* headings, float* positions, uint8_t* bpositions)
{
    // Uses the horizontal angle of the last ComputeCamera, so PreRender must have run in a 3D
    // mode.
    return ZR3ProjectHeadings(m_hZR3, m_iIDV, m_fCamAngX, headings, numHeadings, positions,
                              reinterpret_cast<char*>(bpositions))
           != 0;
}

bool ZR3Renderer::getHeight(double* height) const
{
    // Asks the engine afresh. The result is the ground's altitude, not the camera's height above
    // it, and *height is left alone when the ground is unknown.
    szrViewPrmOut state{};
    if (!ZR3GetView(m_hZR3, m_iIDV, &state) || !state.m_bAGnd)
        return false;
    if (height)
        *height = state.m_dAGnd;
    return true;
}

int ZR3Renderer::GetLocalMV(double lon, double lat, double alt, double a1, double a2, double a3, float* out) const
{
    return ZR3GetLocalMV(m_hZR3, m_iIDV, lon, lat, alt, a1, a2, a3, nullptr, out);
}

int ZR3Renderer::GetLocalMV2(double lon, double lat, double alt, double a1, double a2, double a3, float* out) const
{
    return ZR3GetLocalMV2(m_hZR3, m_iIDV, lon, lat, alt, a1, a2, a3, nullptr, out);
}

// Takes a point through modelView and the last frame's projection to pixels. When it returns false
// the outputs are untouched, and each output pointer may be null.
bool ZR3Renderer::Get2D(float x, float y, float z, const float* modelView, float* sx, float* sy, float* sz,
                        bool up) const
{
    if (!modelView)
        return false;
    float eye[4];
    for (int row = 0; row < 4; ++row)
        eye[row] = modelView[row] * x + modelView[4 + row] * y + modelView[8 + row] * z + modelView[12 + row];
    if (eye[2] >= 0)
        return false;
    float clip[4];
    for (int row = 0; row < 4; ++row)
        clip[row] = m_fMatProj[row] * eye[0] + m_fMatProj[4 + row] * eye[1] + m_fMatProj[8 + row] * eye[2]
                    + m_fMatProj[12 + row] * eye[3];
    if (clip[3] == 0)
        return false;
    const float depth = clip[2] / clip[3];
    // Depth runs from -1 to 1 here, so this also turns away close points: in perspective, with
    // planes at 10 and 1010, those nearer than about 19.8.
    if (depth < 0)
        return false;
    const float u = clip[0] / clip[3];
    float v = clip[1] / clip[3];
    // A tenth beyond each edge is still accepted, so results can lie off screen: u = 1.1 on 640
    // pixels gives 672.
    if (u < -1.1f || u > 1.1f || v < -1.1f || v > 1.1f)
        return false;
    // With up set y counts from the bottom, otherwise from the top: v = 0.5 on 480 pixels gives
    // 360 or 120.
    if (!up)
        v = -v;
    if (sx)
        *sx = (u / 2 + 0.5f) * backingWidth_;
    if (sy)
        *sy = (v / 2 + 0.5f) * backingHeight_;
    if (sz)
        *sz = depth;
    return true;
}

// Touch navigation

double ZR3Renderer::heightAboveGround() const
{
    // Without known ground the altitude itself is used. The floor of 50 m keeps touch steps from
    // shrinking to nothing near the ground.
    const double above = m_PrmOut.m_bAGnd ? m_PrmOut.m_dA - m_PrmOut.m_dAGnd : m_PrmOut.m_dA;
    return std::max(50.0, above);
}

// Writes the goal into m_Prm, where it waits for the next PreRender. Callers pass a distance that
// is not negative and reverse the bearing to go the other way.
void ZR3Renderer::moveTo(double lon, double lat, double bearing, double distance)
{
    ZR3GeoDestination(lon, lat, bearing, distance, &m_Prm.m_dG, &m_Prm.m_dL);
}

void ZR3Renderer::setMouseMove(float x, float y)
{
    // Where the touch starts picks the gesture: right tenth altitude, left tenth pitch, last tenth
    // of the height sidestep, elsewhere move and turn, and on maps drag. At 1000 pixels wide x =
    // 950 changes altitude, and in the bottom corners the sides win. Before a size is set the
    // middle is assumed.
    const float across = backingWidth_ > 0 ? x / backingWidth_ : 0.5f;
    const float down = backingHeight_ > 0 ? y / backingHeight_ : 0.5f;
    if (m_Cfg.m_iVMode > 1)
        m_iMouseNav = 5;
    else if (across > 0.9f)
        m_iMouseNav = 1;
    else if (across < 0.1f)
        m_iMouseNav = 3;
    else if (1 - down < 0.1f)
        m_iMouseNav = 2;
    else
        m_iMouseNav = 4;
    m_fMouseOrgX = x;
    m_fMouseOrgY = y;
    m_fMouseMovX = 0;
    m_fMouseMovY = 0;
    m_dMouseOrgG = m_PrmOut.m_dG;
    m_dMouseOrgL = m_PrmOut.m_dL;
}

void ZR3Renderer::onMouseMove(float dx, float dy)
{
    if (m_iMouseNav == 0)
        return;
    m_fMouseMovX += dx;
    m_fMouseMovY += dy;
    if (!m_bPrmOut)
        return;
    const double lon = m_PrmOut.m_dG, lat = m_PrmOut.m_dL, altitude = m_PrmOut.m_dA;
    const double heading = m_PrmOut.m_dH, pitch = m_PrmOut.m_dP;
    const double s = heightAboveGround();
    switch (m_iMouseNav) {
    case 1:
        // Steps grow with height only up to 2500 m: at 5000 m above ground dy = 10 adds 250 m.
        m_Prm.m_dInA = altitude + std::min(2500.0, s) * dy / 100;
        break;
    case 2:
        // The ground follows the finger.
        if (dx > 0)
            moveTo(lon, lat, heading - 90, s * dx / 60);
        else if (dx < 0)
            moveTo(lon, lat, heading + 90, s * -dx / 60);
        else
            m_Prm.m_dG = lon, m_Prm.m_dL = lat;
        break;
    case 3:
        // A dy of 25 tilts by one degree, and the pitch stops at straight up or down.
        m_Prm.m_dP = std::clamp(pitch + dy / 25.0, -90.0, 90.0);
        break;
    case 4: {
        if (dy > 0)
            moveTo(lon, lat, heading, s * dy / 100);
        else if (dy < 0)
            moveTo(lon, lat, heading - 180, s * -dy / 100);
        else
            m_Prm.m_dG = lon, m_Prm.m_dL = lat;
        // A drag across the whole width turns the view by 1.4 times its horizontal angle: 70
        // degrees at an angle of 50, to the left when dragging right.
        double turned = heading + m_fCamAngX * (-1.4 * dx) / backingWidth_;
        if (turned < 0)
            turned += 360;
        else if (turned >= 360)
            turned -= 360;
        m_Prm.m_dH = turned;
        break;
    }
    case 5: {
        const float radians = static_cast<float>(heading) * kPi / 180.0f;
        const float c = std::cos(radians), n = std::sin(radians);
        const double res = m_Prm.m_dRes2D;
        const float across = m_fMouseMovX, down = m_fMouseMovY;
        // Turns the drag by the heading into a northward shift. At heading 0 with res 111.1425, 10
        // pixels down move the centre 0.01 degree north. Counting from the start of the drag keeps
        // the result independent of how many steps it came in.
        const double newLat = m_dMouseOrgL + res * (n * across + c * down) / 111142.5;
        // Meridians close up towards the poles, so the same distance covers more degrees of
        // longitude; the cosine allows for that.
        double newLon = m_dMouseOrgG - res * (c * across - n * down) / (std::cos(newLat * kPi / 180.0) * 111142.5);
        if (newLon < -180)
            newLon += 360;
        else if (newLon > 180)
            newLon -= 360;
        m_Prm.m_dG = newLon;
        m_Prm.m_dL = std::clamp(newLat, -90.0, 90.0);
        break;
    }
    default:
        break;
    }
}

void ZR3Renderer::setMouseStretch()
{
    // Maps remember scale and heading, 3D views position, altitude and height. onMouseStretch
    // works from these starting values, so repeated calls do not add up.
    if (m_Cfg.m_iVMode > 1) {
        m_iMouseNav = 7;
        m_dMouseOrgS = m_PrmOut.m_dRes2D;
        m_dMouseOrgH = m_PrmOut.m_dH;
        return;
    }
    m_iMouseNav = 6;
    m_dMouseOrgH = m_PrmOut.m_dH;
    m_dMouseOrgG = m_PrmOut.m_dG;
    m_dMouseOrgL = m_PrmOut.m_dL;
    m_dMouseOrgA = m_PrmOut.m_dA;
    m_dMouseOrgE = m_bPrmOut ? heightAboveGround() : 50.0;
}

void ZR3Renderer::onMouseStretch(float ratio, float angle)
{
    if (m_iMouseNav == 6) {
        // A ratio of 1 is the start. With 1000 m of height, 1.5 goes 500 m forward, while 0.5
        // gives -500, which the factor makes 750 m back.
        float d = (ratio - 1.0f) * static_cast<float>(m_dMouseOrgE);
        if (d < 0)
            d *= 1.5f;
        const double heading = m_PrmOut.m_dH;
        moveTo(m_dMouseOrgG, m_dMouseOrgL, d >= 0 ? heading : heading - 180, std::fabs(d));
        // Looking down, spreading the fingers lowers the camera.
        m_Prm.m_dInA = m_dMouseOrgA + d * std::sin(m_PrmOut.m_dP * kPi / 180.0);
    } else if (m_iMouseNav == 7) {
        m_Prm.m_dH = m_dMouseOrgH - angle;
        // Only 0.65 of the stretch counts: ratio 2 divides the scale by 1.65. Even at ratio 0 the
        // divisor is 0.35, so it stays above zero.
        m_Prm.m_dRes2D = m_dMouseOrgS / ((ratio - 1) * 0.65 + 1);
    }
}
