#pragma once
// A catalogue of archive files on media for the restore media predictions:
// storage policy 10 "SP-A" with copies 101 (number 1, "Primary") and 102
// (number 2, "Secondary"); media 1 "BC1" in library 7 "Lib7", 2 "BC2" (location
// 1: outside its library) and 3 "BC3" (location 3), under volumes 11, 12 and 13.
// Everything lies in deployment 2.
#include <cstdio>
#include <string>
#include <vector>

#include "service/afilequeries/RestoreMediaMsgs.h"
#include "tests/service/common/CommonTestKit.h"

namespace afilequeriestest {

constexpr uint64_t kQuadrel = 2;

// A chunk piece of an archive file: its chunk, the chunk's volume, the bytes
// of the file it holds, and the copy it belongs to.
struct Piece {
    int chunkId;
    int volumeId;
    long long offset;
    long long size;
    int copyId = 101;
};

class RestoreMediaTest : public commontest::CommonTest {
protected:
    void SetUp() override {
        CommonTest::SetUp();
        sql("INSERT INTO archGroup (id, name, defaultCopy) VALUES (10, 'SP-A', 101);"
            "INSERT INTO archGroupCopy (id, archGroupId, copy, name) VALUES (101, 10, 1, 'Primary'),"
            " (102, 10, 2, 'Secondary');"
            "INSERT INTO MMMedia (MediaId, BarCode, MediaTypeId, MediaLocation) VALUES (1, 'BC1', 5, 0),"
            " (2, 'BC2', 5, 1), (3, 'BC3', 6, 3);"
            "INSERT INTO MMVolume (VolumeId, MediaId) VALUES (11, 1), (12, 2), (13, 3);"
            "INSERT INTO MMMediaLocation (MediaId, LibraryId) VALUES (1, 7);"
            "INSERT INTO MMLibrary (LibraryId, AliasName) VALUES (7, 'Lib7');");
    }

    void subclient(int id, int appType, int backupSet, const std::string& name) {
        sql("INSERT INTO APP_Application (id, appTypeId, backupSet, subclientName, dataArchGrpID) VALUES (" +
            std::to_string(id) + ", " + std::to_string(appType) + ", " + std::to_string(backupSet) + ", '" + name +
            "', 10)");
    }

    // An archive file of a subclient and job with its chunk pieces; each copy
    // that a piece names is a valid copy of the file.
    void file(int id, int appId, int jobId, int fileType, int cTime, const std::vector<Piece>& pieces) {
        const std::string key = std::to_string(id) + ", " + std::to_string(kQuadrel);
        sql("INSERT INTO archFile (id, quadrelId, name, archGroupId, appId, fileType, cTime, jobId, isValid) VALUES (" +
            key + ", 'f" + std::to_string(id) + "', 10, " + std::to_string(appId) + ", " + std::to_string(fileType) +
            ", " + std::to_string(cTime) + ", " + std::to_string(jobId) + ", 1)");
        int number = 0;
        for (const Piece& p : pieces) {
            sql("INSERT OR IGNORE INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (" + key +
                ", " + std::to_string(p.copyId) + ", 1);"
                "INSERT OR IGNORE INTO archChunk (id, quadrelId, volumeId) VALUES (" + std::to_string(p.chunkId) +
                ", 2, " + std::to_string(p.volumeId) + ");"
                "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber,"
                " logicalOffset, logicalSize, chunkQuadrelId) VALUES (" + std::to_string(p.chunkId) + ", " + key +
                ", " + std::to_string(p.copyId) + ", " + std::to_string(++number) + ", " + std::to_string(p.offset) +
                ", " + std::to_string(p.size) + ", 2)");
        }
    }

    static std::vector<uint64_t> mediaIds(const std::vector<TMediaInfo>& list) {
        std::vector<uint64_t> ids;
        for (const TMediaInfo& entry : list) ids.push_back(entry.mediaId);
        return ids;
    }

    // Each entry whole, its fields joined by "|" in their order (flags in hex).
    static std::vector<std::string> wholeEntries(const std::vector<TMediaInfo>& list) {
        std::vector<std::string> entries;
        for (const TMediaInfo& e : list) {
            char flags[20];
            std::snprintf(flags, sizeof(flags), "%llx", static_cast<unsigned long long>(e.flags));
            const std::string fields[] = {std::to_string(e.mediaId), flags, std::to_string(e.mediaTypeId),
                                          std::to_string(e.spare), e.uniqueId, e.barcode, e.exportLocation,
                                          e.libraryName, std::to_string(e.subclientId), e.subclientName,
                                          std::to_string(e.containerId), e.containerName,
                                          std::to_string(e.storagePolicyId), e.storagePolicyName,
                                          std::to_string(e.copyPrecedence), std::to_string(e.copyId), e.copyName};
            std::string text;
            for (const std::string& f : fields) text += (text.empty() ? "" : "|") + f;
            entries.push_back(text);
        }
        return entries;
    }
};

}  // namespace afilequeriestest
