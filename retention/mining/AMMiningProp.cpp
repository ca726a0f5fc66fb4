// The property of the mining picker: its set-up from a mining subclient, its
// accessors, the columns of its procedure row and its rewrite.
#include "retention/mining/AMMiningProp.h"

#include "Db/Proc/archGroupGetMiningProp.h"
#include "Db/Tbl/APP_Application.h"
#include "catalog/values/SubclientStatus.h"
#include "retention/picker/PickerPropertyImpl.h"

// Supplies the mining side of the shared picker template, whose member code is emitted here from
// PickerPropertyImpl.h, so that include must come first. A policy is named by id or found by
// initialize() through a mining subclient; the lookup then works on prop. The accessors read prop
// subject to the lookup's status, and the traits functions at the end move its columns from the
// procedure's row and back into the table.
template class amhx::retention::picker::PickerProperty<MiningPickerTraits>;

namespace {

using namespace amhx::retention::picker;

constexpr const char* kInitialize = "AMMiningProp::initialize()";
using archmgr::catalog::values::kMiningSubclient;
// Ids 0 and 1 count as no policy: a subclient with dataArchGrpID 1 is turned away, one with 2 goes
// on to the lookup.
constexpr int kLowestPolicyId = 2;

constexpr const char* kRewriteSet =
    "enabled=%d,type=%d,flags=%d,startTime=%d,deferredDays=%d,numPeriod=%d,dayNumber=%d,currPeriodBegin=%d,"
    "currPeriodEnd=%d,prevPeriodBegin=%d,nextPeriodEnd=%d,calendarId=%d";

}  // namespace

AMMiningProp::AMMiningProp(DBtran* callerTran) : PickerProperty(callerTran) {}

AMMiningProp::AMMiningProp(int archGroupId, DBtran* callerTran) : AMMiningProp(callerTran) {
    prop.archGroupId = archGroupId;
}

// With no row the status is -2, which read as flags would have all bits but the lowest set; these
// three getters answer 0 instead.
int AMMiningProp::getType() const { return static_cast<int>(columnOrZero(prop.type)); }
int AMMiningProp::getFlags() const { return static_cast<int>(columnOrZero(prop.flags)); }
long AMMiningProp::getStartTime() const { return columnOrZero(static_cast<long>(prop.startTime)); }
int AMMiningProp::getNumPeriod() const { return static_cast<int>(column(prop.numPeriod)); }
int AMMiningProp::getDayNumber() const { return static_cast<int>(column(prop.dayNumber)); }
long AMMiningProp::getCurrPeriodBegin() const { return column(static_cast<long>(prop.currPeriodBegin)); }
long AMMiningProp::getCurrPeriodEnd() const { return column(static_cast<long>(prop.currPeriodEnd)); }
long AMMiningProp::getPrevPeriodBegin() const { return column(static_cast<long>(prop.prevPeriodBegin)); }
long AMMiningProp::getNextPeriodEnd() const { return column(static_cast<long>(prop.nextPeriodEnd)); }

int AMMiningProp::initialize(int appId) {
    APP_Application subclient(tran);
    amhx::readOutsideTran(subclient, tran);
    subclient.setWhere("id = %d", appId);
    // A missing subclient ends here too, since finding no row is not DB_OK.
    if (const int rc = getOneRow(subclient, false, -1, 0); rc != zk::db::DB_OK) {
        log.debug("%s: Error: %s", kInitialize, subclient.getErrorStr(rc));
        return kStatusFailed;
    }
    const APP_Application_t& row = *subclient.getDataPtr();
    if ((row.subclientStatus & kMiningSubclient) == 0) {
        log.debug("%s: Subclint [%d] is not for a Mining Subclient", kInitialize, appId);
        return kStatusFailed;
    }
    if (row.dataArchGrpID < kLowestPolicyId) {
        log.debug("%s: Subclint [%d] is not associated to a valid Storgae Policy", kInitialize, appId);
        return kStatusFailed;
    }
    // Set only after the checks pass, so a refused subclient leaves the earlier policy id in
    // place.
    prop.archGroupId = row.dataArchGrpID;
    return lookupProp(prop.archGroupId);
}

// The procedure gives its times as 32-bit seconds (widened with their sign).
void MiningPickerTraits::takeColumns(const Row& row, Record& prop) {
    takeCoreColumns(row, prop);
    prop.currPeriodBegin = row.currPeriodBegin;
    prop.currPeriodEnd = row.currPeriodEnd;
}

int MiningPickerTraits::bound(long long t) { return seconds32(t); }

int MiningPickerTraits::rewrite(Table& table, const Record& prop) {
    // Twelve values fill the twelve placeholders of kRewriteSet by position, so a column added
    // there needs its value at the same place here. The placeholders are %d, so the long long
    // times must be narrowed first. No where text is set here: the table must already select the
    // policy's row.
    return table.rowUpdate(kRewriteSet, prop.enabled, prop.type, prop.flags, seconds32(prop.startTime),
                           prop.deferredDays, prop.numPeriod, prop.dayNumber, seconds32(prop.currPeriodBegin),
                           seconds32(prop.currPeriodEnd), seconds32(prop.prevPeriodBegin),
                           seconds32(prop.nextPeriodEnd), prop.calendarId);
}

void MiningPickerTraits::logChanged(EvDebug& log, const char* tag, const Record& prop) {
    log.debug("%s: The Mining Properties for archGroup [%d] have been changed to [enabled=%d, type=%d, numPeriod=%d, "
              "dayNumber=%d, currPeriodBegin=%lu, currPeriodEnd=%lu].",
              tag, prop.archGroupId, prop.enabled, prop.type, prop.numPeriod, prop.dayNumber,
              logSeconds(prop.currPeriodBegin), logSeconds(prop.currPeriodEnd));
}
