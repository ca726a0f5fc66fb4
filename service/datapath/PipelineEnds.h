#pragma once
// The last steps every pipeline answer shares: the data pipe between the two
// clients (the interface pair with both ends' short names and ports), and,
// for a restore, the client's private key opened with the restore's
// pass-phrase.
#include <cstdint>
#include <string>

class ArchiveManagerHX;
class ZKClient;

namespace amhx::datapath {

struct PipelineEnds {
    std::string srcInterface;
    std::string destInterface;
    std::string srcClientName;  // short names
    std::string destClientName;
    uint64_t srcZkdPort = 0;  // 0 when the port cannot be read
    uint64_t srcEvmgrCPort = 0;
    uint64_t destZkdPort = 0;
    uint64_t destEvmgrCPort = 0;
};

// The interface pair by round robin for the two clients and the job, then
// both ends' short names and ports. 0, or 20 when there is no pair (none for a
// job too wide for its column) or a short name cannot be read (logged under
// tag).
int connectPipelineEnds(ArchiveManagerHX& hx, const char* tag, long long jobId, ZKClient& src,
                        unsigned long srcClientId, ZKClient& dest, unsigned long destClientId, PipelineEnds& ends);

// A restore hands the named client's data and private key to the peer that
// asks, so only a peer that acts for that client (or a caller of the server's
// own processes) may ask for its pipeline: true, or false after logging why
// under tag (the caller answers 2).
bool peerMayRestoreTo(ArchiveManagerHX& hx, const char* tag, long long jobId, const char* clientName);

struct RestoreKeyUnlock {
    long long jobId = 0;
    uint32_t quadrelId = 0;
    int clientId = 0;  // the owner of the key
    std::string clientName;
    const char* wrappedPassPhrase = nullptr;  // under the client's network password; null or "" for none
    uint64_t synthFullMode = 0;
    // In the client daemon the media-management process is handed the key too.
    bool handOverInClientDaemon = false;
};

// Opens the client's private key for the restore job. A pass-phrase that
// cannot be decrypted counts as none. 0, or 2 when the key stays locked, as
// it does for a job too wide for its column (logged under tag, event
// 0x50000012).
int unlockRestoreKey(ArchiveManagerHX& hx, const char* tag, const RestoreKeyUnlock& unlock);

}  // namespace amhx::datapath
