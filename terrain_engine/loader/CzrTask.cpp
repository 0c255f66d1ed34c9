#include "terrain_engine/loader/CzrTask.h"

int CzrTask::Run(const std::atomic<bool>*)
{
    return 1;
}

int CzrTask::Release()
{
    return 1;
}

int CzrTask::GetKey0() { return -1; }
int CzrTask::GetKey1() { return -1; }
int CzrTask::GetKey2() { return -1; }
int CzrTask::GetKey3() { return -1; }

void CzrTask::ClearDone()
{
    CQRLock lock(stateLock);
    done.store(0);
}

int CzrTask::Execute(const std::atomic<bool>* stop)
{
    bool tookRunLock = false;
    stateLock.Lock();
    if (done.load() || abortRequested.load() || (queued.load() && running.load())) {
        stateLock.Unlock();
        return 0;
    }
    if (queued.load()) {
        // The immediate path: the pass is bookkept here rather than by the loader.
        runLock.Lock();
        tookRunLock = true;
        queued.store(false);
        running.store(true);
    }
    stateLock.Unlock();

    int result = Run(stop);

    stateLock.Lock();
    done.store(static_cast<uint8_t>(result));
    running.store(false);
    abortRequested.store(false);
    if (tookRunLock)
        runLock.Unlock();
    stateLock.Unlock();
    return result;
}
