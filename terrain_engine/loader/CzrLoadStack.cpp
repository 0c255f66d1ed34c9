/*
 * Runs queued tasks one at a time on a worker thread, smallest key 1 first, or at once on the
 * calling thread for mode 0. Push either links a task into the sorted queue or marks it running
 * and makes the pass itself; the worker loop takes entries with TakeNext and hands them to
 * RunPass. The queue holds bare pointers, so the queued and running flags on the task tell whether
 * an entry still counts. Release aborts and waits out a pass before the owner may destroy the
 * task.
 */
#include "terrain_engine/loader/CzrLoadStack.h"

#include <unistd.h>

#include "terrain_engine/storage/TileFileCache.h"

namespace {
constexpr useconds_t kPausedPoll = 5000;
constexpr useconds_t kIdlePoll = 50000;
constexpr useconds_t kRunnerPoll = 100;

CzrTask* TaskOf(CQRList::Iterator node)
{
    return reinterpret_cast<CzrTask*>(node->value);
}

// Unlinks the node and moves the walk on to the node after it.
void Unlink(CQRList& list, CQRList::Iterator* node)
{
    // Remove is relied on to leave the iterator on the previous node, or null when the head went;
    // the walk then resumes at the new head.
    list.Remove(node);
    *node = *node ? (*node)->next : list.GetHead();
}
}  // namespace

CzrLoadStack::~CzrLoadStack()
{
    CzrLoadStack::Stop();
}

void CzrLoadStack::Stop()
{
    CQRThread::Stop();
    // Taken only after the thread has stopped: TakeNext needs this lock, so stopping with it held
    // could block.
    CQRLock lock(m_queueLock);
    m_queue.Clear();
}

int CzrLoadStack::Push(CzrTask* task, int mode)
{
    if (!task)
        return 0;
    // The queue lock comes first, as everywhere: a queued task re-pushed with
    // mode 0 is unlinked without inverting the order.
    m_queueLock.Lock();
    task->stateLock.Lock();
    if (task->done.load()) {
        task->stateLock.Unlock();
        m_queueLock.Unlock();
        return 0;
    }
    if (task->queued.load()) {
        if (mode != 0) {
            task->stateLock.Unlock();
            m_queueLock.Unlock();
            return 0;
        }
        task->queued.store(false);
        Remove(task, true);
    }
    if (task->running.load()) {
        task->stateLock.Unlock();
        m_queueLock.Unlock();
        if (mode == 0) {
            task->runLock.Lock();
            task->runLock.Unlock();
        }
        return 0;
    }
    task->mode.store(static_cast<uint8_t>(mode));
    if (mode == 0) {
        task->running.store(true);
        task->stateLock.Unlock();
        m_queueLock.Unlock();
        // An immediate pass gets a stop flag that stays false, as it does not belong to the loader
        // thread.
        const std::atomic<bool> never{false};
        return RunPass(task, &never);
    }
    task->queued.store(true);
    task->stateLock.Unlock();
    const int key = task->GetKey1();
    CQRList::Iterator node = m_queue.GetHead();
    while (node) {
        CzrTask* other = TaskOf(node);
        // Stopping at an equal key puts the newcomer ahead of its equals: with keys 1, 5 queued,
        // another 5 goes between them.
        if (other && other->queued.load() && other->GetKey1() >= key)
            break;
        node = node->next;
    }
    if (node)
        m_queue.InsertBefore(reinterpret_cast<CQRList::Value>(task), node);
    else
        m_queue.PushBack(reinterpret_cast<CQRList::Value>(task));
    m_queueLock.Unlock();
    if (!IsRunning())
        Start();
    return 1;
}

void CzrLoadStack::Remove(CzrTask* task, bool queueLocked)
{
    if (!queueLocked)
        m_queueLock.Lock();
    for (CQRList::Iterator node = m_queue.GetHead(); node;) {
        CzrTask* entry = TaskOf(node);
        if (entry == task) {
            m_queue.Remove(&node);
            break;
        }
        if (!entry)
            Unlink(m_queue, &node);
        else
            node = node->next;
    }
    if (!queueLocked)
        m_queueLock.Unlock();
}

int CzrLoadStack::Release(CzrTask* task, bool removeFromQueue)
{
    if (!task)
        return 0;
    if (removeFromQueue)
        Remove(task, false);
    task->stateLock.Lock();
    if (task->running.load()) {
        task->abortRequested.store(true);
        task->stateLock.Unlock();
        // Waits for the pass to end, and for its runner to let go of the task.
        task->runLock.Lock();
        task->runLock.Unlock();
        // runLock alone is not enough: the runner may have set running without holding the lock
        // yet, and it clears running after unlocking.
        while (task->running.load())
            usleep(kRunnerPoll);
        int result = task->Release();
        // Execute leaves the request set when it returns early, so it is cleared here.
        task->abortRequested.store(false);
        return result & 0xFF;
    }
    // Without removal the entry may stay linked until TakeNext drops it for the cleared flag, so
    // the task must outlive its entry.
    task->queued.store(false);
    task->stateLock.Unlock();
    return task->Release() & 0xFF;
}

void CzrLoadStack::Cancel(int key0, int key1, int key2, int key3)
{
    auto matches = [](int wanted, int value) { return wanted == -1 || wanted == value; };
    CQRLock lock(m_queueLock);
    for (CQRList::Iterator node = m_queue.GetHead(); node;) {
        CzrTask* task = TaskOf(node);
        if (!task || (matches(key0, task->GetKey0()) && matches(key1, task->GetKey1())
                      && matches(key2, task->GetKey2()) && matches(key3, task->GetKey3())))
            Unlink(m_queue, &node);
        else
            node = node->next;
    }
}

int CzrLoadStack::QueuedCount()
{
    CQRLock lock(m_queueLock);
    return m_queue.Count();
}

CzrTask* CzrLoadStack::TakeNext()
{
    CQRLock lock(m_queueLock);
    for (CQRList::Iterator node = m_queue.GetHead(); node && !StopRequested();) {
        CzrTask* task = TaskOf(node);
        if (!task) {
            Unlink(m_queue, &node);
            continue;
        }
        task->stateLock.Lock();
        if (!task->queued.load()) {
            task->stateLock.Unlock();
            Unlink(m_queue, &node);
            continue;
        }
        m_queue.Remove(&node);
        // Both flags change under stateLock, so Push and Release never see the task between queued
        // and running.
        task->queued.store(false);
        task->running.store(true);
        task->stateLock.Unlock();
        return task;
    }
    return nullptr;
}

int CzrLoadStack::RunPass(CzrTask* task, const std::atomic<bool>* stop)
{
    task->runLock.Lock();
    int result = task->Execute(stop);
    // The caches live in Run's frame, so the pointer must not outlast the pass.
    task->fileCaches = nullptr;
    task->runLock.Unlock();
    task->running.store(false);  // the last touch: the owner may destroy the task now
    return result;
}

int CzrLoadStack::Run()
{
    TileFileCache caches;
    while (!StopRequested()) {
        AcknowledgePause(PauseRequested());
        if (PauseRequested()) {
            usleep(kPausedPoll);
            continue;
        }
        CzrTask* task = TakeNext();
        if (StopRequested()) {
            if (task) {
                // Taken but not run: clearing running frees a Release that polls it.
                task->abortRequested.store(false);
                task->running.store(false);
            }
            break;
        }
        if (task) {
            task->fileCaches = &caches;
            RunPass(task, StopRequestFlag());
        } else {
            // Nothing signals an idle loop, so new work may wait about 50 ms.
            usleep(kIdlePoll);
        }
    }
    return 0;
}
