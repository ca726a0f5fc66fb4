#pragma once
// A small catalogue of jobs and their archive files for the archive-file
// listings, and replies read while their pointers are valid.
//
// Deployment 2, policy 10 with copies 101 (number 1) and 102 (number 2).
// Job 7: archive files 1 'f1' (type 1, three chunks on volumes 7, 7 and 9 of
// copy 101), 2 'f2' (type 2, the index), 3 'f5' (type 5, no bytes on any
// copy) and 4 (type 1, invalid). Job 8: archive file 9 'g9' (type 1).
// Media agent 901 'ma1' writes through drive pool 5; destination clients 900
// (release 16) and 903 (release 15).
#include <cstdint>
#include <string>
#include <vector>

#include "service/joblistings/JobListingMsgs.h"
#include "tests/service/common/CommonTestKit.h"

namespace joblistingstest {

inline uint64_t word(int value) { return static_cast<uint64_t>(static_cast<int64_t>(value)); }

struct JobEntry {
    uint64_t quadrelId, archFileId, archGroupId;
    std::string name;
    uint64_t jobId, appId, fileType, createTime, backupLevel, flags;
    int32_t versionMark;
    uint64_t chunkCloseTime;
};

inline std::vector<JobEntry> jobEntries(const JobAfileListMsg_t* entries, uint32_t count) {
    std::vector<JobEntry> seen;
    for (uint32_t i = 0; entries && i < count; ++i) {
        const JobAfileListMsg_t& e = entries[i];
        seen.push_back({e.quadrelId, e.archFileId, e.archGroupId, e.name ? e.name : "<null>", e.jobId, e.appId,
                        e.fileType, e.createTime, e.backupLevel, e.flags, e.versionMark, e.chunkCloseTime});
    }
    return seen;
}

inline std::vector<uint64_t> archFileIds(const std::vector<JobEntry>& entries) {
    std::vector<uint64_t> ids;
    for (const JobEntry& e : entries) ids.push_back(e.archFileId);
    return ids;
}

class JobListingsTest : public commontest::CommonTest {
protected:
    void SetUp() override {
        CommonTest::SetUp();
        sql("INSERT INTO APP_Client (id, name, net_hostname, releaseId) VALUES (900, 'dest16', 'dest16.net', 16),"
            " (901, 'ma1', 'ma1.net', 16), (903, 'dest15', 'dest15.net', 15);"
            "INSERT INTO archGroup (id, name, defaultCopy) VALUES (10, 'SP', 101);"
            "INSERT INTO archGroupCopy (id, archGroupId, copy, name) VALUES (101, 10, 1, 'Primary'),"
            " (102, 10, 2, 'Secondary');"
            "INSERT INTO MMDrivePool (DrivePoolId, DrivePoolName, ClientId) VALUES (5, 'dp5', 901);"
            "INSERT INTO APP_Application (id, clientId, appTypeId, subclientName) VALUES (500, 900, 33, 'default');"
            "INSERT INTO archFile (id, name, quadrelId, archGroupId, flags, appId, fileType, cTime, jobId,"
            " backupLevel, isValid, contentIndexTime) VALUES"
            " (1, 'f1', 2, 10, 0, 500, 1, 1000, 7, 1, 1, 0), (2, 'f2', 2, 10, 64, 500, 2, 3000, 7, 1, 1, 500),"
            " (3, 'f5', 2, 10, 64, 500, 5, 4000, 7, 1, 1, 9000), (4, 'f4', 2, 10, 0, 500, 1, 2000, 7, 1, 0, 0),"
            " (9, 'g9', 2, 10, 0, 500, 1, 1500, 8, 2, 1, 0);"
            "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, physicalSize, drivePoolId) VALUES"
            " (1, 2, 101, 1, 100, 5), (2, 2, 101, 1, 20, 5), (3, 2, 101, 1, 0, 5), (3, 2, 102, 1, 0, 5),"
            " (9, 2, 101, 1, 10, 5);"
            "INSERT INTO MMMedia (MediaId, BarCode, MediaTypeId) VALUES (70, 'BC70', 3), (90, 'BC90', 4);"
            "INSERT INTO MMVolume (VolumeId, VolumeName, MediaId, MediaGroupId) VALUES (7, 'v7', 70, 1),"
            " (9, 'v9', 90, 1);"
            "INSERT INTO archChunk (id, quadrelId, volumeId, writeTime) VALUES (50, 2, 7, 1100), (51, 2, 7, 1300),"
            " (52, 2, 9, 1200);"
            "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber,"
            " chunkQuadrelId, jobId) VALUES (50, 1, 2, 101, 1, 2, 7), (51, 1, 2, 101, 2, 2, 7),"
            " (52, 1, 2, 101, 3, 2, 7)");
    }

    // Posts the request and returns what read makes of the reply while its
    // pointers are valid; the reply must be the only one, with the code's reply code.
    template <class Resp, class Req, class Read>
    auto ask(uint64_t code, Req request, Read read) {
        decltype(read(std::declval<const Resp&>())) seen{};
        net.setSink([&](uint64_t, uint64_t, const void* data, size_t) { seen = read(*static_cast<const Resp*>(data)); });
        post(code, request);
        onlyReply<Resp>(code + 1);
        return seen;
    }
};

}  // namespace joblistingstest
