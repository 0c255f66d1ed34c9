#pragma once

#include <atomic>
#include <cstdint>

#include "terrain_engine/support/CQRMutex.h"

class TileFileCache;

// A unit of deferred work for the loader: it runs itself, releases what it
// produced and names itself by four keys (key 1 is the priority: smaller runs
// first). stateLock guards the state bytes; runLock is held for a whole pass
// that went through the queue bookkeeping. The bytes a pass polls or the
// loader reads are atomic.
class CzrTask
{
public:
    CzrTask() = default;
    virtual ~CzrTask() = default;
    CzrTask(const CzrTask&) = delete;
    CzrTask& operator=(const CzrTask&) = delete;

    // One pass of work; it gives up when *stop becomes true. Non-zero = complete.
    virtual int Run(const std::atomic<bool>* stop);
    virtual int Release();
    virtual int GetKey0();
    virtual int GetKey1();
    virtual int GetKey2();
    virtual int GetKey3();

    // Runs one pass with the bookkeeping of the queue; gives the pass's result,
    // or 0 when the task may not run now.
    int Execute(const std::atomic<bool>* stop);

    bool IsDone() const { return done.load() != 0; }
    bool IsQueued() const { return queued.load(); }
    bool IsRunning() const { return running.load(); }
    // Lets the owner ask for more work after a completed pass.
    void ClearDone();
    bool AbortRequested() const { return abortRequested.load(); }
    TileFileCache* FileCaches() const { return fileCaches; }

private:
    friend class CzrLoadStack;

    std::atomic<uint8_t> mode{0};
    std::atomic<bool> queued{false};
    std::atomic<bool> running{false};
    std::atomic<bool> abortRequested{false};
    std::atomic<uint8_t> done{0};
    CQRMutex stateLock;
    CQRMutex runLock;
    TileFileCache* fileCaches = nullptr;  // the loader's caches while it runs a pass
};
