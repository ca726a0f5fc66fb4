#include "chunkhandlers/base/SkippedDataReport.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/log/EvDebug.h"
#include "platform/log/EvEvent.h"
#include "platform/log/EvMessageContainer.h"

namespace {

// The catalogue's reason codes of skipped data.
constexpr int kOtherDeploymentPicked = 4;
constexpr int kStoreOfSeveralDeployments = 5;
constexpr int kMultiDeploymentEvent = 0xD0000A3;
// A report names at most this many job ids.
constexpr size_t kIdsPerEvent = 10;

struct Reason {
    int code;
    int eventId;
    bool critical;
    int singlePending;   // pending reason of a report with the job ids
    int chunkedPending;  // pending reason after events of ten job ids each
    const char* singleLine;   // job ids, policy, copy (code 4: job ids, deployment, policy, copy)
    const char* description;  // of each chunk of ten (code 4: formatted with the deployment first)
};

constexpr Reason kReasons[] = {
    {1, 0xD00009C, false, 0xD00009C, 0xD00009B,
     "A few archive files in the following jobs [%s] have been skipped on copy [%s/%s] as they are old chunks to be "
     "deleted.",
     "Skipped some of the archive files from the following dedup jobs on copy "},
    {2, 0xD000086, false, 0xD000086, 0xD000085,
     "Following jobs [%s] have been skipped on copy [%s/%s] as they are multiplexed jobs.",
     "Skipped following multiplexed jobs on copy "},
    {3, 0xD00009E, false, 0xD00009E, 0xD00009D,
     "Due to a running DDB backup job some archive files from jobs [%s] have been skipped on copy [%s/%s].",
     "Skipped some of the archive files due to a running DDB."},
    {kOtherDeploymentPicked, 0xD0000A1, false, 0xD0000A2, 0xD0000A2,
     "Jobs [%s] on the Quadrel [%d] have been skipped on [%s/%s] since data from a different QuadrelId has been picked "
     "for auxiliary copy.",
     "Jobs have been skipped on the quadrel [%d]."},
    {6, 0xD0000C0, false, 0xD0000C0, 0xD0000CC,
     "Some jobs [%s] have been skipped on copy [%s/%s] since data verification failed on these jobs on source copy.",
     "Skipped some of the archive files because data verification is failed on source copy."},
    {7, 0xD0000CF, true, 0xD0000CF, 0xD0000D0,
     "Some jobs [%s] have been skipped on copy [%s/%s] since maximum device streams configured on storage policy is "
     "one.",
     "Skipped some of the snap archive files because maximum device stream configured on policy is one."},
    {8, 0xD0000DB, true, 0xD0000DB, 0xD0000DC,
     "Error: Jobs of client(s) [%s] have been skipped on copy [%s/%s] since force encryption is enabled on client(s) "
     "but copy is set to store plain text.",
     "Skipped jobs of client(s) which has force encryption enabled because copy is set to store plain text."},
    {9, 0xD0000DD, true, 0xD0000DD, 0xD0000DE,
     "Some jobs [^1%s] have been skipped on copy [^2%s/^3%s] since Auxiliary copy to Snap Copy of VSA V2 jobs using "
     "OCUM (7-Mode) Replication  are not supported, BacKSlasHnADVICE: Please create separate Storage Policy without "
     "any secondary Snap Copies or remove the subclient association from Copy Properties.",
     "Skipped some of the snap archive files because Auxiliary copy for VSA V2 jobs using OCUM Replication (7-Mode) "
     "are not supported to snap copies."},
    {10, 0xD0000DF, true, 0xD0000DF, 0xD0000E0,
     "Some jobs [^1%s] have been skipped on copy [^2%s/^3%s] since Auxiliary copy to Snap Copy of VSA V2 jobs using "
     "OCUM (C-Mode) Replication are not supported when data path media agent is below version 11.22, "
     "BacKSlasHnADVICE: Please upgrade the data path media agents to version 11.22.",
     "Skipped some of the snap archive files because Auxiliary copy for VSA V2 jobs using OCUM Replication (C-Mode) "
     "jobs are not supported when data path media agent is below version 11.22"},
};

// The batched form words three single reports otherwise, and a chunked
// report of code 6 keeps the single report's pending reason there.
struct BatchedWording {
    int code;
    const char* singleLine;
    int chunkedPending;
};

constexpr BatchedWording kBatchedWordings[] = {
    {6,
     "Some jobs [^1%s] have been skipped on copy [^2%s/^3%s] since data verification failed on these jobs on source "
     "copy.",
     0xD0000C0},
    {8,
     "Error: Jobs of client(s) [%s] have been skipped on copy [%s/%s] since force encryption enabled on client(s) but "
     "copy is set to store plain text.",
     0xD0000DC},
    {9,
     "Some jobs [^1%s] have been skipped on copy [^2%s/^3%s] since Auxiliary copy to Snap Copy of VSA V2 jobs using "
     "OCUM (7-Mode) Replication are not supported, BacKSlasHnADVICE: Please create separate Storage Policy without "
     "any secondary Snap Copies or remove the subclient association from Copy Properties.",
     0xD0000DE},
};

// The reports of a reason code in the form's wording; nothing for a code without reports.
std::optional<Reason> findReason(int code, SelectionForm form) {
    const auto reason = std::find_if(std::begin(kReasons), std::end(kReasons),
                                     [code](const Reason& r) { return r.code == code; });
    if (reason == std::end(kReasons)) return std::nullopt;
    Reason found = *reason;
    const auto wording = std::find_if(std::begin(kBatchedWordings), std::end(kBatchedWordings),
                                      [code](const BatchedWording& w) { return w.code == code; });
    if (form == SelectionForm::InBatches && wording != std::end(kBatchedWordings)) {
        found.singleLine = wording->singleLine;
        found.chunkedPending = wording->chunkedPending;
    }
    return found;
}

// The job ids of a text, empty pieces dropped, in chunks of ten joined by ",".
std::vector<std::string> chunksOfIds(const std::string& text) {
    std::vector<std::string> chunks;
    size_t inChunk = 0;
    for (size_t start = 0; start <= text.size();) {
        const size_t comma = std::min(text.find(',', start), text.size());
        if (comma > start) {
            if (inChunk == 0) chunks.emplace_back();
            else chunks.back() += ",";
            chunks.back() += text.substr(start, comma - start);
            inChunk = (inChunk + 1) % kIdsPerEvent;
        }
        start = comma + 1;
    }
    return chunks;
}

// The reports of one destination copy.
class CopyReport {
public:
    CopyReport(const SkippedDataSink& sink, SelectionForm form, const std::string& policy, const std::string& copy)
        : m_sink(sink), m_form(form), m_policy(policy.c_str()), m_copy(copy.c_str()) {}

    void report(const SkippedData::ByDeployment& deployments) {
        bool multiDeployment = false;
        std::string deploymentList;
        for (const auto& [quadrelId, reasons] : deployments) {
            for (const auto& [code, text] : reasons) {
                if (code == kStoreOfSeveralDeployments) {
                    // The store's other reasons for this deployment are not reported.
                    multiDeployment = multiDeployment || !text.empty();
                    deploymentList += (deploymentList.empty() ? "" : ",") + std::to_string(quadrelId);
                    break;
                }
                reportReason(code, quadrelId, text);
            }
        }
        if (multiDeployment) reportSeveralDeployments(deploymentList);
    }

private:
    void reportReason(int code, int quadrelId, const std::string& text) {
        const std::optional<Reason> reason = findReason(code, m_form);
        if (!reason) {
            m_sink.log.DebugJob(m_sink.tag.c_str(), m_sink.jobId, "No error code. This should not happen.");
            return;
        }
        if (std::count(text.begin(), text.end(), ',') < static_cast<long>(kIdsPerEvent))
            reportSingle(*reason, quadrelId, text);
        else
            reportChunked(*reason, quadrelId, text);
    }

    void reportSingle(const Reason& reason, int quadrelId, const std::string& ids) {
        const bool deployment = reason.code == kOtherDeploymentPicked;
        raise(reason, ids, quadrelId);
        if (deployment)
            m_sink.log.DebugJob(m_sink.tag.c_str(), m_sink.jobId, reason.singleLine, ids.c_str(), quadrelId, m_policy,
                                m_copy);
        else
            m_sink.log.DebugJob(m_sink.tag.c_str(), m_sink.jobId, reason.singleLine, ids.c_str(), m_policy, m_copy);
        m_sink.pendingReason.SetMessageID(reason.singlePending, true);
        if (!deployment) m_sink.pendingReason << ids.c_str();
        m_sink.pendingReason << m_policy << m_copy;
    }

    void reportChunked(const Reason& reason, int quadrelId, const std::string& ids) {
        const std::string description = reason.code == kOtherDeploymentPicked
                                            ? zk::log::format(reason.description, quadrelId)
                                            : reason.description;
        for (const std::string& chunk : chunksOfIds(ids)) {
            m_sink.log.DebugJob(m_sink.tag.c_str(), m_sink.jobId, " %s [%s/%s]:[%s]", description.c_str(), m_policy,
                                m_copy, chunk.c_str());
            raise(reason, chunk, quadrelId);
        }
        m_sink.pendingReason.SetMessageID(reason.chunkedPending, true);
        m_sink.pendingReason << m_policy << m_copy;
    }

    void raise(const Reason& reason, const std::string& ids, int quadrelId) {
        m_sink.event << ids.c_str();
        if (reason.code == kOtherDeploymentPicked) m_sink.event << quadrelId;
        m_sink.event << m_policy << m_copy;
        if (reason.critical)
            m_sink.event.CriticalEvent(reason.eventId, m_sink.jobId, 0);
        else
            m_sink.event.MinorEvent(reason.eventId, m_sink.jobId, 0);
    }

    void reportSeveralDeployments(const std::string& deploymentList) {
        m_sink.log.DebugJob(m_sink.tag.c_str(), m_sink.jobId,
                            "Auxcopy job has been skipped on copy [%s/%s] since there is data from multiple quadrels "
                            "[%s]. It is advised to create a new store.",
                            m_policy, m_copy, deploymentList.c_str());
        m_sink.event << m_policy << m_copy << deploymentList.c_str();
        m_sink.event.MinorEvent(kMultiDeploymentEvent, m_sink.jobId, 0);
        m_sink.pendingReason.SetMessageID(kMultiDeploymentEvent, true);
        m_sink.pendingReason << m_policy << m_copy << deploymentList.c_str();
    }

    const SkippedDataSink& m_sink;
    SelectionForm m_form;
    const char* m_policy;
    const char* m_copy;
};

}  // namespace

void SkippedData::record(int destCopyId, int quadrelId, int reason, const std::string& text) {
    TextByReason& reasons = m_byCopy[destCopyId][quadrelId];
    const auto [entry, added] = reasons.try_emplace(reason, text);
    if (!added && !text.empty()) entry->second += "," + text;
}

void reportSkippedData(const SkippedData& skipped,
                       const std::map<int, AMChunkReplicateHandler::CopyInfo>& copies, SelectionForm form,
                       const SkippedDataSink& sink) {
    static const AMChunkReplicateHandler::CopyInfo kUnknownCopy;
    for (const auto& [destCopyId, deployments] : skipped.byCopy()) {
        const auto info = copies.find(destCopyId);
        const auto& copy = info == copies.end() ? kUnknownCopy : info->second;
        CopyReport(sink, form, copy.policyName, copy.copyName).report(deployments);
    }
}
