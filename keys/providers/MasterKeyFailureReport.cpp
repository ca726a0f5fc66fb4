// The report of a master key that could not be reached: the provider, what
// kind of owner and which one, and the event and advice ids of the failure.
// It goes back to the caller, or is raised as an operator event (and as the
// pending cause of the job); a report kept by the caller is raised the same way.
#include <cstring>
#include <string>

#include "Db/Tbl/APP_Quadrel.h"
#include "Db/Tbl/UMDSProviders.h"
#include "Db/Tbl/archGroup.h"
#include "Db/Tbl/archGroupCopy.h"
#include "catalog/access/MMMiscDB.h"
#include "frame/records/EventIds.h"
#include "keys/providers/KeyLog.h"
#include "keys/wraps/AMEncryption.h"
#include "platform/base/ZkException.h"
#include "platform/jobs/ZKJobClient.h"
#include "platform/log/EvEvent.h"

namespace {

// Log tag equal to the one decryptKeyUsingMasterKey writes under, so a failed unwrap and the
// report on it stand together in the log.
constexpr const char* kTag = "decryptKeyUsingMasterKey";
constexpr int kMasterKeyUnreachable = 0x500000EC;
constexpr int kOwnerDeployment = 0x230001D4;
constexpr int kOwnerCopy = 0x23000DF3;
constexpr int kOwnerCompany = 0x23000DF2;
constexpr int kOwnerOther = 0x23000DF4;

struct Owner {
    int kind;
    std::string name;
};

// The owner's kind and name: 0, or the failed read's code (logged).
int nameOwner(KeyLog& log, int entityType, int entityId, Owner& owner) {
    // The three known owner types are looked up in the database, and a failed lookup ends the
    // function with its code. The name found is copied into the std::string of owner, so it
    // outlives the table object of the branch.
    if (entityType == kEntityDeployment) {
        APP_Quadrel table(nullptr);
        table.setWhere("id = %d", entityId);
        if (int rc = getOneRow(&table, false, -1, 0); rc != 0) {
            log.write(kTag, "Error: Failed to get Quadrel [%d] name from Hubrix database, ErrorCode[%d].", entityId, rc);
            return rc;
        }
        owner = {kOwnerDeployment, table.getDataPtr()->aliasName};
    } else if (entityType == kEntityCopy) {
        MMDebug mmLog;
        MMMiscDB mm(mmLog);
        ArchGroupCopy_t copy;
        ArchGroup_t policy;
        if (int rc = mm.getSPCopyInfo(entityId, copy, nullptr); rc != 0) {
            log.write(kTag, "Error: Failed to get copy [%d] name from Hubrix database, ErrorCode[%d].", entityId, rc);
            return rc;
        }
        // Two reads are needed, in this order: the copy's row supplies archGroupId, and the row
        // behind that id supplies the policy name. A policy "Gold" with a copy "Primary" is
        // reported as "Gold / Primary".
        if (int rc = mm.getSPInfo(copy.archGroupId, policy, nullptr); rc != 0) {
            log.write(kTag,
                      "Error: Failed to get storage policy name for copy [%d] from Hubrix database, ErrorCode[%d].",
                      entityId, rc);
            return rc;
        }
        owner = {kOwnerCopy, std::string(policy.name) + " / " + copy.name};
    } else if (entityType == kEntityCompany) {
        UMDSProviders table(nullptr);
        table.setWhere("id = %d", entityId);
        if (int rc = getOneRow(&table, false, -1, 0); rc != 0) {
            log.write(kTag, "Error: Failed to get company [%d] name from Hubrix database, ErrorCode[%d].", entityId, rc);
            return rc;
        }
        owner = {kOwnerCompany, table.getDataPtr()->domainName};
    } else {
        // An unknown type is logged but is no failure: the function still returns 0, so the report
        // goes out with a general name in place of the owner's.
        log.write(kTag, "Error: Unknown entityType/entityId [%d : %d].", entityType, entityId);
        owner = {kOwnerOther, "Unknown Entity"};
    }
    return 0;
}

// Fixes the order of the five arguments: provider name, owner kind, owner name, event id, advice
// id. Both ids are derived from the same result code. appendArguments replays them in this order.
void appendReport(EvMessageContainer& report, const std::string& providerName, const Owner& owner, int result) {
    report << providerName.c_str() << owner.kind << owner.name.c_str() << ArchBaseError::getEventID(result)
           << ArchBaseError::getAdviceID(result);
}

// Hands the report's arguments on, each by its kind.
template <class Sink>
void appendArguments(Sink& sink, const EvMessageContainer& report) {
    for (const zk::log::EventArg& arg : report.arguments()) {
        // Kind 11 is handed on as text; other kinds are told apart by their byte count. With a
        // 4-byte int and an 8-byte long long, 4 bytes become an int and 8 bytes a long long. An
        // argument of another size is passed over, and those after it move up one place.
        if (arg.kind == 11) {
            sink << arg.bytes.c_str();
        } else if (arg.bytes.size() == sizeof(int)) {
            int value = 0;
            // Copied rather than read through a cast pointer, because the bytes of a string need
            // not be aligned for an int.
            std::memcpy(&value, arg.bytes.data(), sizeof value);
            sink << value;
        } else if (arg.bytes.size() == sizeof(long long)) {
            long long value = 0;
            std::memcpy(&value, arg.bytes.data(), sizeof value);
            sink << value;
        }
    }
}

}  // namespace

// Returns result unchanged on both paths, so decryptKeyUsingMasterKey can return this call
// directly and its caller still sees the original code.
int AMEncryption::reportMasterKeyFailure(const DecryptKeyUsingMasterKeyArgs_t& args, DecryptKeyUsingMasterKeyRet_t& ret,
                                         const std::string& providerName, int result) {
    KeyLog log(args.jobId, m_useLocalDebug, m_debug);
    Owner owner;
    // Without an owner name no report is built: ret.messages stays as it was and no event is
    // raised.
    if (nameOwner(log, args.entityType, args.entityId, owner) != 0) return result;
    EvMessageContainer report;
    report.SetMessageID(kMasterKeyUnreachable, true);
    appendReport(report, providerName, owner, result);
    if (args.reportToCaller)
        ret.messages = report;
    else
        raiseMasterKeyFailure(report, args.jobId);
    return result;
}

// Works from a finished report alone, so a report that a caller kept in ret.messages can be raised
// later with the same arguments and message id.
void AMEncryption::raiseMasterKeyFailure(const EvMessageContainer& report, long long jobId) {
    KeyLog log(jobId, m_useLocalDebug, m_debug);
    EvEvent event;
    appendArguments(event, report);
    // The arguments have to be in the event before it is raised. A job id of zero or below is
    // passed as 0.
    event.CriticalEvent(report.GetMessageID(), jobId > 0 ? jobId : 0, 0);
    // A pending cause belongs to a job, so without one the event is all there is to raise.
    if (jobId <= 0) return;
    try {
        // By now the event has been raised, so a ZkException here costs only the pending cause and
        // is logged rather than passed on.
        ZKJobClient job;
        job.init(getHXName(), 1, jobId);
        appendArguments(job, report);
        job.setPendingCause(report.GetMessageID(), amhx::kPendingCauseMessageType);
    } catch (const ZkException& e) {
        log.write(kTag, "Error: Failed to set the pending cause of job [%lld]. Error[%s].", jobId, e.getMessage().c_str());
    }
}
