// Serves one request through the archive manager's service object in this
// process, as a media agent would send it: on a fresh catalogue in a temporary
// folder (named through a settings file), whether copy 1 of archive file 1
// exists (request 0x0D000027). Prints the reply; exits 0 when the reply came
// and reports no failure.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "frame/ArchiveManagerHX.h"
#include "platform/net/InProcessNetwork.h"
#include "platform/net/ZkSessionSend.h"
#include "platform/net/zksDatabuf.h"
#include "service/common/CommonMsgs.h"

namespace {

constexpr uint64_t kCheckAfileCopyExists = 0x0D000027;
constexpr uint64_t kCheckAfileCopyExistsReply = 0x0D000028;

// The request's record: four 64-bit fields.
struct CheckAfileCopyExistsRequest {
    uint64_t archFileId;
    uint64_t unused;
    uint64_t quadrelId;
    uint64_t archCopyId;
};

// Names the catalogue, its history file and the log folder inside folder.
void writeSettings(const std::filesystem::path& folder) {
    const std::filesystem::path file = folder / "archmgr.conf";
    std::ofstream out(file);
    out << "[Database]\n"
        << "CATALOG_PATH=" << (folder / "catalog.db").string() << "\n"
        << "HISTORY_PATH=" << (folder / "history.db").string() << "\n"
        << "[Logging]\n"
        << "LOG_DIR=" << (folder / "log").string() << "\n"
        << "[Platform]\n"
        << "RUN_DIR=" << (folder / "run").string() << "\n";
    setenv("ARCHMGR_SETTINGS", file.c_str(), 1);
}

int serveOneRequest() {
    InProcessNetwork network("mediaagent1");
    ZkSessionSend session(&network);
    ArchiveManagerHX service(&session);

    CheckAfileCopyExistsRequest request{1, 0, 1, 1};
    zksDatabuf buffer{sizeof request, sizeof request, 0, &request};
    service.post(kCheckAfileCopyExists, 0, &buffer);

    if (network.replies().size() != 1 || network.replies()[0].code != kCheckAfileCopyExistsReply) {
        std::fprintf(stderr, "no reply to request 0x%llx\n", static_cast<unsigned long long>(kCheckAfileCopyExists));
        return 1;
    }
    const auto reply = network.replies()[0].as<ZKA_CheckAfileCopyExistsResp_t>();
    std::printf("reply 0x%llx: exists %llu, flag bit 1 %llu, database result %lld\n",
                static_cast<unsigned long long>(kCheckAfileCopyExistsReply),
                static_cast<unsigned long long>(reply.exists), static_cast<unsigned long long>(reply.flagBit1),
                static_cast<long long>(reply.dbResult));
    return reply.dbResult == 0 ? 0 : 1;
}

}  // namespace

int main() {
    char name[] = "/tmp/archmgr-consumer-XXXXXX";
    if (!mkdtemp(name)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path folder = name;
    writeSettings(folder);
    const int status = serveOneRequest();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return status;
}
