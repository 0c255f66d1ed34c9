/*
 * Runs a worker steered through atomic flags. Start sets m_running and Entry clears it after Run;
 * Pause and Stop post a request and poll until the body answers or ends. The mutex keeps the
 * control calls from overlapping, so another one waits while Pause or Stop is polling.
 */
#include "terrain_engine/support/CQRThread.h"

#include <unistd.h>

namespace {
constexpr useconds_t kPausePoll = 5000;
constexpr useconds_t kStopPoll = 25000;
}  // namespace

CQRThread::CQRThread() = default;

CQRThread::~CQRThread()
{
    CQRThread::Stop();
    // Stop returns early for a body that ended by itself, so that thread is joined here.
    JoinIfStarted();
}

int CQRThread::Run()
{
    return 0;
}

void* CQRThread::Entry(void* self)
{
    auto* thread = static_cast<CQRThread*>(self);
    thread->Run();
    thread->m_running.store(false);
    thread->m_stopRequest.store(false);
    return nullptr;
}

void CQRThread::JoinIfStarted()
{
    if (m_started) {
        pthread_join(m_handle, nullptr);
        m_started = false;
    }
}

int CQRThread::Start()
{
    CQRLock lock(m_mutex);
    if (m_running.load())
        return 0;
    // The old thread may still be clearing m_stopRequest; joining it first keeps that store out of
    // the new run.
    JoinIfStarted();
    // Set before the thread exists, or it could overwrite the false stored by a body that ends at
    // once.
    m_running.store(true);
    if (pthread_create(&m_handle, nullptr, &CQRThread::Entry, this) != 0) {
        m_running.store(false);
        return 0;
    }
    m_started = true;
    return 1;
}

int CQRThread::IsRunning() const
{
    return m_running.load() ? 1 : 0;
}

int CQRThread::RequestStop()
{
    CQRLock lock(m_mutex);
    m_pauseAcknowledged.store(false);
    m_pauseRequest.store(false);
    if (!m_running.load())
        return 0;
    m_stopRequest.store(true);
    return 1;
}

int CQRThread::Resume()
{
    CQRLock lock(m_mutex);
    m_pauseAcknowledged.store(false);
    m_pauseRequest.store(false);
    return m_running.load() && !m_stopRequest.load() ? 1 : 0;
}

int CQRThread::Pause()
{
    CQRLock lock(m_mutex);
    if (!m_running.load() || m_stopRequest.load())
        return 0;
    if (!m_pauseAcknowledged.load()) {
        m_pauseRequest.store(true);
        // A body that ends instead of parking would otherwise be waited for forever.
        while (!m_pauseAcknowledged.load() && m_running.load())
            usleep(kPausePoll);
    }
    // Also reached when the body ended during the wait.
    return 1;
}

void CQRThread::Stop()
{
    m_mutex.Lock();
    m_pauseAcknowledged.store(false);
    m_pauseRequest.store(false);
    if (!m_running.load()) {
        m_mutex.Unlock();
        return;
    }
    m_stopRequest.store(true);
    while (m_running.load())
        usleep(kStopPoll);
    m_stopRequest.store(false);
    m_mutex.Unlock();
    // m_running falls before Entry returns, so the join waits out its last steps.
    JoinIfStarted();
}
