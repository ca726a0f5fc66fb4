#include "platform/mm/MMAlertsDB.h"

#include "platform/mm/MMDebug.h"

int MMAlertsDB::SendAlert(int alertType, int alertCategory, int option, bool immediate) {
    m_debug.Debug("MMAlertsDB::SendAlert",
                  "Alert [0x%08x] type [%d] category [%d] option [%d] immediate [%d] clear [%d]: media [%d] label [%s] "
                  "export location [%d] library [%d]",
                  static_cast<unsigned>(messageId), alertType, alertCategory, option, immediate ? 1 : 0,
                  clearCondition ? 1 : 0, mediaId, mediaLabel.c_str(), exportLocationId, libraryId);
    return 0;
}
