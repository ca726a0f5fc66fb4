// The server's disaster-recovery backups need an ER storage policy: when the
// platform's ER application record points at none, it is pointed at the first
// one the catalogue has. The caller learns nothing of the outcome.
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "platform/clients/ERAppId.h"
#include "platform/clients/ZKQuadrelInfo.h"
#include "platform/clients/ZKSimSystemOS.h"

namespace {
constexpr const char* kFailed = " Failed to set ER Storage Policy";
// Policy ids 0 and 1 stand for no policy.
constexpr unsigned long kLastNoPolicyId = 1;
}  // namespace

void ArchiveManagerHX::associateSPforEr() {
    try {
        unsigned long current = 0;
        if (ERAppId::getERArchiveGroup(current, nullptr) != 0 || current > kLastNoPolicyId) return;
        ZKQuadrelInfo::setFocus(ZKPI_Focus::getFocus());
        std::vector<int> erPolicies;
        if (getERArchGroupList(erPolicies, nullptr) != 0) {
            log().debug("%s", kFailed);
            return;
        }
        if (erPolicies.empty()) return;
        if (ERAppId::setERArchiveGroup(static_cast<unsigned long>(erPolicies.front()), nullptr) != 0)
            log().debug("%s", kFailed);
    } catch (...) {
        log().debug("%s", kFailed);
    }
}
