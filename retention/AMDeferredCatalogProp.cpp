// The deferred-catalog property: its construction and the line of its rewrite.
#include "retention/AMDeferredCatalogProp.h"

#include "Db/Proc/archDeferredCatalogGetProp.h"
#include "retention/PickerPropertyImpl.h"

// Instantiates the shared picker property code for the deferred catalog and supplies what differs
// per property: construction, the copying of row columns and the log line after a rewrite.
template class retention::picker::PickerProperty<DeferredCatalogPickerTraits>;

AMDeferredCatalogProp::AMDeferredCatalogProp(DBtran* tran) : CopyPickerProperty(tran) {}

// Keeps the low 32 bits of the id, so 0x100000005 becomes 5. Nothing is read yet: status stays -1
// until a look-up or setProp.
AMDeferredCatalogProp::AMDeferredCatalogProp(unsigned long archGroupId, DBtran* tran) : AMDeferredCatalogProp(tran) {
    prop.archGroupId = static_cast<int>(archGroupId & 0xFFFFFFFFUL);
}

void DeferredCatalogPickerTraits::takeColumns(const Row& row, Record& prop) {
    retention::picker::takeCopyColumns(row, prop);
}

void DeferredCatalogPickerTraits::logChanged(EvDebug& log, const char* tag, const Record& prop) {
    log.Debug(tag,
              "%s: The deferred catalog properties of archGroup [%d] have been changed to [type=%d, numPeriod=%d, "
              "dayNumber=%d, currPeriodBegin=%lld, currPeriodEnd=%lld].",
              tag, prop.archGroupId, prop.type, prop.numPeriod, prop.dayNumber,
              static_cast<long long>(prop.currPeriodBegin), static_cast<long long>(prop.currPeriodEnd));
}
