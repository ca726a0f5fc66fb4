/*
 * Gives the report records an all-zero start and frees the arrays of a filled response. Zeroed
 * pointers and counts let a record be released before anything was put in it.
 */
#include "chunkhandlers/base/AMChunkReportRecords.h"

#include <cstring>
#include <type_traits>

namespace {

// Every number 0, every pointer null, every text all zero bytes.
template <typename Record>
void zero(Record* record) {
    // Rules out virtual functions, whose hidden pointer the memset would wipe. It does not reject
    // every class member, so the records must keep to plain numbers, pointers and arrays.
    static_assert(std::is_standard_layout_v<Record>);
    std::memset(static_cast<void*>(record), 0, sizeof(Record));
}

}  // namespace

AM_ChunkHandler_CopyStreamReport110Msg::AM_ChunkHandler_CopyStreamReport110Msg() { zero(this); }
AM_ChunkHandler_ChunkReportStatus::AM_ChunkHandler_ChunkReportStatus() { zero(this); }
ChunkReportEntry::ChunkReportEntry() { zero(this); }
VolumeReportEntry::VolumeReportEntry() { zero(this); }
AM_ChunkHandler_VolReportPerReaderStatus::AM_ChunkHandler_VolReportPerReaderStatus() { zero(this); }
AM_ChunkHandler_ChunkReportPerReaderStatus::AM_ChunkHandler_ChunkReportPerReaderStatus() { zero(this); }

void releaseReportEntries(AM_ChunkHandler_ReportStatus110Resp& response) {
    // The inner arrays go first, because their pointers lie in the entries array. Testing entries
    // in the loop condition keeps a count without an array from being followed.
    for (uint32_t i = 0; response.entries && i < response.entryCount; ++i) delete[] response.entries[i].copyReports;
    delete[] response.entries;
    response.entries = nullptr;
    response.entryCount = 0;
}

void releaseReportEntries(AM_ChunkHandler_VolReportStatusResp& response) {
    delete[] response.entries;
    response.entries = nullptr;
    response.entryCount = 0;
}

void releaseReportEntries(AM_ChunkHandler_ChunkReportPerReaderStatusResp& response) {
    delete[] response.entries;
    response.entries = nullptr;
    response.entryCount = 0;
}
