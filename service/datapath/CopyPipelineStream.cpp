// The destination stream of a copy pipeline, marked in use for the auxiliary
// copy job. Marks go one at a time through streamAllocationLock with the
// allocations, resets and releases of streams; version 70 also holds it while
// it checks that the stream is one of the job's free ones, so that no other
// session takes the stream between the check and the mark.
#include "catalog/access/CatalogReads.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/Status.h"
#include "platform/mm/ZKMMDBmediaGroupInfo.h"
#include "service/datapath/CopyPipeline.h"
#include "service/datapath/StreamAllocation.h"

using amhx::kStatusFailed;

namespace amhx::datapath {
namespace {

constexpr int kStatusNoFreeStream = 21;

// The job's free streams of a copy, freed with the holder.
struct FreeStreams {
    MMResource_t* entries = nullptr;
    int count = 0;
    ~FreeStreams() { ZKMMDBmediaGroupInfo::deleteList(entries); }
    const MMResource_t* find(uint64_t stream) const {
        for (int i = 0; i < count; ++i)
            if (static_cast<uint64_t>(static_cast<int64_t>(entries[i].streamId)) == stream) return &entries[i];
        return nullptr;
    }
};

int markByResourceId(ArchiveManagerHX& hx, const CopyPipelineAsk& ask) {
    ZKMMDBmediaGroupInfo mediaGroups;
    int marked = 0;
    {
        ZkCriticalSectionLock lock(&streamAllocationLock());
        marked = mediaGroups.setStreamInUse(amhx::column32(ask.destRCId).value_or(0), true);  // too wide: none
    }
    if (marked == 0) return 0;
    hx.log().DebugJob(kCopyPipelineTag, ask.jobId,
                      "Failed to set allocated stream in use for job [%lld] copy [%lu] stream [%lu] destRCId [%lu]",
                      ask.jobId, ask.destCopyId, ask.destStream, ask.destRCId);
    return kStatusFailed;
}

enum class Reservation { Marked, MarkFailed, NotReserved, Unreadable, NoneFree };

// Version 70, all under the lock: the stream must be one of the job's free
// streams of the copy; its media group goes into the answer.
Reservation checkAndMark(ArchiveManagerHX& hx, const CopyPipelineAsk& ask, CopyPipelineAnswer& answer) {
    ZKMMDBmediaGroupInfo mediaGroups;
    ZkCriticalSectionLock lock(&streamAllocationLock());
    FreeStreams streams;
    const int copy = amhx::column32(ask.destCopyId).value_or(0);  // too wide: a copy that holds no stream
    const long long job = amhx::idValue(static_cast<uint64_t>(ask.jobId));  // as the reservations keep it
    if (mediaGroups.getAllocatedStreams(job, copy, 0, streams.entries, streams.count) != 0) {
        hx.log().DebugJob(kCopyPipelineTag, ask.jobId, "Failed to get allocated stream for copy [%lu]",
                          ask.destCopyId);
        return Reservation::Unreadable;
    }
    if (streams.count == 0 || streams.entries == nullptr) {
        hx.log().DebugJob(kCopyPipelineTag, ask.jobId, "No allocated stream was found for copy [%lu]", ask.destCopyId);
        return Reservation::NoneFree;
    }
    const MMResource_t* stream = streams.find(ask.destStream);
    if (stream == nullptr) {
        hx.log().DebugJob(kCopyPipelineTag, ask.jobId, "copy [%lu] stream [%lu] is not reserved for job [%llu]",
                          ask.destCopyId, ask.destStream, static_cast<unsigned long long>(ask.jobId));
        return Reservation::NotReserved;
    }
    answer.destMediaGroupId = static_cast<uint64_t>(static_cast<int64_t>(stream->mediaGroupId));
    return mediaGroups.setStreamInUse(job, stream->copyId, stream->streamId, true) == 0
               ? Reservation::Marked
               : Reservation::MarkFailed;
}

int checkReservationAndMark(ArchiveManagerHX& hx, const CopyPipelineAsk& ask, CopyPipelineAnswer& answer) {
    switch (checkAndMark(hx, ask, answer)) {
    case Reservation::Marked:
        return 0;
    case Reservation::MarkFailed:
        hx.log().DebugJob(kCopyPipelineTag, ask.jobId,
                          "Failed to set allocated stream in use for job [%llu] copy [%lu] stream [%lu]",
                          static_cast<unsigned long long>(ask.jobId), ask.destCopyId, ask.destStream);
        return kStatusFailed;
    case Reservation::NotReserved:
        return kStatusFailed;
    case Reservation::Unreadable:
        if (const auto job = amhx::column32(static_cast<uint64_t>(ask.jobId))) hx.logResourceReservation(*job);
        return kStatusFailed;
    case Reservation::NoneFree:
        if (const auto job = amhx::column32(static_cast<uint64_t>(ask.jobId))) hx.logResourceReservation(*job);
        return kStatusNoFreeStream;
    }
    return kStatusFailed;
}

}  // namespace

int markDestinationStream(ArchiveManagerHX& hx, const CopyPipelineAsk& ask, CopyPipelineAnswer& answer) {
    if (ask.version != CopyPipelineVersion::k70) return markByResourceId(hx, ask);
    return checkReservationAndMark(hx, ask, answer);
}

}  // namespace amhx::datapath
