#include "frame/ArchiveManagerHX.h"

#include <memory>

#include "frame/dispatch/MessageBinding.h"
#include "frame/dispatch/MessageTable.h"
#include "platform/counters/Counters.h"
#include "platform/net/ZkSessionSend.h"
#include "platform/net/zksDatabuf.h"

namespace {
constexpr unsigned int kRequestLogId = 0x3DBAAD8D;
constexpr int kLogVersions = 10;
constexpr const char* kTag = "AMHX::post";

bool requestReadable(const MessageBinding& binding, const zksDatabuf* buffer) {
    return buffer && buffer->data && buffer->length >= binding.requestSize;
}
}  // namespace

// The per-request log and row: made when post starts and dropped when it
// ends, also when a handler throws.
class RequestLogScope {
public:
    explicit RequestLogScope(ArchiveManagerHX& hx) : m_hx(hx) {
        auto log = std::make_unique<EvDebug>(&hx.m_debugFileInstance);
        log->initialize(kRequestLogId, 0, false, "");
        log->setDefaultMaxVersion(kLogVersions);
        hx.m_debug = log.release();
    }
    ~RequestLogScope() {
        delete m_hx.m_debug;
        m_hx.m_debug = nullptr;
        m_hx.m_row = nullptr;
    }
    RequestLogScope(const RequestLogScope&) = delete;
    RequestLogScope& operator=(const RequestLogScope&) = delete;

private:
    ArchiveManagerHX& m_hx;
};

ArchiveManagerHX::ArchiveManagerHX(ZkSessionSend* session) : ZkPostMessageSubsystem(session) {
    setClassName("ArchiveManagerHX");
    m_noSession = session ? 0 : 1;
    m_debug = nullptr;
}

ArchiveManagerHX::~ArchiveManagerHX() = default;

int ArchiveManagerHX::post(uint64_t code, uint64_t, zksDatabuf* buffer) {
    return postFrom(messageBindings(), code, buffer);
}

int ArchiveManagerHX::postFrom(const MessageBindings& bindings, uint64_t code, zksDatabuf* buffer) {
    setDiagnosticLogging();
    {
        RequestLogScope requestLog(*this);
        const MessageRow* row = messageTable().find(code);
        const MessageBinding* binding = row ? bindings.find(code) : nullptr;
        if (binding)
            serve(*row, *binding, buffer);
        else
            m_debug->Debug(kTag, "Unknown message code [0x%08llx]; no reply", static_cast<unsigned long long>(code));
        dumpPerfResultToLog();
    }
    cleanBuffer(code, buffer);
    return 1;
}

// Each call is timed by its own counter, so that requests served at the same
// time on other sessions do not change its time.
void ArchiveManagerHX::serve(const MessageRow& row, const MessageBinding& binding, zksDatabuf* buffer) {
    if (row.readsRequest() && !requestReadable(binding, buffer)) {
        rejectBadRequest(row, binding, buffer);
        return;
    }
    void* request = row.readsRequest() ? buffer->data : nullptr;
    m_row = &row;
    if (!row.timingName) {
        binding.call(*this, row, request);
        return;
    }
    CAverageCounter timer;
    timer.Reset();
    timer.Start();
    binding.call(*this, row, request);
    timer.Stop();
    setPerfCounters(row.timingName, timer.Time());
}

// A request that is missing or shorter than what is read of it reaches no
// handler: it is answered with status 34 where the reply has a status word.
void ArchiveManagerHX::rejectBadRequest(const MessageRow& row, const MessageBinding& binding, zksDatabuf* buffer) {
    m_debug->Debug(kTag, "Bad request for message code [0x%08llx]: buffer [%p], data [%p], length [%llu], need [%zu]",
                   static_cast<unsigned long long>(row.code), static_cast<void*>(buffer),
                   buffer ? buffer->data : nullptr,
                   static_cast<unsigned long long>(buffer ? buffer->length : 0), binding.requestSize);
    if (binding.badRequest) binding.badRequest(*this, row);
}

int ArchiveManagerHX::sendReply(uint64_t replyCode, void* record, size_t size) {
    if (!m_session) {
        log().Debug("AMHX::sendReply", "No session to send reply [0x%08llx] on",
                    static_cast<unsigned long long>(replyCode));
        return 0;
    }
    zksDatabuf buffer{size, size, 0, record};
    return m_session->sendMessage(replyCode, amhx::kReplyGroup, record ? &buffer : nullptr);
}

int ArchiveManagerHX::sendRequestReply(void* record, size_t size) {
    if (!m_row) {
        log().Debug("AMHX::sendRequestReply", "No request is being served; reply not sent");
        return 0;
    }
    return sendReply(m_row->replyCode, record, size);
}

EvDebug& ArchiveManagerHX::log() {
    if (m_noSession || !m_debug) return m_event;
    return *m_debug;
}
