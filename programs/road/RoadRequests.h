#pragma once
// Requests of the road as a media agent or a client sends them: the kinds
// played (request code, reply code, name), a session whose peer is named that
// posts one request to the service object and reads its one reply, and the
// count and time of the requests per kind.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "frame/ArchiveManagerHX.h"
#include "platform/net/InProcessNetwork.h"
#include "platform/net/ZkSessionSend.h"

namespace road {

struct Kind {
    uint64_t code;
    uint64_t replyCode;
    const char* name;
};

constexpr Kind kPipeline{0x0D0001F7, 0x0D0001F8, "pipeline"};
constexpr Kind kCreateArchiveFile{0x0D0001BD, 0x0D0001BE, "archive file"};
constexpr Kind kNewChunkId{0x0D00009B, 0x0D00009C, "chunk id"};
constexpr Kind kChunkVolume{0x0D000144, 0x0D000145, "chunk volume"};
constexpr Kind kCloseChunk{0x0D000197, 0x0D00001A, "close and commit"};
constexpr Kind kFinalize{0x0D000009, 0x0D00000A, "finalisation"};
constexpr Kind kReleaseStream{0x0D00002F, 0x0D000030, "stream release"};
constexpr Kind kBackupKey{0x0D0000AF, 0x0D0000B0, "backup key"};
constexpr Kind kRestoreKeys{0x0D0000FA, 0x0D0000FB, "restore keys"};
constexpr Kind kChunkAtOffset{0x20000445, 0x20000453, "chunk by offset"};
constexpr Kind kNextChunk{0x20000454, 0x20000453, "next chunk"};

// The kinds in the order of the road, as the summary lists them.
constexpr const Kind* kRoadOrder[] = {&kPipeline,   &kCreateArchiveFile, &kBackupKey,    &kNewChunkId,
                                      &kChunkVolume, &kCloseChunk,        &kFinalize,     &kReleaseStream,
                                      &kRestoreKeys, &kNextChunk,         &kChunkAtOffset};

struct KindTotals {
    uint64_t count = 0;
    double seconds = 0;
};

// Totals by kind name.
using Stats = std::map<std::string, KindTotals>;

void addStats(Stats& into, const Stats& from);

class RoadSession {
public:
    explicit RoadSession(const std::string& peer) : m_net(peer) {}

    // Posts the request and hands its one reply (on the kind's reply code, at
    // least replySize bytes) to read while the pointers in it are valid: false
    // when no such reply came.
    bool ask(const Kind& kind, void* request, size_t size, size_t replySize,
             const std::function<void(const void* reply)>& read);

    // The reply record of the request; a zero record when none came (ok false).
    template <class Resp, class Req>
    Resp ask(const Kind& kind, Req& request, bool& ok) {
        Resp reply{};
        ok = ask(kind, &request, sizeof request, sizeof(Resp),
                 [&](const void* data) { reply = *static_cast<const Resp*>(data); });
        return reply;
    }

    const Stats& stats() const { return m_stats; }

private:
    InProcessNetwork m_net;
    ZkSessionSend m_send{&m_net};
    ArchiveManagerHX m_service{&m_send};
    Stats m_stats;
};

}  // namespace road
