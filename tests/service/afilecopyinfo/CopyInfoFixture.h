#pragma once
// A catalogue of one storage policy and a job's archive files, their copies,
// chunks and media, and a way to post a request and read its one reply while
// the pointers in it are valid.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "platform/log/LogCapture.h"
#include "platform/net/InProcessNetwork.h"
#include "platform/net/ZkSessionSend.h"
#include "platform/settings/Settings.h"
#include "tests/service/afilecopyinfo/PostAndRead.h"
#include "tests/support/TestCatalog.h"

namespace copyinfotest {

// Policy 10 has the default copy 101 and copy 102. Job 70 of subclient 500
// (client 900 "client1") wrote archive files 600 (cTime 1000) and 601 (cTime
// 900) on both copies and 602 (cTime 1100) only on copy 102; 604 is invalid.
// Archive file 603 of job 71 names policy 99, which does not exist. Chunk 1
// of 600 on copy 101 lies on volume 300 of medium 40 (type 7, location 1),
// on copy 102 on volume 301 of medium 41 (type 8, location 3: exported).
class CopyInfoTest : public zk::test::CatalogTest {
protected:
    void SetUp() override {
        zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", "0");
        sql("INSERT INTO archGroup (id, name, defaultCopy) VALUES (10, 'SP10', 101);"
            "INSERT INTO archGroupCopy (id, archGroupId, copy, name) VALUES (101, 10, 1, 'Primary'),"
            " (102, 10, 2, 'Secondary');"
            "INSERT INTO APP_Client (id, name) VALUES (900, 'client1');"
            "INSERT INTO APP_Application (id, clientId) VALUES (500, 900), (501, 999);"
            "INSERT INTO archFile (id, name, quadrelId, archGroupId, appId, fileType, cTime, jobId, isValid) VALUES"
            " (600, 'f600', 2, 10, 500, 1, 1000, 70, 1), (601, 'f601', 2, 10, 500, 1, 900, 70, 1),"
            " (602, 'f602', 2, 10, 500, 1, 1100, 70, 1), (603, 'f603', 2, 99, 500, 1, 1200, 71, 1),"
            " (604, 'f604', 2, 10, 500, 1, 1300, 70, 0), (605, 'f605', 2, 10, 501, 1, 1400, 72, 1);"
            "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid, physicalSize, logicalSize) VALUES"
            " (600, 2, 101, 1, 4096, 8192), (601, 2, 101, 1, 100, 200), (600, 2, 102, 1, 4000, 8000),"
            " (601, 2, 102, 0, 1, 2), (602, 2, 102, 1, 7, 8), (604, 2, 101, 1, 9, 9);"
            "INSERT INTO archChunk (id, quadrelId, volumeId, fileMarkerNo) VALUES (5000, 2, 300, 1), (5001, 2, 301, 1);"
            "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber,"
            " physicalOffset, logicalOffset, physicalSize, logicalSize, chunkQuadrelId) VALUES"
            " (5000, 600, 2, 101, 1, 0, 0, 4096, 8192, 2), (5001, 600, 2, 102, 1, 0, 0, 4000, 8000, 2);"
            "INSERT INTO MMMedia (MediaId, BarCode, MediaTypeId, MediaLocation) VALUES (40, 'BC40', 7, 1),"
            " (41, 'BC41', 8, 3);"
            "INSERT INTO MMVolume (VolumeId, VolumeName, MediaId, MediaGroupId) VALUES (300, 'V300', 40, 80),"
            " (301, 'V301', 41, 81);");
    }


    template <class Reply, class Request>
    void post(uint64_t code, Request request, const std::function<void(const Reply&)>& read) {
        postAndRead<Reply>(code, request, read);
    }

    // Posts the request and returns a copy of its reply's bytes.
    template <class Reply, class Request>
    Reply post(uint64_t code, Request request) {
        Reply copy{};
        post<Reply>(code, request, [&](const Reply& reply) { copy = reply; });
        return copy;
    }

    zk::log::Capture capture;
};

}  // namespace copyinfotest
