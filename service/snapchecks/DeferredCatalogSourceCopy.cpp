// The deferred catalog's source copy of a storage policy.
#include "Db/Tbl/ArchDeferredCatalogProp.h"
#include "frame/ArchiveManagerHX.h"
#include "service/snapchecks/SnapSourceCopy.h"

// The same helper serves getSnapToTapeSourceCopy, which differs only in the property table and the
// texts, so a change to workflowSourceCopy affects both workflows.
int ArchiveManagerHX::getDeferredCatalogSourceCopy(int archGroupId, bool& enabled, int& copyId, bool& zeroRetention) {
    // The text's placeholders take a number and then a string, in that order.
    static constexpr amhx::snapchecks::SourceCopyTexts kTexts{"getDeferredCatalogSourceCopy",
                                                              "Failed to query ArchDeferredCatalogProp : [%d/%s]"};
    return amhx::snapchecks::workflowSourceCopy<ArchDeferredCatalogProp>(*this, kTexts, archGroupId, enabled, copyId,
                                                                         zeroRetention);
}
