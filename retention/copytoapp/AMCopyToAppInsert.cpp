// Replacing the associations of a copy: from a list, sent as row lists through
// archCopyToAppInsertCursor (every call of one list on one transaction, where
// the rows gather until the last call replaces the associations), or from an
// XML document handed to archCopyToAppInsertXML as a bound value.
#include <iterator>

#include "Db/Cursor/archCopyToAppInsertCursor.h"
#include "catalog/access/CallerOrOwnTran.h"
#include "catalog/access/RowList.h"
#include "catalog/access/RowVisit.h"
#include "frame/records/Status.h"
#include "platform/db/DBResult.h"
#include "platform/log/DebugLevels.h"
#include "retention/copytoapp/AMCopyToApplications.h"

using amhx::kStatusFailed;

using zk::db::DB_NO_DATA;
using zk::db::DB_OK;

namespace {

// Goes between the rows of one call, so the list reads as one UNION ALL query; unlike UNION, that
// keeps repeated rows.
constexpr const char* kSeparator = " UNION ALL\n";
// Codes the result rows carry. The first three are read for the XML insert only; 64 is read for
// both inserts and is also what they return to their caller.
enum RetCode { kUnchanged = 1, kRemoved = 2, kAdded = 3, kMissingOnSource = 64 };

constexpr const char* kListTag = "AMCopyToApplications::addApplications";
constexpr const char* kXmlTag = "AMCopyToApplications::addApplicationsFromXML";

// A null pointer handed to a %s format is undefined behaviour, so the node names pass through here
// before they are logged.
const char* orEmpty(const char* text) { return text ? text : ""; }

// Stricter than namesNothing in AMCopyToApplications.cpp, because exclude and assocType must be 0
// too. An entry with six zero ids and assocType 2 is not empty here and is sent as an ordinary
// row.
bool isEmptyAssociation(const ArchCopyToApp_t& a) {
    return a.clientId == 0 && a.appTypeId == 0 && a.instanceId == 0 && a.backupSetId == 0 && a.subClientId == 0 &&
           a.clientGroupId == 0 && a.exclude == 0 && a.assocType == 0;
}

// A result row of either insert: a node missing on the source copy is logged
// and makes the insert answer 64; other rows are the caller's to read.
template <class Row>
void noteMissingOnSource(EvDebug& log, ArchBaseError& result, const char* tag, const Row& row, bool firstRow) {
    if (row.retCode != kMissingOnSource) return;
    // Kept in the object's error code because the row visitor has no result of its own;
    // finishInsert turns it into the return value after the commit.
    result.setErrorCode(kMissingOnSource);
    // The heading belongs to the first row of a call, so it is logged at most once per call, while
    // the node line below is logged for each missing node.
    if (firstRow)
        log.Debug(tag, "Subclients not associated to the source copy may not be copied to the destination. Err[%d]",
                  row.retCode);
    log.Debug(tag, "Node %s->%s->%s->%s->%s is missing on source copy [%s] but is present in destination Copy [%s]",
              orEmpty(row.clientName), orEmpty(row.appTypeName), orEmpty(row.instanceName), orEmpty(row.backupsetName),
              orEmpty(row.subclientName), row.srcCopy, row.dstCopy);
}

// Reads the rows of one insert call: 0, or the failed fetch's code after its log line.
template <class Wrapper, class Visit>
int readInsertRows(EvDebug& log, ArchBaseError& result, const char* tag, Wrapper& insert, Visit visit) {
    // Clears what an earlier insert on the same object left behind, so that a 64 found afterwards
    // comes from the rows of this call.
    result.setErrorCode(0);
    bool firstRow = true;
    const int rc = amhx::visitRows(insert, [&](const auto& row) {
        visit(row, firstRow);
        firstRow = false;
        // Asks for the next row, so the reading normally ends with DB_NO_DATA, which is the
        // success case below. A call that returns no rows ends the same way.
        return true;
    });
    if (rc == DB_NO_DATA) return DB_OK;
    log.Debug(tag, "AMCopyToApplications::addApplications(): %s", insert.getErrorStr(rc));
    return rc;
}

int startInsert(EvDebug& log, const char* tag, amhx::CallerOrOwnTran& write) {
    const int rc = write.start();
    if (rc != DB_OK)
        log.Debug(tag, "Error starting transaction in AMCopyToApplications::addApplications(): %s",
                  write.errorText(rc));
    return rc;
}

int finishInsert(EvDebug& log, const ArchBaseError& result, const char* tag, amhx::CallerOrOwnTran& write) {
    // The commit comes before the 64 is looked at: missing nodes are a warning, and the replaced
    // associations stay in place. A failed commit answers 2, even when nodes were reported as
    // well.
    if (const int rc = write.commit(); rc != DB_OK) {
        log.Debug(tag, "Error committing transaction in AMCopyToApplications::addApplications(): [%d, %s]", rc,
                  write.errorText(rc));
        write.rollback();
        return kStatusFailed;
    }
    return result.getErrorCode() == kMissingOnSource ? kMissingOnSource : 0;
}

}  // namespace

int AMCopyToApplications::addApplications(std::list<ArchCopyToApp_t>& apps, DBtran* tran) {
    amhx::CallerOrOwnTran write(tran);
    if (startInsert(m_log, kListTag, write) != DB_OK) return kStatusFailed;
    amhx::RowListCall call(kSeparator);
    for (auto entry = apps.begin(); entry != apps.end(); ++entry) {
        // Worked out before the row is added, so that the final rows and the last flag travel in
        // the same call. With 20 rows to a call, 45 entries go out as 20, 20 and 5, and 40 entries
        // as 20 and 20, with no empty call at the end.
        bool last = std::next(entry) == apps.end();
        if (isEmptyAssociation(*entry)) {
            // Sent alone as a first call, which starts the list anew.
            call.restart();
            // The row has assocType 2 and zeros elsewhere. For the entries A, B, empty, C it is
            // the only row sent: A and B are dropped by the restart, and setting last ends the
            // loop before C.
            call.add({0, 0, 0, 0, 0, 0, 0, 2});
            last = true;
        } else {
            call.add({entry->clientId, entry->appTypeId, entry->instanceId, entry->backupSetId, entry->subClientId,
                      entry->clientGroupId, entry->exclude, entry->assocType});
        }
        if (!call.full() && !last) continue;
        ArchCopyToAppInsertCursor cursor(write.get());
        // The rows gather on the transaction between calls, so each cursor must be opened on the
        // same write.get(). Only the call with last set to 1 replaces the associations of
        // m_copyId.
        cursor.setValues(call.firstCall(), call.text().c_str(), last ? 1 : 0, m_copyId);
        const auto visit = [this](const ArchCopyToAppInsertCursor_t& row, bool firstRow) {
            noteMissingOnSource(m_log, *this, kListTag, row, firstRow);
        };
        if (readInsertRows(m_log, *this, kListTag, cursor, visit) != DB_OK) {
            // Undoes the calls already sent as well, if the transaction is our own. With a
            // caller's transaction their rows are still pending, and the caller has to roll back
            // on a 2.
            write.rollback();
            return kStatusFailed;
        }
        // Needed for the empty entry, where last is set although the list may hold more entries.
        if (last) break;
        call.sent();
    }
    return finishInsert(m_log, *this, kListTag, write);
}

int AMCopyToApplications::addApplicationsFromXML(std::string xml, bool* changed,
                                                 std::vector<ArchCopyToAppInsertXML_t>& changes, DBtran* tran) {
    amhx::CallerOrOwnTran write(tran);
    if (startInsert(m_log, kXmlTag, write) != DB_OK) return kStatusFailed;
    ArchCopyToAppInsertXML insert(write.get());
    // xml is a by-value parameter, so the text behind this pointer lives until the insert has been
    // read to its end.
    insert.setValues(m_copyId, xml.c_str());
    const auto visit = [&](const ArchCopyToAppInsertXML_t& row, bool firstRow) {
        switch (row.retCode) {
            case kUnchanged:
                // The flag is only ever cleared here, so the caller sets it to true before the
                // call. Without a flag the outcome goes to the log.
                if (changed)
                    *changed = false;
                else
                    m_log.Debug(kXmlTag, "Nothing changed");
                return;
            case kRemoved:
            case kAdded:
                m_log.DebugLvl(kXmlTag, kDebugEveryItem,
                               row.retCode == kRemoved ? "Node %s->%s->%s->%s->%s->%s was removed from Copy [%s]"
                                                       : "Node %s->%s->%s->%s->%s->%s was added to Copy [%s]",
                               orEmpty(row.clientGroupName), orEmpty(row.clientName), orEmpty(row.appTypeName),
                               orEmpty(row.instanceName), orEmpty(row.backupsetName), orEmpty(row.subclientName),
                               row.dstCopy);
                // Appended as the rows arrive, before the commit. The vector is not emptied first,
                // and after a 2 it can hold changes that were rolled back.
                changes.push_back(row);
                return;
            default:
                noteMissingOnSource(m_log, *this, kXmlTag, row, firstRow);
        }
    };
    if (readInsertRows(m_log, *this, kXmlTag, insert, visit) != DB_OK) {
        write.rollback();
        return kStatusFailed;
    }
    return finishInsert(m_log, *this, kXmlTag, write);
}
