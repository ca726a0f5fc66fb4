/*
 * Turns each call on a client into an entry of one process-wide recorder and answers 0. The
 * operations pass their numbers to record, which adds the client's job id, so init has to come
 * first for later entries to carry the job.
 */
#include "platform/jobs/ZKArchCheckClient.h"

#include "platform/jobs/CallRecorder.h"

namespace {

// Shared by all clients and built on first use; the recorder does its own locking.
zk::jobs::CallRecorder<ZKArchCheckClient::Told>& recorder() {
    static zk::jobs::CallRecorder<ZKArchCheckClient::Told> instance;
    return instance;
}

}  // namespace

// The job id is set before recording, so the entry for init already carries it.
int ZKArchCheckClient::init(ZKOpType opType, const std::string& hxName, long long jobId, const char*) {
    m_jobId = jobId;
    record("init", {static_cast<long long>(opType), jobId}, hxName);
    return 0;
}

int ZKArchCheckClient::setStreamDataProcessed2(int copyId, int streamNum, int streamContext, long long applicationSize,
                                               long long archCheckArg) {
    record("setStreamDataProcessed2", {copyId, streamNum, streamContext, applicationSize, archCheckArg});
    return 0;
}

int ZKArchCheckClient::addDataProcessed2(long long copyId, long long applicationSize, long long archCheckArg,
                                         long long backupSize) {
    record("addDataProcessed2", {copyId, applicationSize, archCheckArg, backupSize});
    return 0;
}

int ZKArchCheckClient::updateInfo(int copyId, int streamNum, bool final) {
    record("updateInfo", {copyId, streamNum, final ? 1 : 0});
    return 0;
}

void ZKArchCheckClient::record(const char* operation, std::vector<long long> values, std::string text) {
    recorder().add({operation, m_jobId, std::move(values), std::move(text)});
}

std::vector<ZKArchCheckClient::Told> ZKArchCheckClient::told() {
    return recorder().calls();
}

// Empties the record only; clients keep their job ids.
void ZKArchCheckClient::reset() {
    recorder().clear();
}
