/*
 * Builds a job's pending cause and stores it in the job's row. Arguments streamed in with << wait
 * in m_args as text until a setPendingCause() form passes on to writePendingCause(), which joins,
 * stores and drops them. init() has to come first, because it sets the job id the update matches
 * on. init() and both setPendingCause() forms also add an entry to one recorder shared by the
 * process, which told() reads and reset() clears.
 */
#include "platform/jobs/ZKJobClient.h"

#include "platform/db/DBQuery.h"
#include "platform/jobs/CallRecorder.h"
#include "platform/jobs/ZKManageDBForJM.h"
#include "platform/log/EvDebug.h"

namespace {
constexpr size_t kReasonColumnWidth = 256;

zk::jobs::CallRecorder<ZKJobClient::Told>& recorder() {
    static zk::jobs::CallRecorder<ZKJobClient::Told> instance;
    return instance;
}

}  // namespace

int ZKJobClient::init(const std::string& hxName, int platformType, long long jobId) {
    m_jobId = jobId;
    m_args.clear();
    record("init", {platformType, jobId}, hxName);
    return 0;
}

ZKJobClient& ZKJobClient::operator<<(int value) { return *this << static_cast<long long>(value); }

ZKJobClient& ZKJobClient::operator<<(long long value) {
    m_args.push_back(std::to_string(value));
    return *this;
}

ZKJobClient& ZKJobClient::operator<<(const char* text) {
    // std::string cannot be built from a null pointer, so null becomes an empty argument.
    m_args.emplace_back(text ? text : "");
    return *this;
}

int ZKJobClient::setPendingCause(int messageId, int messageType) {
    record("setPendingCause", {messageId, messageType});
    return writePendingCause(messageId, messageType);
}

int ZKJobClient::setPendingCause(int messageId, const std::vector<std::string>* argVector, bool third,
                                 int messageType, unsigned long long streamContext, int copyId, int seventh,
                                 bool eighth, int alertLevel, int causeFlags, int eleventh, int twelfth) {
    // The values follow the parameter order; the argument vector's contents are not kept, only
    // whether there was one.
    record("setPendingCause",
           {messageId, argVector ? 1 : 0, third ? 1 : 0, messageType, static_cast<long long>(streamContext), copyId,
            seventh, eighth ? 1 : 0, alertLevel, causeFlags, eleventh, twelfth});
    return writePendingCause(messageId, messageType);
}

int ZKJobClient::writePendingCause(int messageId, int messageType) {
    std::string reason;
    // Arguments 12 and "disk" become "12; disk". The separator depends on the text so far, so an
    // empty first argument adds none.
    for (const std::string& arg : m_args) reason += (reason.empty() ? "" : "; ") + arg;
    // Cleared before the update runs, so a failed update loses the arguments too, and a caller
    // that tries again must append them anew.
    m_args.clear();
    if (reason.size() > kReasonColumnWidth) reason.resize(kReasonColumnWidth);
    int rc = zk::db::execStatement(nullptr,
                                   "UPDATE JMJobInfo SET pendingCause = ?, failureReason = ? WHERE jobId = ? AND"
                                   " quadrelId = ?",
                                   {messageId, reason, m_jobId, ZKManageDBForJM::getDefaultQuadrelID()});
    EvDebug().DebugJob("ZKJobClient::setPendingCause", m_jobId, "pending cause 0x%08X (message type %d): %d",
                       static_cast<unsigned>(messageId), messageType, rc);
    return rc;
}

void ZKJobClient::record(const char* operation, std::vector<long long> values, std::string text) {
    recorder().add({operation, m_jobId, std::move(values), std::move(text)});
}

std::vector<ZKJobClient::Told> ZKJobClient::told() {
    return recorder().calls();
}

void ZKJobClient::reset() {
    recorder().clear();
}
