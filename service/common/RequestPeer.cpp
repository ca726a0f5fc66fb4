// Who sent the request being served.
#include "frame/ArchiveManagerHX.h"
#include "platform/net/ZkSessionSend.h"

bool ArchiveManagerHX::requestFromHostProcess() {
    return m_noSession != 0 || (m_session && m_session->peerIsLocalHostProcess());
}
