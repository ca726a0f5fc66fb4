// Marking the active media of a media group full. Ours stands in for the
// media manager within this process: it records every mark until reset.
#include <mutex>
#include <utility>

#include "platform/mm/MMMediaGroupDB.h"

namespace {

// One lock guards both the marks and the pending failure, so each call sees them in step.
struct MarkRecord {
    std::mutex lock;
    std::vector<MMMediaGroupDB::ActiveMediaMark> marks;
    int failCode = 0;
    std::string failText;
};

// The local static is built on first use, and all MMMediaGroupDB objects share it.
MarkRecord& markRecord() {
    static MarkRecord record;
    return record;
}

}  // namespace

int MMMediaGroupDB::markActiveMediaFull(int mediaGroupId, bool, int markValue, long long jobId, DBtran*) {
    clearError();
    MarkRecord& record = markRecord();
    std::lock_guard<std::mutex> hold(record.lock);
    // The exchange uses up the failure: after failNextActiveMediaMark with code 5, the next mark
    // returns 5 and is not recorded, and the one after it succeeds.
    if (const int code = std::exchange(record.failCode, 0); code != 0) {
        setError(code, record.failText);
        return code;
    }
    record.marks.push_back({mediaGroupId, markValue, jobId});
    return 0;
}

std::vector<MMMediaGroupDB::ActiveMediaMark> MMMediaGroupDB::activeMediaMarks() {
    MarkRecord& record = markRecord();
    std::lock_guard<std::mutex> hold(record.lock);
    // The copy is made while the lock is still held.
    return record.marks;
}

void MMMediaGroupDB::resetActiveMediaMarks() {
    MarkRecord& record = markRecord();
    std::lock_guard<std::mutex> hold(record.lock);
    record.marks.clear();
    // Also drops a pending failure; its text may stay, as it is read only with a nonzero code.
    record.failCode = 0;
}

void MMMediaGroupDB::failNextActiveMediaMark(int code, const std::string& text) {
    MarkRecord& record = markRecord();
    std::lock_guard<std::mutex> hold(record.lock);
    record.failCode = code;
    record.failText = text;
}
