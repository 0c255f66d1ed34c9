#pragma once

#include <atomic>
#include <cstdint>

#include "terrain_engine/support/CQRMutex.h"

class TileFileCache;

// A unit of deferred work for the loader: it runs itself, releases what it
// produced and names itself by four keys (key 1 is the priority: smaller runs
// first). stateLock guards the decisions on the state bytes; runLock is held
// for a whole pass, and is never taken with stateLock held. "running" is
// cleared as the runner's last touch of the task, so an owner that saw it
// clear may destroy the task. The bytes are atomic: passes and waiters poll them.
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

    // Runs one pass (the caller holds runLock and has marked the task running);
    // gives the pass's result, or 0 for a task that is done or being released.
    int Execute(const std::atomic<bool>* stop);

    bool IsDone() const { return done.load() != 0; }
    bool IsQueued() const { return queued.load(); }
    bool IsRunning() const { return running.load(); }
    // Lets the owner ask for more work after a completed pass.
    void ClearDone();
    bool AbortRequested() const { return abortRequested.load(); }
    TileFileCache* FileCaches() const { return fileCaches; }

protected:
    CQRMutex& StateLock() { return stateLock; }
    // The loader drops an entry whose task no longer counts as queued.
    void ClearQueued() { queued.store(false); }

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
