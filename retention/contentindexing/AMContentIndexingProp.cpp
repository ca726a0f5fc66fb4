// The property of the content-indexing picker: its accessors, the columns
// of its procedure row, its rewrite and its removal.
#include "retention/contentindexing/AMContentIndexingProp.h"

#include <cstdlib>
#include <cstring>

#include "Db/Proc/archContentIndexingGetProp.h"
#include "Db/Proc/archContentIndexingRemoveProp.h"
#include "catalog/access/CatalogReads.h"
#include "retention/picker/PickerPropertyImpl.h"

// Explicit instantiation emits the picker base's members here from the bodies that
// PickerPropertyImpl.h brings in, so that include has to stay above this line.
template class amhx::retention::picker::PickerProperty<ContentIndexingPickerTraits>;

namespace {

using namespace amhx::retention::picker;

constexpr const char* kDelete = "AMContentIndexingProp::deleteProp()";

// The rewrite of every column but the key; the three texts are bound values.
constexpr const char* kRewriteSet =
    "enabled=%d,type=%d,flags=%d,cloudId=%d,startTime=%lld,sourceCopyId=%d,deferredDays=%d,retentionDays=%d,"
    "numPeriod=%d,dayNumber=%d,startPeriod=%lld,nextPeriod=%lld,prevPeriodBegin=%lld,nextPeriodEnd=%lld,"
    "calendarId=%d,minDocSizeKB=%d,maxDocSizeKB=%d,filterSelected=%d,includeDocTypes='%s',excludeDocTypes='%s',"
    "entityIds='%s'";

// Passing null for a %s placeholder is undefined in printf-style formatting, so a null text goes
// into the rewrite as an empty one.
const char* orEmpty(const char* text) { return text ? text : ""; }

// An owned text of the row replaced by a copy of another (null stays null).
void replaceText(char*& field, const char* from) {
    // The old text is released with free, so the field must hold null or memory from malloc or
    // strdup. The source must not be the field's own text, since it is read after the release.
    free(field);
    field = from ? strdup(from) : nullptr;
}

}  // namespace

AMContentIndexingProp::AMContentIndexingProp(DBtran* tran) : PickerProperty(tran) {}

// The delegated constructor sets up the base first, then the key is stored. An id that does not
// fit leaves 0 behind, and deleteProp(0) on such an object is then refused with kPropRefused.
AMContentIndexingProp::AMContentIndexingProp(unsigned long archGroupId, DBtran* tran) : AMContentIndexingProp(tran) {
    prop.archGroupId = amhx::column32(archGroupId).value_or(0);  // too wide for its column: no policy
}

int64_t AMContentIndexingProp::getType() const { return columnOrZero(prop.type); }
int64_t AMContentIndexingProp::getFlags() const { return columnOrZero(prop.flags); }
int64_t AMContentIndexingProp::getCloudId() const { return columnOrZero(prop.cloudId); }
int64_t AMContentIndexingProp::getStartTime() const { return columnOrZero(prop.startTime); }
int64_t AMContentIndexingProp::getSourceCopyId() const { return columnOrZero(prop.sourceCopyId); }
int64_t AMContentIndexingProp::getDeferredDays() const { return columnOrZero(prop.deferredDays); }
int64_t AMContentIndexingProp::getRetentionDays() const { return columnOrZero(prop.retentionDays); }
// From here on the accessors use column() instead of columnOrZero(), so a missing row is not
// hidden as 0. After a successful deleteProp, for example, getFlags gives 0 but getNumPeriod gives
// -2, and callers must check for a status before using the value as a count or time.
int64_t AMContentIndexingProp::getNumPeriod() const { return column(prop.numPeriod); }
int64_t AMContentIndexingProp::getDayNumber() const { return column(prop.dayNumber); }
int64_t AMContentIndexingProp::getStartPeriod() const { return column(prop.startPeriod); }
int64_t AMContentIndexingProp::getNextPeriod() const { return column(prop.nextPeriod); }
int64_t AMContentIndexingProp::getPrevPeriodBegin() const { return column(prop.prevPeriodBegin); }
int64_t AMContentIndexingProp::getNextPeriodEnd() const { return column(prop.nextPeriodEnd); }

// The property columns of a procedure row; operationType stays as it was.
void ContentIndexingPickerTraits::takeColumns(const Row& row, Record& prop) {
    takeCoreColumns(row, prop);
    prop.cloudId = row.cloudId;
    prop.sourceCopyId = row.sourceCopyId;
    prop.retentionDays = row.retentionDays;
    prop.startPeriod = row.startPeriod;
    prop.nextPeriod = row.nextPeriod;
    prop.minDocSizeKB = row.minDocSizeKB;
    prop.maxDocSizeKB = row.maxDocSizeKB;
    prop.filterSelected = row.filterSelected;
    // The three texts are duplicated rather than pointed to, so the record owns them and does not
    // depend on the row's lifetime.
    replaceText(prop.includeDocTypes, row.includeDocTypes);
    replaceText(prop.excludeDocTypes, row.excludeDocTypes);
    replaceText(prop.entityIds, row.entityIds);
}

int ContentIndexingPickerTraits::rewrite(Table& table, const Record& prop) {
    // The arguments match the 21 placeholders of kRewriteSet by position, so a column added to one
    // must be added at the same place in the other. The casts give the %lld placeholders the width
    // they expect. No row condition is set here, so the table must arrive with its own.
    return table.rowUpdate(
        kRewriteSet, prop.enabled, prop.type, prop.flags, prop.cloudId, static_cast<long long>(prop.startTime),
        prop.sourceCopyId, prop.deferredDays, prop.retentionDays, prop.numPeriod, prop.dayNumber,
        static_cast<long long>(prop.startPeriod), static_cast<long long>(prop.nextPeriod),
        static_cast<long long>(prop.prevPeriodBegin), static_cast<long long>(prop.nextPeriodEnd), prop.calendarId,
        prop.minDocSizeKB, prop.maxDocSizeKB, prop.filterSelected, orEmpty(prop.includeDocTypes),
        orEmpty(prop.excludeDocTypes), orEmpty(prop.entityIds));
}

void ContentIndexingPickerTraits::logChanged(EvDebug& log, const char* tag, const Record& prop) {
    log.debug(
        "%s: The Content Indexing Properties for archGroup [%d] have been changed to [type=%d, numPeriod=%d, "
        "dayNumber=%d, startPeriod=%d, nextPeriod=%d].",
        tag, prop.archGroupId, prop.type, prop.numPeriod, prop.dayNumber, static_cast<int>(prop.startPeriod),
        static_cast<int>(prop.nextPeriod));
}

int AMContentIndexingProp::deleteProp(int archGroupId) {
    // An explicit id wins over the held one: on an object made for policy 12, deleteProp(7)
    // removes policy 7, while deleteProp(0) removes policy 12.
    const int policy = archGroupId >= 1 ? archGroupId : prop.archGroupId;
    if (policy < 1) {
        log.debug("%s: archGroupId is not set.", kDelete);
        return kPropRefused;
    }
    SelectiveCopyTran own(tran, log, kDelete);
    if (own.start() != zk::db::DB_OK) return kStatusFailed;
    ArchContentIndexingRemoveProp remove(own.get());
    remove.setValues(policy);
    // The procedure must answer with a row. A call that ends with DB_NO_DATA is treated like an
    // error and rolled back.
    if (const int rc = getOneRow(remove, false, -1, 0); rc != zk::db::DB_OK) {
        log.debug("%s: Error deleting ContentIndexing properties for archGroupId [%d]: %s", kDelete, policy,
                  remove.getErrorStr(rc));
        own.rollback();
        return kStatusFailed;
    }
    // A failed commit passes on its own code rather than kStatusFailed, and leaves status as it
    // was.
    if (const int rc = own.commit(); rc != zk::db::DB_OK) return rc;
    // Set only after the commit succeeded, so the accessors stop giving the old columns, which are
    // still in prop.
    status = kPropNoRow;
    return 0;
}
