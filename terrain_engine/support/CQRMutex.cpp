/*
 * Ties a POSIX mutex and its attributes to the life of one object.
 */
#include "terrain_engine/support/CQRMutex.h"

#include <cstring>

CQRMutex::CQRMutex()
{
    std::memset(&m_mutex, 0, sizeof m_mutex);
    // The attributes keep their defaults and must be initialised before pthread_mutex_init reads
    // them.
    pthread_mutexattr_init(&m_attributes);
    pthread_mutex_init(&m_mutex, &m_attributes);
}

CQRMutex::~CQRMutex()
{
    pthread_mutex_destroy(&m_mutex);
    pthread_mutexattr_destroy(&m_attributes);
}

void CQRMutex::Lock()
{
    pthread_mutex_lock(&m_mutex);
}

void CQRMutex::Unlock()
{
    pthread_mutex_unlock(&m_mutex);
}
