#pragma once

#include "terrain_engine/loader/CzrTask.h"
#include "terrain_engine/support/CQRList.h"
#include "terrain_engine/support/CQRThread.h"

// The loader: a worker thread with a queue of tasks in ascending order of key 1.
// The queue does not own the tasks. Lock order: queueLock before a task's
// stateLock; a task's runLock before its stateLock.
class CzrLoadStack : public CQRThread
{
public:
    CzrLoadStack() = default;
    ~CzrLoadStack() override;

    int Run() override;
    void Stop() override;

    // Mode 0 runs the task at once on this thread and gives its result; any
    // other mode queues it for the loader thread (started when needed) and gives 1.
    int Push(CzrTask* task, int mode);
    void Remove(CzrTask* task, bool queueLocked);
    // Frees what the task produced, waiting for a running pass to end first.
    int Release(CzrTask* task, bool removeFromQueue);
    // Unlinks every queued entry whose keys all match (-1 matches any value).
    void Cancel(int key0, int key1, int key2, int key3);
    int QueuedCount();

private:
    CzrTask* TakeNext();
    // One pass of a task marked running, under its runLock; clears running last.
    static int RunPass(CzrTask* task, const std::atomic<bool>* stop);

    CQRMutex m_queueLock;
    CQRList m_queue;
};
