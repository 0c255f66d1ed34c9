/*
 * Supplies task defaults, with -1 for each key, and the guarded state changes before and after a
 * pass.
 */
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
    stateLock.Lock();
    if (done.load() || abortRequested.load()) {
        stateLock.Unlock();
        return 0;
    }
    // Released before Run so that Push and Release can take it during a long pass.
    stateLock.Unlock();

    int result = Run(stop);

    CQRLock lock(stateLock);
    done.store(static_cast<uint8_t>(result));
    abortRequested.store(false);
    return result;
}
