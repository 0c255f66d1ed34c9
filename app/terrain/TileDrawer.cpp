/*
 * Turns the engine's tiles into fixed-function GL draws. A tile's mesh goes into buffer objects
 * once, its arrays are pointed at those or at client memory, and the passes (image layers, height
 * ramp, awareness overlay) draw the same triangles under different texture matrices. Image slots
 * go from pixels in memory to a GL texture, taken from the engine's pool when size and layout
 * match. BuildTileBO must come before AssignTileArrays, and the arrays must be pointed before a
 * Draw call. Engine handle, options and view mode are held by reference and must outlive the
 * drawer.
 */
#include "app/terrain/TileDrawer.h"

#include <GLES/gl.h>
#include <GLES/glext.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/terrain/ZR3Renderer.h"

namespace {

#ifndef GL_UNSIGNED_INT
constexpr GLenum GL_UNSIGNED_INT = 0x1405;
#endif

// A slot can be drawn while its pixels are still in memory or once its texture exists.
bool available(const szrTileTex& slot) { return slot.glName && (slot.pixels || *slot.glName != 0); }

const void* at(uintptr_t base, size_t offset) { return reinterpret_cast<const void*>(base + offset); }

// A texture matrix taking s from the third coordinate, the height: s' = scale * r + offset, t' = 0.
void loadHeightMatrix(float scale, float offset)
{
    float m[16] = {};
    // GL matrices are column-major: m[8] is the third column's first row, so r feeds s', and m[12]
    // adds the offset. The row for t stays zero, which suits a ramp one texel high.
    m[8] = scale;
    m[12] = offset;
    m[15] = 1;
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixf(m);
    glMatrixMode(GL_MODELVIEW);
}

}  // namespace

// Codes 1 and 2 are the opaque layouts, 3 to 5 those with alpha. For an unknown code the outputs
// keep their old values.
bool TileDrawer::UploadFormat(int code, unsigned* format, unsigned* type)
{
    static const GLenum formats[][2] = {
        {GL_RGB, GL_UNSIGNED_BYTE},          {GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
        {GL_RGBA, GL_UNSIGNED_BYTE},         {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
        {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
    };
    if (code < 1 || code > 5)
        return false;
    *format = formats[code - 1][0];
    *type = formats[code - 1][1];
    return true;
}

unsigned TileDrawer::NewTexture(int width, int height, int code, const void* pixels)
{
    GLenum format = 0, type = 0;
    GLuint name = 0;
    if (!UploadFormat(code, &format, &type))
        return 0;
    glGenTextures(1, &name);
    if (name == 0)
        return 0;
    glBindTexture(GL_TEXTURE_2D, name);
    // The filters come before the texel upload because GL_GENERATE_MIPMAP acts when level 0 is
    // written.
    setFilters();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, format, type, pixels);
    return name;
}

TileDrawer::TileDrawer(const ZR3Handle& engine, const sInExt& options, const int32_t& viewMode)
    : engine_(engine), options_(options), viewMode_(viewMode)
{
}

void TileDrawer::SetRamps(unsigned heightRamp, unsigned awarenessRamp)
{
    heightRamp_ = heightRamp;
    awarenessRamp_ = awarenessRamp;
}

bool TileDrawer::lightOn() const { return options_.m_bLigFrom || options_.m_bLigHdg; }

// Works on the texture bound at the moment. PutTexGL also calls it on pooled textures, whose
// filters may date from other options.
void TileDrawer::setFilters() const
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, options_.m_bMipmapping ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, options_.m_bMipmapping ? GL_TRUE : GL_FALSE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    if (options_.m_bAnisotrop) {
        GLfloat largest = 1.0f;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &largest);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, largest);
    }
}

void TileDrawer::PutTexGL(szrViewTile* tile, szrTileTex* slot)
{
    (void)tile;
    GLenum format = 0, type = 0;
    if (!slot || !slot->pixels || !slot->glName || !UploadFormat(slot->layout, &format, &type))
        return;
    // Rows of RGB textures one or two texels wide are not 4-byte aligned.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    int pooled = 0;
    // A pool hit has the same size and layout, so its storage is overwritten in place; otherwise a
    // new texture is defined. Either way the texture stays bound, which DrawTileTexLod counts on.
    if (ZR3FindPoolTex(engine_, slot->width, slot->height, slot->layout, &pooled, 1)) {
        *slot->glName = static_cast<uint32_t>(pooled);
        glBindTexture(GL_TEXTURE_2D, *slot->glName);
        setFilters();
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, slot->width, slot->height, format, type, slot->pixels);
    } else {
        *slot->glName = NewTexture(slot->width, slot->height, slot->layout, slot->pixels);
        if (*slot->glName == 0)
            return;
    }
    ++uploads_;
    // The engine pools this texture under the layout it holds when the tile lets it go.
    (slot->glFormat == GL_RGB ? opaqueLayout_ : alphaLayout_) = slot->layout;
}

// Copies the mesh and its indices into GL buffers, each only while its name is 0. The names are
// written through the tile's pointers, so a later call that finds them set skips the upload.
void TileDrawer::BuildTileBO(szrViewTile* tile)
{
    const szrMeshDraw& m = tile->mesh;
    if (!m.positions || !m.vertexBufferId || !m.indexBufferId)
        return;
    if (*m.vertexBufferId == 0) {
        GLuint name = 0;
        glGenBuffers(1, &name);
        if (name != 0) {
            glBindBuffer(GL_ARRAY_BUFFER, name);
            // The 36 bytes of a vertex are position, normal and map coordinates, three floats
            // each. One copy from m.positions takes them all, so the three arrays must lie in one
            // block, interleaved or one after the other.
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(36) * m.vertexCount, m.positions, GL_STATIC_DRAW);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            *m.vertexBufferId = name;
        }
    }
    const void* indices = m.indices8 ? static_cast<const void*>(m.indices8)
                          : m.indices16 ? static_cast<const void*>(m.indices16)
                                        : static_cast<const void*>(m.indices32);
    // Three indices of 1, 2 or 4 bytes. The order of preference must match drawTriangles, which
    // picks the index type for this buffer the same way.
    const GLsizeiptr perTriangle = m.indices8 ? 3 : m.indices16 ? 6 : 12;
    if (*m.indexBufferId == 0 && indices) {
        GLuint name = 0;
        glGenBuffers(1, &name);
        if (name != 0) {
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, perTriangle * m.triangleCount, indices, GL_STATIC_DRAW);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            *m.indexBufferId = name;
        }
    }
}

void TileDrawer::AssignTileArrays(szrViewTile* tile, int which)
{
    // The image layers (0) and the ramps (1) both take the whole texture
    // triple: the ramps' matrices read the height from its third coordinate,
    // so no array is read past its end.
    (void)which;
    pointArrays(tile, 0);
}

void TileDrawer::pointArrays(const szrViewTile* tile, size_t firstVertex)
{
    const szrMeshDraw& m = tile->mesh;
    if (!m.positions)
        return;
    const bool buffer = options_.m_bBO && m.vertexBufferId && *m.vertexBufferId != 0;
    const auto n = static_cast<size_t>(m.vertexCount);
    const size_t stride = m.interleaved ? 36 : 12;
    uintptr_t position = 0, normal = 0, texture = 0;
    if (buffer) {
        glBindBuffer(GL_ARRAY_BUFFER, *m.vertexBufferId);
        // Offsets into the buffer: with 100 vertices in separate arrays the normals start at byte
        // 1200 and the map coordinates at 2400; interleaved, they start at bytes 12 and 24 of the
        // first vertex.
        normal = m.interleaved ? 12 : 12 * n;
        texture = m.interleaved ? 24 : 24 * n;
    } else {
        // With no buffer bound, GL reads the values below as client addresses and not as offsets.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        position = reinterpret_cast<uintptr_t>(m.positions);
        normal = reinterpret_cast<uintptr_t>(m.normals);
        texture = reinterpret_cast<uintptr_t>(m.geographic);
    }
    // A map image lies flat in map coordinates.
    if (viewMode_ == 3)
        position = texture;
    const size_t skip = firstVertex * stride;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, static_cast<GLsizei>(stride), at(position, skip));
    glNormalPointer(GL_FLOAT, static_cast<GLsizei>(stride), at(normal, skip));
    glTexCoordPointer(3, GL_FLOAT, static_cast<GLsizei>(stride), at(texture, skip));
}

void TileDrawer::ReleaseTileArrays()
{
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Walks the level's four slots from 3 down to 0. With slot 3 RGBA, slot 2 RGB and slot 0 RGBA
// available, the opaque slot 2 replaces 3 as the start and the result is 2 down to 0. Callers
// still test the slots between, as slot 1 is missing here.
bool TileDrawer::chooseSlots(const szrViewTile* tile, int level, int* start, int* end) const
{
    *start = *end = -1;
    for (int k = 3; k >= 0; --k) {
        const szrTileTex& slot = tile->tex[4 * level + k];
        if (!available(slot))
            continue;
        // An opaque finer slot hides the coarser ones above it.
        if (*start < 0 || slot.glFormat == GL_RGB)
            *start = k;
        *end = k;
    }
    return *start >= 0;
}

void TileDrawer::UploadTile(szrViewTile* tile)
{
    if (options_.m_bBO)
        BuildTileBO(tile);
    if (!options_.m_bImgTex)
        return;
    for (int level = 0; level < 16; ++level) {
        int start = 0, end = 0;
        if (!tile->texFound[level] || !chooseSlots(tile, level, &start, &end))
            continue;
        for (int k = start; k >= end; --k) {
            szrTileTex& slot = tile->tex[4 * level + k];
            if (available(slot) && slot.pixels && *slot.glName == 0) {
                PutTexGL(tile, &slot);
                ZR3FreeTileTexPixels(engine_, tile, level, k);
            }
        }
    }
}

void TileDrawer::DrawTileImg(szrViewTile* tile)
{
    glEnable(GL_TEXTURE_2D);
    // Set by DrawTileTexLod; if it is still false after the 16 levels, the tile got no image and
    // one of the fallbacks below may fill it.
    bool drawn = false;
    for (int level = 0; level < 16; ++level)
        if (tile->texFound[level])
            DrawTileTexLod(tile, level, &drawn);
    glDisable(GL_TEXTURE_2D);
    if (drawn)
        return;
    if (options_.m_bNoTex) {
        DrawTileMesh(tile);
    } else if (options_.m_bNoTexSea) {
        if (lightOn())
            glEnable(GL_COLOR_MATERIAL);
        glColor4f(options_.m_fSeaColor[0], options_.m_fSeaColor[1], options_.m_fSeaColor[2],
                  options_.m_fSeaColor[3]);
        DrawTileMesh(tile);
        glDisable(GL_COLOR_MATERIAL);
        glColor4f(1, 1, 1, 1);
    }
}

void TileDrawer::DrawTileTexLod(szrViewTile* tile, int level, bool* drawn)
{
    int start = 0, end = 0;
    if (!chooseSlots(tile, level, &start, &end))
        return;
    // From the coarse slot to the fine: a later slot lands on the same depths, which GL_LEQUAL
    // from ConfigGL lets through.
    for (int k = start; k >= end; --k) {
        szrTileTex& slot = tile->tex[4 * level + k];
        if (!available(slot))
            continue;
        glMatrixMode(GL_TEXTURE);
        glLoadMatrixf(slot.matrix);
        glMatrixMode(GL_MODELVIEW);
        if (*slot.glName == 0) {
            PutTexGL(tile, &slot);
            ZR3FreeTileTexPixels(engine_, tile, level, k);
            if (*slot.glName == 0)
                continue;
        } else {
            glBindTexture(GL_TEXTURE_2D, *slot.glName);
        }
        if (slot.glFormat == GL_RGBA && lightOn()) {
            // With m_bNoTex the first lit translucent layer gets the untextured mesh under it, so
            // its see-through parts show a surface and not the background.
            if (!*drawn && options_.m_bNoTex) {
                glDisable(GL_TEXTURE_2D);
                DrawTileMesh(tile);
                glEnable(GL_TEXTURE_2D);
            }
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glEnable(GL_ALPHA_TEST);
            glAlphaFunc(GL_GREATER, 0.65f);
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
            DrawTileMesh(tile);
            glDisable(GL_BLEND);
            glDisable(GL_ALPHA_TEST);
        } else if (slot.glFormat == GL_RGBA) {
            // With m_bNoTex the bare surface shows through without blending: GL_DECAL mixes texel
            // and vertex colour by the texel's alpha. Otherwise GL_REPLACE keeps the alpha and
            // blending mixes with what is already drawn.
            const bool blend = !options_.m_bNoTex;
            if (blend) {
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            }
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, blend ? GL_REPLACE : GL_DECAL);
            DrawTileMesh(tile);
            if (blend)
                glDisable(GL_BLEND);
        } else {
            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, lightOn() ? GL_MODULATE : GL_REPLACE);
            DrawTileMesh(tile);
        }
        *drawn = true;
    }
}

// Texel i's centre is at s = (i + 0.5) / 512, which is (20 i + 10) / 10240. Adding 510 to the
// height gives just that: 0 m maps to 510 / 10240, the centre of texel 25.
void TileDrawer::DrawTileZ(szrViewTile* tile)
{
    // Texel i of the 512-texel ramp stands for 20 i - 500 metres.
    loadHeightMatrix(1.0f / 10240.0f, 510.0f / 10240.0f);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, heightRamp_);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, lightOn() ? GL_MODULATE : GL_REPLACE);
    DrawTileMesh(tile);
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void TileDrawer::DrawTileElv(szrViewTile* tile)
{
    // s' = 0.5 + (h - reference) / (-4 scale): the four texels sit 225 and 75 m below and above.
    const float span = -4.0f * options_.m_fElvInf;
    // With m_fElvInf -35 and m_fElvAlt 1500 the span is 140 m: ground at 1430 m gets s = 0, at
    // 1500 m 0.5 and at 1570 m 1. m_fElvInf has to be negative for higher ground to move towards
    // red, and not 0, since the span is a divisor.
    loadHeightMatrix(1.0f / span, 0.5f - options_.m_fElvAlt / span);
    glEnable(GL_TEXTURE_2D);
    // Relies on the blend function set by ConfigGL; none is set here.
    glEnable(GL_BLEND);
    glBindTexture(GL_TEXTURE_2D, awarenessRamp_);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, lightOn() ? GL_MODULATE : GL_REPLACE);
    if (options_.m_bNoTex) {
        DrawTileMesh(tile);
    } else if (options_.m_bImgTex) {
        // Only over what the image pass drew.
        glDepthFunc(GL_EQUAL);
        // The same vertices and matrices give the same depths, so GL_EQUAL can match the image
        // pass.
        DrawTileMesh(tile);
        glDepthFunc(GL_LEQUAL);
    } else {
        DrawTileMeshNoBorder(tile);
    }
    glDisable(GL_BLEND);
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
}

void TileDrawer::DrawTileMesh(szrViewTile* tile) { drawTriangles(tile, tile->mesh.triangleCount); }

// Leaves off the last skirtCount triangles, so the mesh must list its skirts after its surface.
void TileDrawer::DrawTileMeshNoBorder(szrViewTile* tile)
{
    drawTriangles(tile, tile->mesh.triangleCount - tile->mesh.skirtCount);
}

void TileDrawer::drawTriangles(const szrViewTile* tile, int triangles)
{
    const szrMeshDraw& m = tile->mesh;
    if (triangles <= 0 || !m.positions)
        return;
    if (wordIndices_ < 0) {
        const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        wordIndices_ = extensions && std::strstr(extensions, "GL_OES_element_index_uint") ? 1 : 0;
    }
    GLenum type = 0;
    const void* indices = nullptr;
    if (m.indices8)
        type = GL_UNSIGNED_BYTE, indices = m.indices8;
    else if (m.indices16)
        type = GL_UNSIGNED_SHORT, indices = m.indices16;
    else if (m.indices32 && wordIndices_)
        type = GL_UNSIGNED_INT, indices = m.indices32;
    else if (m.indices32)
        return drawShortBatches(tile, triangles);
    else
        return;
    const GLsizei count = 3 * triangles;
    // The index buffer is bound for this draw alone: left bound, it would turn later client index
    // pointers into offsets.
    if (options_.m_bBO && m.indexBufferId && *m.indexBufferId != 0) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, *m.indexBufferId);
        glDrawElements(GL_TRIANGLES, count, type, nullptr);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    } else {
        glDrawElements(GL_TRIANGLES, count, type, indices);
    }
}

// A run grows until its lowest and highest vertex would be more than 65535 apart. The lowest may
// still drop while it grows, so the indices are rebased once the run is fixed. Vertices 70000,
// 70001 and 70002 alone become 0, 1 and 2, with the arrays starting at vertex 70000.
void TileDrawer::drawShortBatches(const szrViewTile* tile, int triangles)
{
    // Runs of triangles whose vertices lie within 65536 of the run's lowest,
    // drawn with 16-bit indices from arrays starting at that vertex.
    const uint32_t* all = tile->mesh.indices32;
    std::vector<GLushort> batch;
    for (int first = 0; first < triangles;) {
        uint32_t low = all[3 * first], high = low;
        int last = first;
        for (; last < triangles; ++last) {
            const uint32_t* t = all + 3 * last;
            const uint32_t lo = std::min({low, t[0], t[1], t[2]}), hi = std::max({high, t[0], t[1], t[2]});
            if (hi - lo > 0xFFFF)
                break;
            low = lo, high = hi;
        }
        if (last == first) {
            // One triangle spanning more than 16 bits of vertices cannot be drawn this way.
            ++first;
            continue;
        }
        batch.clear();
        for (int i = 3 * first; i < 3 * last; ++i)
            batch.push_back(static_cast<GLushort>(all[i] - low));
        pointArrays(tile, low);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.size()), GL_UNSIGNED_SHORT, batch.data());
        first = last;
    }
    // Points the arrays back at vertex 0, because the next image layer draws this tile without
    // assigning them again.
    pointArrays(tile, 0);
}
