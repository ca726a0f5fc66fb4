// The deferred-catalog property: its construction and the line of its rewrite.
#include "retention/deferredcatalog/AMDeferredCatalogProp.h"

#include "Db/Proc/archDeferredCatalogGetProp.h"
#include "catalog/access/CatalogReads.h"
#include "retention/picker/PickerPropertyImpl.h"

// Explicit instantiation: the base template's members are emitted in this unit, which includes
// PickerPropertyImpl.h for them.
template class amhx::retention::picker::PickerProperty<DeferredCatalogPickerTraits>;

AMDeferredCatalogProp::AMDeferredCatalogProp(DBtran* tran) : CopyPickerProperty(tran) {}

// Delegates to the constructor above, then sets the policy id alone; this body reads no row.
AMDeferredCatalogProp::AMDeferredCatalogProp(unsigned long archGroupId, DBtran* tran) : AMDeferredCatalogProp(tran) {
    prop.archGroupId = amhx::column32(archGroupId).value_or(0);  // too wide for its column: no policy
}

void DeferredCatalogPickerTraits::takeColumns(const Row& row, Record& prop) {
    amhx::retention::picker::takeCopyColumns(row, prop);
}

void DeferredCatalogPickerTraits::logChanged(EvDebug& log, const char* tag, const Record& prop) {
    // The tag is passed twice, once as the log's tag and once for the leading %s. The period
    // bounds are cast so that each variadic argument matches its %lld.
    log.Debug(tag,
              "%s: The deferred catalog properties of archGroup [%d] have been changed to [type=%d, numPeriod=%d, "
              "dayNumber=%d, currPeriodBegin=%lld, currPeriodEnd=%lld].",
              tag, prop.archGroupId, prop.type, prop.numPeriod, prop.dayNumber,
              static_cast<long long>(prop.currPeriodBegin), static_cast<long long>(prop.currPeriodEnd));
}
