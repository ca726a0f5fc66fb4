#include "platform/jobs/ZKJobClient.h"

#include "platform/db/DBQuery.h"
#include "platform/jobs/ZKManageDBForJM.h"
#include "platform/log/EvDebug.h"

namespace {
constexpr size_t kReasonColumnWidth = 256;
}

int ZKJobClient::init(const std::string&, int, long long jobId) {
    m_jobId = jobId;
    m_args.clear();
    return 0;
}

ZKJobClient& ZKJobClient::operator<<(int value) { return *this << static_cast<long long>(value); }

ZKJobClient& ZKJobClient::operator<<(long long value) {
    m_args.push_back(std::to_string(value));
    return *this;
}

ZKJobClient& ZKJobClient::operator<<(const char* text) {
    m_args.emplace_back(text ? text : "");
    return *this;
}

int ZKJobClient::setPendingCause(int messageId, int messageType) {
    std::string reason;
    for (const std::string& arg : m_args) reason += (reason.empty() ? "" : "; ") + arg;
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

int ZKJobClient::setPendingCause(int messageId, const std::vector<std::string>*, bool, int messageType,
                                 unsigned long long, int, int, bool, int, int, int, int) {
    return setPendingCause(messageId, messageType);
}
