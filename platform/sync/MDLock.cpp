/*
 * Answers from this object's own count first, as locking it again would merely nest, then by one
 * attempt without waiting.
 */
#include "platform/sync/MDLock.h"

bool MDLock::isSet() const {
    if (m_mutex.getLockCnt() > 0) return true;
    if (!m_mutex.lock(int64_t{0})) return true;
    m_mutex.unlock();
    return false;
}
