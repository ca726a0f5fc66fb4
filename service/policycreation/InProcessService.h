#pragma once
// The service object that an exported function builds for its own calls.
#include <memory>
#include <new>

#include "frame/ArchiveManagerHX.h"
#include "platform/clients/ZKQuadrelInfo.h"
#include "platform/clients/ZKSimSystemOS.h"
#include "platform/log/EvEvent.h"

namespace amhx::policycreation {

// Points the deployment information at the process's focus and makes an
// in-process service object; null (after logging under tag) when it cannot
// be allocated.
inline std::unique_ptr<ArchiveManagerHX> inProcessService(const char* tag) {
    ZKQuadrelInfo::setFocus(ZKPI_Focus::getFocus());
    std::unique_ptr<ArchiveManagerHX> hx(new (std::nothrow) ArchiveManagerHX(nullptr));
    if (!hx) EvEvent().Error(tag, "AMHX - Out of memory");
    return hx;
}

}  // namespace amhx::policycreation
