#pragma once

#include <cstdint>
#include <initializer_list>

#include "terrain_engine/support/CQRList.h"
#include "terrain_engine/support/CQRMutex.h"

// GL buffer names whose objects the renderer is to delete. Meshes put names
// on it from the loader thread; the renderer drains it on its own thread.
class BufferReleaseList
{
public:
    void Push(uint32_t name);
    // The oldest name, removed; false when the list is empty.
    bool Pop(uint32_t* name);
    int Count();
    void Clear();

private:
    CQRMutex m_lock;
    CQRList m_names;
};

// The two GL buffers a renderer makes for a mesh, and the list their names go
// to once the mesh no longer matches them.
struct GpuBuffers {
    BufferReleaseList* releaseList = nullptr;
    uint32_t vertexBufferId = 0;
    uint32_t indexBufferId = 0;

    void Release()
    {
        for (uint32_t* id : {&vertexBufferId, &indexBufferId}) {
            if (*id != 0 && releaseList)
                releaseList->Push(*id);
            *id = 0;
        }
    }
};
