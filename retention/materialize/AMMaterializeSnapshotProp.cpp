// The property of the snapshot backup-copy picker: its construction, the
// columns of its procedure row and what its rewrite logs and keeps in step.
#include "retention/materialize/AMMaterializeSnapshotProp.h"

#include "Db/Proc/archMaterializeSnapshotGetProp.h"
#include "catalog/access/CatalogReads.h"
#include "retention/picker/PickerPropertyImpl.h"

template class amhx::retention::picker::PickerProperty<MaterializeSnapshotPickerTraits>;

using namespace amhx::retention::picker;

AMMaterializeSnapshotProp::AMMaterializeSnapshotProp(DBtran* tran) : CopyPickerProperty(tran) {}

AMMaterializeSnapshotProp::AMMaterializeSnapshotProp(unsigned long archGroupId, DBtran* tran)
    : AMMaterializeSnapshotProp(tran) {
    prop.archGroupId = amhx::column32(archGroupId).value_or(0);  // too wide for its column: no policy
}

void MaterializeSnapshotPickerTraits::takeColumns(const Row& row, Record& prop) { takeCopyColumns(row, prop); }

void MaterializeSnapshotPickerTraits::logChanged(EvDebug& log, const char* tag, const Record& prop) {
    log.debug(
        "%s: The Snapshot Materialization Properties for archGroup [%d] have been changed to [type=%d, "
        "numPeriod=%d, dayNumber=%d, currPeriodBegin=%lu, currPeriodEnd=%lu].",
        tag, prop.archGroupId, prop.type, prop.numPeriod, prop.dayNumber,
        static_cast<unsigned long>(prop.currPeriodBegin), static_cast<unsigned long>(prop.currPeriodEnd));
}

void MaterializeSnapshotPickerTraits::afterRewrite(Picker& picker, DBtran* tran) { picker.keepScheduleInStep(tran); }
