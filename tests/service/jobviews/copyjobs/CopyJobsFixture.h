#pragma once
// Storage policy 1 ('sp1') with primary copy 10, copy 20 fed from the primary,
// copy 30 fed from copy 20 and an inactive copy 40. Client 901 ('alpha') has
// subclient 301, client 902 ('beta') subclient 302.
// On copy 10: job 100 of subclient 301 (level 1, two data types, 10 + 5 bytes
// on media, backup size 40), waiting for copies 20 and 40; job 101 of
// subclient 302 (level 2, 7 bytes), waiting for copy 20 in a row out of play;
// job 102 of subclient 301 (level 64), aged. Job 100 lies on tape B500 and on
// disk medium 501 of mount path 'mp77', and has two archive checks on copy 10.
// The views of a copy can be stood in by rows of a test's own.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "frame/ArchiveManagerHX.h"
#include "platform/base/ArchBaseError.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/log/LogCapture.h"
#include "platform/mm/ErrorTrans.h"
#include "platform/seams/Seams.h"
#include "service/jobviews/CopyJobListRecords.h"
#include "tests/support/ProcedureStandIn.h"
#include "tests/support/TestCatalog.h"
#include "tests/support/TimeZone.h"

namespace copyjobs_test {

constexpr long long kStart100 = 1'780'000'000;
constexpr long long kStart101 = kStart100 + 3600;
constexpr long long kStart102 = kStart100 - 3600;

inline const std::string kSeed =
    "INSERT INTO archGroup (id, name, defaultCopy) VALUES (1, 'sp1', 10);"
    "INSERT INTO archGroupCopy (id, archGroupId, copy, name, isActive, sourceCopyId) VALUES"
    " (10, 1, 1, 'primary', 1, 0), (20, 1, 2, 'second', 1, 0), (30, 1, 3, 'third', 1, 20),"
    " (40, 1, 4, 'inactive', 0, 0);"
    "INSERT INTO APP_Client (id, name, displayName) VALUES (901, 'alpha', 'Alpha'), (902, 'beta', 'Beta');"
    "INSERT INTO APP_Application (id, clientId, appTypeId, subclientName) VALUES"
    " (301, 901, 33, 'sc1'), (302, 902, 5, 'sc2');"
    "INSERT INTO JMBkpStats (jobId, quadrelId, appId, bkpLevel, status, servStartDate, totalBackupSize) VALUES"
    " (100, 2, 301, 1, 1, 1780000000, 40), (101, 2, 302, 2, 1, 1780003600, 9),"
    " (102, 2, 301, 64, 1, 1779996400, 3);"
    "INSERT INTO JMJobDataStats (jobId, archGrpId, archGrpCopyId, dataType, quadrelId, appId, status, disabled,"
    " sizeOnMedia) VALUES"
    " (100, 1, 10, 1, 2, 301, 100, 0, 10), (100, 1, 10, 2, 2, 301, 100, 0, 5),"
    " (100, 1, 20, 1, 2, 301, 101, 0, 0), (100, 1, 40, 1, 2, 301, 101, 0, 0),"
    " (101, 1, 10, 1, 2, 302, 100, 0, 7), (101, 1, 20, 1, 2, 302, 102, 1, 0),"
    " (102, 1, 10, 1, 2, 301, 100, 256, 3);"
    "INSERT INTO archFile (id, quadrelId, archGroupId, fileType, jobId, isValid, name) VALUES"
    " (1000, 2, 1, 1, 100, 1, 'af1000');"
    "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, isValid) VALUES (1000, 2, 10, 1);"
    "INSERT INTO archChunk (id, quadrelId, volumeId) VALUES (5000, 2, 900), (5001, 2, 901);"
    "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkQuadrelId) VALUES"
    " (5000, 1000, 2, 10, 2), (5001, 1000, 2, 10, 2);"
    "INSERT INTO MMVolume (VolumeId, MediaId) VALUES (900, 500), (901, 501);"
    "INSERT INTO MMMedia (MediaId, BarCode, MediaTypeId) VALUES (500, 'B500', 1), (501, 'D501', 10001);"
    "INSERT INTO MMMediaLocation (MediaId, MountPathId) VALUES (501, 77);"
    "INSERT INTO MMMountPath (MountPathId, MountPathName) VALUES (77, 'mp77');"
    "INSERT INTO archCheckHistory (jobId, quadrelId, archCopyId, archCheckEndTime, archCheckStatus) VALUES"
    " (100, 2, 10, 50, 5), (100, 2, 10, 40, 1), (100, 2, 20, 45, 3);";

// The rows a stood-in view yields, every column null unless set.
class ViewRows {
public:
    explicit ViewRows(size_t columns) : m_columns(columns) {}
    zk::db::DBRowValues& add(std::initializer_list<std::pair<size_t, zk::db::DBValue>> values) {
        zk::db::DBRowValues& row = m_rows.emplace_back(m_columns);
        for (const auto& [column, value] : values) row[column] = value;
        return row;
    }
    zk::db::DBRowValues& last() { return m_rows.back(); }
    void clear() { m_rows.clear(); }
    const std::vector<zk::db::DBRowValues>& rows() const { return m_rows; }

private:
    size_t m_columns;
    std::vector<zk::db::DBRowValues> m_rows;
};

class CopyJobsTest : public zk::test::CatalogTest {
protected:
    void SetUp() override { ASSERT_EQ(catalog.exec(kSeed), 0); }
    void TearDown() override {
        zk::seams::resetAll();
        zk::db::faults::clearAll();
        ArchBaseError::setUnknownCodes({});
        ErrorTrans::setUnknownCodes({});
    }
    void sql(const std::string& text) { ASSERT_EQ(catalog.exec(text), 0) << text; }

    zk::test::TimeZone zone{"CET-1CEST,M3.5.0,M10.5.0/3"};
    zk::log::Capture log;
    ArchiveManagerHX hx{nullptr};
};

// Stands the view procedure in with the rows of a ViewRows for the object's lifetime.
class StoodInView {
public:
    StoodInView(const char* object, const ViewRows& rows) : m_standIn(object, &body) { current() = &rows; }
    ~StoodInView() { current() = nullptr; }

private:
    static const ViewRows*& current() {
        static const ViewRows* rows = nullptr;
        return rows;
    }
    static int body(zk::db::ProcCall& call) {
        for (const auto& row : current()->rows()) call.yield(row);
        return 0;
    }
    zk::test::ProcedureStandIn m_standIn;
};

// "quadrel:job" of each element, blank-separated.
template <class Container>
std::string keys(const Container& entries) {
    std::string text;
    for (const auto& entry : entries)
        text += (text.empty() ? "" : " ") + std::to_string(entry.jobKey.quadrelId) + ":" +
                std::to_string(entry.jobKey.jobId);
    return text;
}

}  // namespace copyjobs_test
