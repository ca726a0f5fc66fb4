#pragma once
// How the look-ups by name ask the name procedure and read its refusals.
#include <cstdint>

#include "Db/Proc/archFileByName.h"
#include "catalog/values/ArchFileByNameAnswers.h"
#include "frame/ArchiveManagerHX.h"
#include "frame/records/AgedDataFlags.h"

struct AfileByNameMsg_t;

namespace amhx::archfiles {

class VolumeList;

// The procedure's refusal row: no archive file but a reason in r_jobId.
constexpr int kRefusedArchFileId = -1;
using archmgr::catalog::values::kNameNotFound;
using archmgr::catalog::values::kDuplicateName;

// The reply status of a look-up by name that found no archive file.
constexpr int kNoRow = 50;

struct NameQuery {
    const char* name = "";
    uint64_t appId = 0;
    uint64_t instanceId = 0;
    uint64_t clientId = 0;
    int64_t copyPrecedence = 0;
    int includeAgedData = 0;
    int firstOption = 0;
    int secondOption = 0;
    uint64_t flags = 0;  // passed cut to 32 bits
};

// Bits of the by-name requests' flags.
constexpr uint64_t kFirstOption = 0x200;
constexpr uint64_t kSecondOption = 0x400;
constexpr uint64_t kWantOffset = 0x4000;

// A 32-bit column in a 64-bit reply word, widened with its sign.
inline uint64_t widen(int value) { return static_cast<uint64_t>(static_cast<int64_t>(value)); }

inline int bit(uint64_t flags, uint64_t mask) { return (flags & mask) ? 1 : 0; }

// The query of a by-name request, both options 0. A copy precedence of -1 is
// stored back into the request as 0.
template <class Request>
NameQuery queryOfRequest(Request& req) {
    if (req.copyPrecedence == -1) req.copyPrecedence = 0;
    NameQuery query;
    query.name = req.fileName ? req.fileName : "";
    query.appId = req.appId;
    query.instanceId = req.instanceId;
    query.clientId = req.clientId;
    query.copyPrecedence = req.copyPrecedence;
    query.includeAgedData = (req.flags & kAgedDataChoiceGiven) ? bit(req.flags, kIncludeAgedData)
                                                             : ArchiveManagerHX::getIncludeAgedDataOption();
    query.flags = req.flags;
    return query;
}

// Runs the procedure at isolation type 4 outside any transaction and fetches
// its first row: the fetch's result. Ids too wide for their inputs name no
// archive file (no row).
int fetchFirstByName(ArchFileByName& proc, const NameQuery& query);

inline bool isRefusal(const ArchFileByName_t& row) { return row.r_archFileId == kRefusedArchFileId; }

// The status of a refusal (49, 149, or 2 for a reason this side does not
// know), logged with the name.
int refusalStatus(ArchiveManagerHX& hx, const char* tag, long long jobId, const ArchFileByName_t& row,
                  const char* name);

// An entry of the version-80 reply or the pattern list from the procedure's
// row; its volumes point into the list, which must outlive the send.
void fillByNameEntry(AfileByNameMsg_t& entry, const ArchFileByName_t& row, VolumeList& volumes);

}  // namespace amhx::archfiles
