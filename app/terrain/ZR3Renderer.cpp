#include "app/terrain/ZR3Renderer.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/terrain/RGBAContext.h"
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
    CleanGL();
    ZR3DelEngine(m_hZR3);
    m_hZR3 = nullptr;
}

void ZR3Renderer::SetSize(int width, int height)
{
    backingWidth_ = width;
    backingHeight_ = height;
}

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
    ZR3UseSpace(m_hZR3, m_iIDV, space);
    ZR3SetSpaceUse(m_hZR3, m_iIDV, space, mask, mask);
    const std::string shortName(info.shortName, strnlen(info.shortName, sizeof info.shortName));
    if (toLoadedSpaces)
        toLoadedSpaces->setObject(NSNumber::numberWithLongLong(space), NSString::stringWithUTF8String(shortName.c_str()));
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

int ZR3Renderer::NewSpace(const std::string& name, const std::string& directory)
{
    const std::string path = bundledSpace(name, directory);
    int flags = 0;
    return path.empty() ? -1 : openChecked(path, &flags);
}

void ZR3Renderer::UseSpaceFor(int space, unsigned mask)
{
    unsigned used = 0;
    if (!ZR3FindSpaceUse(m_hZR3, m_iIDV, space, &used))
        ZR3UseSpace(m_hZR3, m_iIDV, space);
    ZR3SetSpaceUse(m_hZR3, m_iIDV, space, mask, mask);
}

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
    return ZR3NewTopo(m_hZR3, m_iIDO, lon, lat, altitude / kFeetPerMetre, priority);
}

void ZR3Renderer::updateTopo(int topo, const RGBAContext* withContext)
{
    const uint8_t* pixels = withContext ? withContext->bitmapData() : nullptr;
    if (!pixels)
        return;
    const int height = static_cast<int>(withContext->height());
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
    ZR3SetParam(m_hZR3, m_iIDV, &m_Cfg);
    ZR3SetView(m_hZR3, m_iIDV, &m_Prm);
    ZR3PreRender(m_hZR3, m_iIDV, 1);
    m_bPrmOut = ZR3GetView(m_hZR3, m_iIDV, &m_PrmOut) != 0;
    ComputeCamera();
}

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

// Camera

void ZR3Renderer::ComputeFrustum(double left, double right, double bottom, double top, double zNear, double zFar,
                                 float* out)
{
    identity(out);
    if (right == left || top == bottom || zFar == zNear)
        return;
    out[0] = static_cast<float>(2 * zNear / (right - left));
    out[5] = static_cast<float>(2 * zNear / (top - bottom));
    out[8] = static_cast<float>((right + left) / (right - left));
    out[9] = static_cast<float>((top + bottom) / (top - bottom));
    out[10] = static_cast<float>(-(zFar + zNear) / (zFar - zNear));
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
    case 3:
        ComputeOrtho(-w / 1024.0, w / 1024.0, -h / 1024.0, h / 1024.0, -100 * metresPerDegree / res,
                     100 * metresPerDegree / res, m_fMatProj);
        return;
    case 2:
        ComputeOrtho(-w, w, -h, h, -50, 10000 / res + 128 * res, m_fMatProj);
        return;
    case 0:
    case 1:
        break;
    default:
        return;
    }
    m_fTanAng2 = std::tan(m_ExtPrm.m_fAng3D * kPi / 360.0f);
    const float altitude = static_cast<float>(m_PrmOut.m_dA);
    const float nearLimit = std::max(1.0f, (altitude - 10000.0f) / 2.0f);
    const float farLimit =
        std::min(static_cast<float>(1050.0 * m_Cfg.m_dHMaxKm), altitude + static_cast<float>(1.05 * radius));
    ZR3ComputeNearFar(m_hZR3, m_iIDV, nearLimit, farLimit, &m_fCamNear, &m_fCamFar);
    const float e = m_fCamNear * m_fTanAng2;
    float x = e, y = e;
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
    return ZR3ProjectHeadings(m_hZR3, m_iIDV, m_fCamAngX, headings, numHeadings, positions,
                              reinterpret_cast<char*>(bpositions))
           != 0;
}

bool ZR3Renderer::getHeight(double* height) const
{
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
    if (depth < 0)
        return false;
    const float u = clip[0] / clip[3];
    float v = clip[1] / clip[3];
    if (u < -1.1f || u > 1.1f || v < -1.1f || v > 1.1f)
        return false;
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
    const double above = m_PrmOut.m_bAGnd ? m_PrmOut.m_dA - m_PrmOut.m_dAGnd : m_PrmOut.m_dA;
    return std::max(50.0, above);
}

void ZR3Renderer::moveTo(double lon, double lat, double bearing, double distance)
{
    ZR3GeoDestination(lon, lat, bearing, distance, &m_Prm.m_dG, &m_Prm.m_dL);
}

void ZR3Renderer::setMouseMove(float x, float y)
{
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
        m_Prm.m_dP = std::clamp(pitch + dy / 25.0, -90.0, 90.0);
        break;
    case 4: {
        if (dy > 0)
            moveTo(lon, lat, heading, s * dy / 100);
        else if (dy < 0)
            moveTo(lon, lat, heading - 180, s * -dy / 100);
        else
            m_Prm.m_dG = lon, m_Prm.m_dL = lat;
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
        const double newLat = m_dMouseOrgL + res * (n * across + c * down) / 111142.5;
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
        float d = (ratio - 1.0f) * static_cast<float>(m_dMouseOrgE);
        if (d < 0)
            d *= 1.5f;
        const double heading = m_PrmOut.m_dH;
        moveTo(m_dMouseOrgG, m_dMouseOrgL, d >= 0 ? heading : heading - 180, std::fabs(d));
        // Looking down, spreading the fingers lowers the camera.
        m_Prm.m_dInA = m_dMouseOrgA + d * std::sin(m_PrmOut.m_dP * kPi / 180.0);
    } else if (m_iMouseNav == 7) {
        m_Prm.m_dH = m_dMouseOrgH - angle;
        m_Prm.m_dRes2D = m_dMouseOrgS / ((ratio - 1) * 0.65 + 1);
    }
}
