/*
 * Gathers the fields of one alert and writes them as a single debug line. Each setter stores its
 * value and ORs its bit into m_setFields, so a field set to 0 or to an empty label still counts as
 * set. SendAlert does not reset this state, so a second send carries the earlier fields along.
 */
#include "platform/mm/MMAlertsDB.h"

#include "platform/mm/MMDebug.h"

void MMAlertsDB::SetLibraryId(int libraryId) {
    m_libraryId = libraryId;
    m_setFields |= kLibraryIdSet;
}

void MMAlertsDB::SetMediaId(int mediaId) {
    m_mediaId = mediaId;
    m_setFields |= kMediaIdSet;
}

void MMAlertsDB::SetExportLocationId(int exportLocationId) {
    m_exportLocationId = exportLocationId;
    m_setFields |= kExportLocationIdSet;
}

void MMAlertsDB::SetMediaLabel(const char* mediaLabel) {
    m_mediaLabel = mediaLabel ? mediaLabel : "";
    m_setFields |= kMediaLabelSet;
}

void MMAlertsDB::SetMessageId(int messageId) {
    m_messageId = messageId;
    m_setFields |= kMessageIdSet;
}

int MMAlertsDB::SendAlert(int alertType, int alertCategory, int option, bool immediate) {
    // With only the library and the medium set, the mask is logged as 0x101.
    m_debug.Debug("MMAlertsDB::SendAlert",
                  "Alert [0x%08x] type [%d] category [%d] option [%d] immediate [%d] clear [%d]: media [%d] label [%s] "
                  "export location [%d] library [%d] fields [0x%llx]",
                  static_cast<unsigned>(m_messageId), alertType, alertCategory, option, immediate ? 1 : 0,
                  m_clearCondition ? 1 : 0, m_mediaId, m_mediaLabel.c_str(), m_exportLocationId, m_libraryId,
                  static_cast<unsigned long long>(m_setFields));
    return 0;
}
