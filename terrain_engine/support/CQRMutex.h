#pragma once

#include <pthread.h>

// A plain (non-recursive) POSIX mutex.
class CQRMutex
{
public:
    CQRMutex();
    virtual ~CQRMutex();
    CQRMutex(const CQRMutex&) = delete;
    CQRMutex& operator=(const CQRMutex&) = delete;

    void Lock();
    void Unlock();

private:
    pthread_mutex_t m_mutex;
    pthread_mutexattr_t m_attributes;
};

// Holds a CQRMutex for the life of a scope.
class CQRLock
{
public:
    explicit CQRLock(CQRMutex& mutex) : m_mutex(mutex) { m_mutex.Lock(); }
    ~CQRLock() { m_mutex.Unlock(); }
    CQRLock(const CQRLock&) = delete;
    CQRLock& operator=(const CQRLock&) = delete;

private:
    CQRMutex& m_mutex;
};
