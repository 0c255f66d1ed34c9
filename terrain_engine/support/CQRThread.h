#pragma once

#include <pthread.h>

#include <atomic>

#include "terrain_engine/support/CQRMutex.h"

// A worker thread with cooperative pause and stop. The body (Run) copies the
// pause request into the acknowledgement at each turn of its loop and ends when
// it sees the stop request. Waiting is done by polling. The flags are atomic:
// the body and the thread entry write them without the mutex while Pause and
// Stop poll them with it held.
class CQRThread
{
public:
    CQRThread();
    virtual ~CQRThread();
    CQRThread(const CQRThread&) = delete;
    CQRThread& operator=(const CQRThread&) = delete;

    virtual int Run();
    virtual void Stop();
    virtual int RequestStop();

    int Start();
    int IsRunning() const;
    int Resume();
    int Pause();
    // Whether a pause is waiting for the body's current work to end.
    bool PauseRequested() const { return m_pauseRequest.load(); }

protected:
    // The stop request, which a body hands to work that must give up early.
    const std::atomic<bool>* StopRequestFlag() const { return &m_stopRequest; }
    bool StopRequested() const { return m_stopRequest.load(); }
    void AcknowledgePause(bool paused) { m_pauseAcknowledged.store(paused); }

private:
    static void* Entry(void* self);
    void JoinIfStarted();

    pthread_t m_handle{};
    bool m_started = false;  // m_handle names a thread not yet joined
    CQRMutex m_mutex;
    std::atomic<bool> m_pauseRequest{false};
    std::atomic<bool> m_stopRequest{false};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_pauseAcknowledged{false};
};
