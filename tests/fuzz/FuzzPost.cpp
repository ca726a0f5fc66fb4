// Hostile requests: each input posts one served request code with a record of
// fuzzed bytes and length, its texts pointing at fuzzed bytes and its arrays
// at fuzzed numbers or zeroed records (their counts kept to a few), as a
// remote media agent or the other host process. The library must neither
// crash nor trip a sanitizer, and must answer a whole record with exactly one
// reply (a short one with at most one).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "frame/dispatch/MessageBinding.h"
#include "frame/dispatch/MessageRow.h"
#include "frame/dispatch/MessageTable.h"
#include "platform/net/InProcessNetwork.h"
#include "platform/net/ZkSessionSend.h"
#include "platform/net/zksDatabuf.h"
#include "platform/seams/Seams.h"
#include "platform/settings/Settings.h"
#include "programs/road/RoadCatalog.h"
#include "tests/fuzz/RequestLayout.h"
#include "ServedRequests.inc"

namespace {

constexpr size_t kMaxElements = 4;
constexpr size_t kElementBytes = 4096;  // more than any record of an array

class Input {
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    uint16_t u16() { return static_cast<uint16_t>(byte() | byte() << 8); }
    void fill(void* into, size_t size) {
        auto* out = static_cast<uint8_t*>(into);
        for (size_t i = 0; i < size; ++i) out[i] = byte();
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

void die(const char* what, uint64_t code) {
    std::fprintf(stderr, "fuzz: %s (code 0x%08llX)\n", what, static_cast<unsigned long long>(code));
    std::abort();
}

// The served codes, checked against what the areas bound.
const std::vector<ServedRequest>& requests() {
    static const std::vector<ServedRequest> all = [] {
        std::vector<ServedRequest> list = servedRequests();
        size_t bound = 0;
        for (const MessageRow& row : messageTable().rows)
            if (messageBindings().find(row.code)) ++bound;
        if (bound != list.size()) die("a bound code is missing from the served list that the build writes", 0);
        return list;
    }();
    return all;
}

// A catalogue with a road's rows, in a folder of its own.
void openCatalogue() {
    char folder[] = "/tmp/archmgr-fuzz-XXXXXX";
    if (!mkdtemp(folder)) die("no temporary folder", 0);
    setenv("HOME", folder, 1);
    setenv("ARCHMGR_LOG_DIR", (std::string(folder) + "/log").c_str(), 1);
    setenv("ARCHMGR_RUN_DIR", (std::string(folder) + "/run").c_str(), 1);
    std::string error;
    road::Jobs jobs;
    if (road::openCatalog(std::string(folder) + "/catalog.db", error) ||
        road::prepareRun(road::kEncrypted, 1, jobs, error))
        die(("catalogue: " + error).c_str(), 0);
}

struct Session {
    explicit Session(InProcessPeer kind) : net(road::kMediaAgentName, kind) {}
    InProcessNetwork net;
    ZkSessionSend send{&net};
    ArchiveManagerHX service{&send};
};

void setCounts(uint8_t* record, size_t size, const RequestLayout& layout, Input& in) {
    for (size_t at : layout.counts32)
        if (at + 4 <= size) *reinterpret_cast<uint32_t*>(record + at) = in.byte() % (kMaxElements + 1);
    for (size_t at : layout.counts64)
        if (at + 8 <= size) *reinterpret_cast<uint64_t*>(record + at) = in.byte() % (kMaxElements + 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zk::seams::setSleeper([](uint64_t) {});  // retry pauses of seconds would pass for hangs
    openCatalogue();
    requests();
    return 0;
}

constexpr uint64_t kExchangeBackupSizeCode = 0x0D0000A7;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Session remote(InProcessPeer::Remote), hostProcess(InProcessPeer::LocalHostProcess);
    Input in(data, size);
    const ServedRequest& request = requests()[in.u16() % requests().size()];
    Session& session = in.byte() & 1 ? hostProcess : remote;
    const bool whole = in.byte() >= 32;
    const size_t length = whole ? request.size : (request.size ? in.u16() % request.size : in.byte() % 16);

    std::vector<uint8_t> record(std::max<size_t>(request.size, length) + 1);
    in.fill(record.data(), record.size());
    std::deque<std::string> texts;
    std::vector<std::unique_ptr<uint8_t[]>> arrays;
    const RequestLayout& layout = request.layout;
    auto point = [&](size_t at, const void* to) {
        if (at + sizeof(void*) <= record.size()) std::memcpy(record.data() + at, &to, sizeof to);
    };
    for (size_t at : layout.texts) {
        texts.emplace_back(in.byte(), '\0');
        in.fill(texts.back().data(), texts.back().size());
        point(at, in.byte() == 0 ? nullptr : texts.back().c_str());
    }
    for (size_t at : layout.numberArrays) {
        arrays.emplace_back(new uint8_t[kMaxElements * 8]);
        in.fill(arrays.back().get(), kMaxElements * 8);
        point(at, arrays.back().get());
    }
    for (size_t at : layout.recordArrays) {
        arrays.emplace_back(new uint8_t[kMaxElements * kElementBytes]());
        point(at, arrays.back().get());
    }
    for (size_t at : layout.nulls) point(at, nullptr);
    setCounts(record.data(), record.size(), layout, in);

    int replies = 0;
    session.net.setSink([&](uint64_t, uint64_t, const void*, size_t) { ++replies; });
    zksDatabuf buffer{length, length, 0, record.data()};
    session.service.post(request.code, 0, length ? &buffer : nullptr);
    session.net.setSink(nullptr);
    session.net.clearReplies();
    // The Exchange backup size is served only for the Exchange application
    // types; a request of any other type is left unanswered by design.
    const bool mayGoUnanswered = request.code == kExchangeBackupSizeCode;
    if (whole && replies > 1) die("more than one reply", request.code);
    if (whole && replies == 0 && !mayGoUnanswered) die("no reply", request.code);
    if (replies > 1) die("more than one reply to a short request", request.code);
    return 0;
}
