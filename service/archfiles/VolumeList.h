#pragma once
// The volumes that hold an archive file's chunks, each once, in the order of
// the first chunk on it; the list owns the barcode texts its entries point to.
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "frame/records/SharedMsgs.h"

class ArchiveManagerHX;

namespace amhx::archfiles {

class VolumeList {
public:
    void add(int volumeId, int mediaId, int mediaTypeId, const char* barcode);
    uint32_t count() const { return static_cast<uint32_t>(m_volumes.size()); }
    // Null when the list is empty.
    VolumeInfoMsg_t* data() { return m_volumes.empty() ? nullptr : m_volumes.data(); }
    // The detail line of each volume, at diagnostic level above 0.
    void log(ArchiveManagerHX& hx, const char* tag, long long jobId) const;

private:
    std::vector<VolumeInfoMsg_t> m_volumes;
    std::deque<std::string> m_barcodes;  // a deque keeps the texts in place as it grows
};

// The volumes of an archive file on a copy from the cursor of its chunks, in
// ascending chunk id: DB_OK, or the failed fetch's result (logged).
int readVolumes(ArchiveManagerHX& hx, int archFileId, int quadrelId, int archCopyId, VolumeList& volumes);

}  // namespace amhx::archfiles
