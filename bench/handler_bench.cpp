// The catalogue as request handlers use it, against hand-written SQLite C API
// statements doing the same row work on the same catalogue file in the same run:
//
//   read      a served read through post (0x0D000027), a new wrapper each time
//   counter   a counter draw through post (0x0D00005D), one transaction each
//   insert    a one-row insert of an archive file in a transaction of its own
//   commit    a chunk commit: one transaction adds the chunk, a second adds its
//             mapping and updates the chunk's sizes (synchronous NORMAL, FULL)
//   create    an archive file created through post (0x0D0001BD) for a
//             subclient whose copy does not encrypt: the key service's reads,
//             the client row, then the creating procedure in a transaction
//   by name   an archive file and its copy by name through post (0x0D000075):
//             the aged-data option, then the name procedure's query
//   stream    one backup stream's chunks through post on an archive file
//             created first: per chunk a new id (0x0D00009B), its registration
//             on the volume (0x0D000144) and its close with commit
//             (0x0D000197); by hand the counter draw, the chunk row, then one
//             transaction that commits the chunk, maps the piece and adds it
//             to the archive file copy, and the read-back (NORMAL, FULL)
//
// on catalogues of 10^4 and 10^6 archive files and chunks (filled by SQL in one
// transaction). The two paths take turns for several rounds; the median time
// of each counts. Prints time per operation, rates and ratio (family / raw).
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Db/Tbl/archChunk.h"
#include "Db/Tbl/archChunkMapping.h"
#include "Db/Tbl/archFile.h"
#include "bench/RawStatements.h"
#include "frame/ArchiveManagerHX.h"
#include "platform/base/LocalDeployment.h"
#include "platform/db/DBCatalog.h"
#include "platform/db/DBConnection.h"
#include "platform/net/InProcessNetwork.h"
#include "platform/net/ZkSessionSend.h"
#include "platform/net/zksDatabuf.h"
#include "platform/settings/Settings.h"
#include "service/archfilecreation/CreationMsgs.h"
#include "service/archfiles/CopyPrecedenceMsgs.h"
#include "service/chunks/ChunkIdMsgs.h"
#include "service/chunks/CloseChunkMsgs.h"

namespace {

// Odd, so that the median is a time really measured: the third of five after sorting.
constexpr int kRounds = 5;

// Ends the process through std::exit, without unwinding the stack. Operations call it from deep
// inside a measurement and rely on it not coming back.
[[noreturn]] void fail(const char* what, const char* detail) {
    std::fprintf(stderr, "handler_bench: %s: %s\n", what, detail);
    std::exit(1);
}

// A steady clock does not jump when the system time is set. Its starting point is arbitrary, so
// the value has meaning just as a difference of two calls.
double nowMicros() {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// ---- the hand-written side ----------------------------------------------

// The hand-written side: the catalogue set up as the library sets up its own.
struct Raw : bench::RawStatements {
    // The synchronous setting belongs to the connection and not to the file, so it is set here for
    // the raw side and apart from that for the library's pooled connections.
    explicit Raw(const std::string& path)
        : RawStatements("handler_bench", path, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL") {}
};

// ---- the catalogue ----------------------------------------------------------

constexpr int kCopy = 101;

// This id and the two below must agree with the literals in fill: client 5, subclient 7 and its
// instance 3. If they drift apart, the requests by name and the create requests look for rows that
// do not exist.
constexpr int kClient = 5;
constexpr int kInstance = 3;
constexpr int kApp = 7;

// archive files (valid, of subclient 7 of client 5), their copies, chunks and
// mappings 1..rows, in one transaction; the subclient, its client and copy 101.
void fill(Raw& raw, long long rows) {
    std::string n = std::to_string(rows);
    // A recursive query that counts from 1 to rows: with n = 3 it yields 1, 2, 3. Put before an
    // INSERT ... SELECT it lets SQLite make the rows itself, with no round of bindings per row.
    std::string series = "WITH RECURSIVE s(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM s WHERE x < " + n + ") ";
    // The release 14 of the client is checked again by rawCreate, and the names of the columns
    // here decide which filters of the query by name match.
    static const char* const kSingles[] = {
        "INSERT INTO APP_Client (id, name, releaseId) VALUES (5, 'client5', 14)",
        "INSERT INTO APP_Application (id, clientId, appTypeId, instance) VALUES (7, 5, 4, 3)",
        "INSERT INTO archGroupCopy (id, archGroupId, copy, name) VALUES (101, 10, 1, 'primary')",
    };
    // Row x of each table belongs to file x, so a request for file x finds its copy. jobId is an
    // integer division: files 1 to 49 get job 0, files 50 to 99 job 1. The copy flags run from 0
    // to 3 and so never hold the bit 0x100, which the query by name filters out.
    static const char* const kInserts[] = {
        "INSERT INTO archFile (id, name, quadrelId, archGroupId, objName1, flags, appId, cTime, jobId, isValid) "
        "SELECT x, 'file' || x, 2, 10, 'object', 0, 7, 1700000000, x / 50, 1 FROM s",
        "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, flags, isValid, physicalSize) "
        "SELECT x, 2, 101, x % 4, 1, x * 10 FROM s",
        "INSERT INTO archChunk (id, quadrelId, volumeId, cclip, physicalSize) SELECT x, 2, x % 100, 'clip', 4096 FROM s",
        "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkQuadrelId, physicalSize) "
        "SELECT x, x, 2, 101, 2, 4096 FROM s",
    };
    // One transaction around all the inserts makes SQLite commit once instead of once per
    // statement, which matters at a million rows per table.
    raw.exec("BEGIN IMMEDIATE");
    for (const char* insert : kSingles) raw.exec(insert);
    for (const char* insert : kInserts) raw.exec((series + insert).c_str());
    raw.exec("COMMIT");
}

// The pooled connections' durability (the layer opens them at NORMAL).
void setLayerSynchronous(const char* mode) {
    // The leases are kept until the function ends. Given back inside the loop, the same connection
    // could be handed out again and the others would keep their old setting.
    std::vector<zk::db::ConnectionLease> leases;
    for (int i = 0; i < 4; ++i) {
        int code = 0;
        std::string error;
        leases.push_back(zk::db::acquireConnection(code, error));
        if (!leases.back()) fail("connection", error.c_str());
        if (leases.back().get()->exec((std::string("PRAGMA synchronous = ") + mode).c_str(), error))
            fail("pragma", error.c_str());
    }
}

// ---- the operations -------------------------------------------------------

struct CopyExistsRequest {
    // Posted as plain memory: four 64-bit words, 32 bytes with no padding. Order and width of the
    // fields are therefore part of the request.
    uint64_t archFileId, unread, quadrelId, archCopyId;
};

// The order of the members matters, since they are initialised from top to bottom. raw must be
// open before the initialisers below prepare statements on it, and net and sessionSend must exist
// before the objects that take their addresses. The catalogue's tables must exist as well, because
// preparing a statement looks them up. The statements belong to raw, which finalizes them in its
// destructor.
struct Bench {
    long long rows;
    Raw raw;
    InProcessNetwork net{"mediaagent1"};
    ZkSessionSend sessionSend{&net};
    ArchiveManagerHX session{&sessionSend};
    // Two separate ranges of ids on the same table. With 10,000 rows the family path starts at
    // 10,001 and the raw path at 1,000,010,000, so neither meets the other's chunks or the filled
    // ones.
    long long nextChunkFamily, nextChunkRaw;
    // Shared by both paths and by the operations that pick a file or make a name. Picking a file
    // turns 0, 1, 2 into the files 1, 7920, 5839 at 10,000 rows; making a name uses the number
    // itself, so the two paths do not produce the same name.
    unsigned spread = 0;

    Bench(long long rows, const std::string& path)
        : rows(rows), raw(path), nextChunkFamily(rows + 1), nextChunkRaw(1000000000LL + rows) {}

    // A pseudo-random archive file of the catalogue.
    long long someFile() { return (static_cast<long long>(spread++) * 7919) % rows + 1; }

    // The reply's first byte must be 1, which is what the filled catalogue should give for any
    // file from 1 to rows. The replies are cleared at the end because the next call expects to
    // find exactly one.
    void familyRead() {
        CopyExistsRequest request{static_cast<uint64_t>(someFile()), 0, kLocalDeployment, kCopy};
        zksDatabuf buffer{sizeof request, sizeof request, 0, &request};
        session.post(0x0D000027, 0, &buffer);
        if (net.replies().size() != 1 || net.replies()[0].bytes.empty() || net.replies()[0].bytes[0] != 1)
            fail("read", "no copy found");
        net.clearReplies();
    }

    sqlite3_stmt* rawSelect = raw.prepare(
        "SELECT archFileId, quadrelId, archCopyId, flags, isValid, streamNum, lastChunkNumber, physicalSize, "
        "logicalSize, drivePoolId, encRSA, encKeyType, encKey, modifiedTime, mediaType, agedBy, encKeyId, unCompSize "
        "FROM archFileCopy WHERE archFileId = ? AND quadrelId = ? AND archCopyId = ?");
    // run with wantRow leaves the statement standing on its row, since a reset would take the
    // columns away. The reset therefore comes here, after the last column is read.
    void rawRead() {
        sqlite3_bind_int(rawSelect, 1, int(someFile()));
        sqlite3_bind_int(rawSelect, 2, kLocalDeployment);
        sqlite3_bind_int(rawSelect, 3, kCopy);
        raw.run(rawSelect, true);
        long long values[18];
        char encKey[1025];
        for (int c = 0; c < 18; ++c) {
            // Column 12, counted from 0, is encKey, the one text among the 18. It is copied into a
            // buffer, with a null turned into an empty text; values[12] stays unset and is not
            // read.
            if (c == 12) {
                const unsigned char* text = sqlite3_column_text(rawSelect, c);
                std::snprintf(encKey, sizeof encKey, "%s", text ? reinterpret_cast<const char*>(text) : "");
            } else {
                values[c] = sqlite3_column_int64(rawSelect, c);
            }
        }
        if (values[0] <= 0) fail("read", encKey);
        sqlite3_reset(rawSelect);
    }

    // Needs no request body. A reply of 0 means success here, unlike the read above, where 1 is
    // the good answer.
    void familyDraw() {
        session.post(0x0D00005D, 0, nullptr);
        if (net.replies().size() != 1 || net.replies()[0].as<uint64_t>() != 0) fail("draw", "refused");
        net.clearReplies();
    }

    // Begin and commit are prepared once and shared by the raw operations that write. IMMEDIATE
    // takes the write lock at the start, so what a transaction reads cannot be changed by another
    // writer before it commits.
    sqlite3_stmt* rawBegin = raw.prepare("BEGIN IMMEDIATE");
    sqlite3_stmt* rawCommit = raw.prepare("COMMIT");
    sqlite3_stmt* rawCounter = raw.prepare("SELECT id, name, next_h, next_l FROM NBCounter WHERE name = ?");
    sqlite3_stmt* rawCounterStep = raw.prepare("UPDATE NBCounter SET next_h = ?, next_l = ? WHERE name = ?");
    // For a counter that has no row yet: the draw that creates it counts as number 1, so the
    // stored next value is 2.
    sqlite3_stmt* rawCounterNew = raw.prepare("INSERT INTO NBCounter (name, next_h, next_l) VALUES (?, 0, 2)");
    // Reads the counter and stores the next value inside one transaction, so that two draws cannot
    // see the same number.
    void rawDraw() {
        static const char kName[] = "Bench_Counter";
        raw.run(rawBegin);
        sqlite3_bind_text(rawCounter, 1, kName, -1, SQLITE_STATIC);
        if (sqlite3_step(rawCounter) == SQLITE_ROW) {
            // Joins two 32-bit halves: high 1 and low 0 make 4,294,967,296. The low half goes
            // through unsigned because it may be stored as a negative int: a stored -1 has to
            // count as 4,294,967,295, and without the cast its sign would spill into the high
            // half.
            long long value = (static_cast<long long>(sqlite3_column_int(rawCounter, 2)) << 32) |
                              static_cast<unsigned>(sqlite3_column_int(rawCounter, 3));
            sqlite3_reset(rawCounter);
            // Splits the next value again, with the carry: after 4,294,967,295 the halves become
            // high 1, low 0.
            sqlite3_bind_int(rawCounterStep, 1, int((value + 1) >> 32));
            sqlite3_bind_int(rawCounterStep, 2, int(value + 1));
            sqlite3_bind_text(rawCounterStep, 3, kName, -1, SQLITE_STATIC);
            raw.run(rawCounterStep);
        } else {
            sqlite3_reset(rawCounter);
            sqlite3_bind_text(rawCounterNew, 1, kName, -1, SQLITE_STATIC);
            raw.run(rawCounterNew);
        }
        raw.run(rawCommit);
    }

    // Two overloads, because the text for an error code comes from the object that reported it: a
    // table here, a transaction below.
    static void check(DBtable& table, int rc, const char* what) {
        if (rc) fail(what, table.getErrorStr(rc));
    }
    static void check(DBtran& tran, int rc, const char* what) {
        if (rc) fail(what, tran.getErrorStr(rc));
    }

    // Commits on its own for each row, so the time includes a whole transaction. No id is set on
    // the row here; the raw counterpart works one out with a query of its own.
    void familyInsert() {
        DBtran tran;
        check(tran, tran.startTran(), "begin");
        ArchFile file(&tran);
        ArchFile_t row;
        std::snprintf(row.name, sizeof row.name, "new%u", spread++);
        row.quadrelId = kLocalDeployment;
        row.archGroupId = 10;
        std::strcpy(row.objName1, "object");
        row.appId = 7;
        row.cTime = 1700000000;
        file.setValues(&row);
        check(file, file.rowInsert(true), "insert");
        check(tran, tran.commitTran(), "commit");
    }

    // Returns one row even for an empty table, where MAX is null and COALESCE makes the id 1. That
    // is what run needs when it is told to expect a row.
    sqlite3_stmt* rawNextFile = raw.prepare("SELECT COALESCE(MAX(id), 0) + 1 FROM archFile");
    sqlite3_stmt* rawInsertFile = raw.prepare(
        "INSERT INTO archFile (id, name, quadrelId, archGroupId, objName1, flags, appId, fileType, cTime, jobId, "
        "backupLevel, isValid, cloudId, contentIndexTime, nPushedItems) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // The highest id is read after BEGIN IMMEDIATE and used before the commit, so no other writer
    // can take the same id in between.
    void rawInsert() {
        char name[32];
        std::snprintf(name, sizeof name, "new%u", spread++);
        raw.run(rawBegin);
        raw.run(rawNextFile, true);
        long long id = sqlite3_column_int64(rawNextFile, 0);
        sqlite3_reset(rawNextFile);
        const long long numbers[] = {kLocalDeployment, 10, 0, 7, 0, 1700000000, 0, 0, 0, 0, 0, 0};
        sqlite3_bind_int64(rawInsertFile, 1, id);
        // SQLITE_STATIC makes SQLite keep the pointer and not a copy. The array lives until the
        // statement has run, and the next call binds its own name before it steps again.
        sqlite3_bind_text(rawInsertFile, 2, name, -1, SQLITE_STATIC);
        sqlite3_bind_int64(rawInsertFile, 3, numbers[0]);
        sqlite3_bind_int64(rawInsertFile, 4, numbers[1]);
        sqlite3_bind_text(rawInsertFile, 5, "object", -1, SQLITE_STATIC);
        // Parameters 1, 2 and 5 are the id and the two texts, which shifts the rest: parameter c
        // takes numbers[c - 4]. Parameter 7, appId, gets numbers[3] = 7, and parameter 15 gets
        // numbers[11].
        for (int c = 6; c <= 15; ++c) sqlite3_bind_int64(rawInsertFile, c, numbers[c - 4]);
        raw.run(rawInsertFile);
        raw.run(rawCommit);
    }

    // Uses the subclient, client, instance and copy that fill wrote. startStream calls it too, to
    // make the file that the stream's chunks belong to.
    void familyCreate() {
        ZKA_CreateArchiveFileReq110_t request;
        ArchiveFileCreationFields_t& f = request.fields;
        char name[32];
        std::snprintf(name, sizeof name, "created%u", spread++);
        f.head.quadrelId = kLocalDeployment;
        f.head.archGroupId = 10;
        f.appId = kApp;
        f.keyQuadrelId = kLocalDeployment;
        f.archCopyId = kCopy;
        f.jobId = 9;
        f.name = name;
        f.fileType = 1;
        f.backupLevel = 1;
        f.clientId = kClient;
        f.appTypeId = 4;
        f.instanceId = kInstance;
        request.cTime = 1700000000;
        zksDatabuf buffer{sizeof request, sizeof request, 0, &request};
        session.post(0x0D0001BD, 0, &buffer);
        if (net.replies().size() != 1 || net.replies()[0].as<ZKA_CreateArchiveFileResp110_t>().status != 0)
            fail("create", "refused");
        net.clearReplies();
    }

    // What the key service reads of a subclient and copy, and the client row.
    sqlite3_stmt* rawSubclient = raw.prepare("SELECT clientId, appTypeId FROM APP_Application WHERE id = ?");
    sqlite3_stmt* rawCopyStore = raw.prepare("SELECT SIDBStoreId FROM archGroupCopy WHERE id = ?");
    // fill writes no properties for the client or the subclient, so these two queries normally
    // find nothing. They are run through drain, which accepts an empty result.
    sqlite3_stmt* rawClientProps = raw.prepare(
        "SELECT attrName, attrVal FROM APP_ClientProp WHERE componentNameId = ? AND modified = 0 ORDER BY id");
    sqlite3_stmt* rawSubclientProps = raw.prepare(
        "SELECT attrName, attrVal FROM APP_SubClientProp WHERE componentNameId = ? AND modified = 0 ORDER BY id");
    sqlite3_stmt* rawClient = raw.prepare(
        "SELECT id, name, simOperatingSystemId, net_hostname, client_password, refTime, modified, offlineEntity, "
        "offlineTimeStamp, hxHostName, clientDescription, jobResultDir, clientSkewTime, zkdPort, evmgrcPort, status, "
        "releaseId, spaceCheckFlags, qdpId, qdpTime, origQDId, GUID, specialClientFlags, displayName FROM APP_Client "
        "WHERE id = (SELECT clientId FROM APP_Application WHERE id = ?)");
    // Gives no row on an empty table, and run would then fail. It relies on fill having written
    // archive files first.
    sqlite3_stmt* rawLastFile = raw.prepare("SELECT id FROM archFile ORDER BY id DESC LIMIT 1");
    sqlite3_stmt* rawCreateFile = raw.prepare(
        "INSERT INTO archFile (id, name, quadrelId, archGroupId, flags, appId, fileType, cTime, jobId, backupLevel,"
        " isValid) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    sqlite3_stmt* rawCreateCopy = raw.prepare(
        "INSERT INTO archFileCopy (archFileId, quadrelId, archCopyId, flags, isValid, encRSA, encKeyType, encKey,"
        " encKeyId, modifiedTime) VALUES (?, ?, ?, ?, 1, ?, ?, ?, ?, ?)");

    // Steps through every row and resets.
    void drain(sqlite3_stmt* stmt) {
        int rc;
        // The first step may already report the end, so a query without rows passes. run would
        // stop the benchmark there if it were told to expect a row.
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) fail(sqlite3_sql(stmt), sqlite3_errmsg(raw.db()));
        sqlite3_reset(stmt);
    }
    // The reads come first and outside a transaction; the write lock is held just for finding the
    // id and inserting the file and its copy. Both rows go in with one commit, so a file never
    // stands without its copy.
    void rawCreate() {
        char name[32];
        std::snprintf(name, sizeof name, "created%u", spread++);
        sqlite3_bind_int(rawSubclient, 1, kApp);
        raw.run(rawSubclient, true);
        const int clientId = sqlite3_column_int(rawSubclient, 0);
        sqlite3_reset(rawSubclient);
        sqlite3_bind_int(rawCopyStore, 1, kCopy);
        drain(rawCopyStore);
        sqlite3_bind_int(rawClientProps, 1, clientId);
        drain(rawClientProps);
        sqlite3_bind_int(rawSubclientProps, 1, kApp);
        drain(rawSubclientProps);
        sqlite3_bind_int(rawClient, 1, kApp);
        raw.run(rawClient, true);
        // Column 16, counted from 0, is releaseId, and fill gave the client release 14. Another
        // value means that the wrong row or the wrong column was read.
        if (sqlite3_column_int(rawClient, 16) != 14) fail("create", "no client release");
        sqlite3_reset(rawClient);
        raw.run(rawBegin);
        raw.run(rawLastFile, true);
        const long long id = sqlite3_column_int64(rawLastFile, 0) + 1;
        sqlite3_reset(rawLastFile);
        // Entry c goes to parameter c + 1. Entry 1 is a placeholder that keeps this count in step:
        // parameter 2 is the name, which is bound as text below.
        const long long fileValues[] = {id, 0, kLocalDeployment, 10, 0, kApp, 1, 1700000000, 9, 1, 1};
        for (int c = 0; c < 11; ++c)
            if (c != 1) sqlite3_bind_int64(rawCreateFile, c + 1, fileValues[c]);
        sqlite3_bind_text(rawCreateFile, 2, name, -1, SQLITE_STATIC);
        raw.run(rawCreateFile);
        // The same scheme with the gap at entry 6, since parameter 7 is the text encKey. The
        // column isValid has no entry because the statement itself sets it to 1.
        const long long copyValues[] = {id, kLocalDeployment, kCopy, 0, 0, 0, 0, 0, 1700000000};
        for (int c = 0; c < 9; ++c)
            if (c != 6) sqlite3_bind_int64(rawCreateCopy, c + 1, copyValues[c]);
        sqlite3_bind_text(rawCreateCopy, 7, "", -1, SQLITE_STATIC);
        raw.run(rawCreateCopy);
        raw.run(rawCommit);
    }

    // The request carries the address of the name and not its characters, so the caller's array
    // must stay alive until post returns.
    struct NameRequest {
        uint64_t clientId, instanceId, quadrelId;
        int64_t copyPrecedence;
        const char* name;
    };
    void familyByName() {
        char name[32];
        std::snprintf(name, sizeof name, "file%lld", someFile());
        NameRequest request{kClient, kInstance, kLocalDeployment, 0, name};
        zksDatabuf buffer{sizeof request, sizeof request, 0, &request};
        session.post(0x0D000075, 0, &buffer);
        if (net.replies().size() != 1 || net.replies()[0].as<ZKA_GetAfileIdByNameDBCopyPrecResp_t>().status != 0)
            fail("by name", name);
        net.clearReplies();
    }

    sqlite3_stmt* rawGlobalParam =
        raw.prepare("SELECT id, name, value, created, modified FROM NBGlobalParam WHERE name = ? ORDER BY id LIMIT 1");
    // Most filters come as a pair of the form "? = 0 OR column = ?", where a first value of 0
    // switches the filter off. One prepared statement thus serves different combinations of
    // subclient, instance, client and copy. The outer joins keep a file whose application or
    // stream row is missing and give 0 for the columns they lack.
    sqlite3_stmt* rawByName = raw.prepare(
        "SELECT AF.id, AF.jobId, AF.quadrelId, AF.appId, COALESCE(APP.appTypeId, 0), AF.cTime, "
        "AF.archGroupId, AFC.archCopyId, AFC.streamNum, COALESCE(S.mediaGroupId, 0), AF.name, 0 "
        "FROM archFile AF "
        "JOIN archFileCopy AFC ON AFC.archFileId = AF.id AND AFC.quadrelId = AF.quadrelId "
        "JOIN archGroupCopy AGC ON AGC.id = AFC.archCopyId "
        "LEFT JOIN APP_Application APP ON APP.id = AF.appId "
        "LEFT JOIN archStream S ON S.archGroupCopyId = AFC.archCopyId AND S.stream = AFC.streamNum "
        "WHERE AF.isValid > 0 AND AFC.isValid > 0 "
        "AND (? = 0 OR AF.appId = ?) AND (? = 0 OR APP.instance = ?) AND (? = 0 OR APP.clientId = ?) "
        "AND (? > 0 OR (AFC.flags & ?) = 0) AND (? <= 0 OR AGC.copy = ?) AND AF.name = ? "
        "ORDER BY AF.id, AF.quadrelId, AGC.copy");
    void rawByNameRead() {
        char name[32];
        std::snprintf(name, sizeof name, "file%lld", someFile());
        sqlite3_bind_text(rawGlobalParam, 1, "ShowAgedDataOption", -1, SQLITE_STATIC);
        drain(rawGlobalParam);
        // Two values per filter: subclient 0 means any, instance 3 and client 5 are applied, 0
        // with 0x100 leaves out copies that carry this flag, and copy 0 means any. The name
        // follows as parameter 11.
        const long long params[] = {0, 0, kInstance, kInstance, kClient, kClient, 0, 0x100, 0, 0};
        for (int c = 0; c < 10; ++c) sqlite3_bind_int64(rawByName, c + 1, params[c]);
        sqlite3_bind_text(rawByName, 11, name, -1, SQLITE_STATIC);
        // Stays 0 when no row comes back, which the check after the loop turns into a failure.
        // With several rows the last one counts.
        int found = 0;
        while (sqlite3_step(rawByName) == SQLITE_ROW) {
            found = sqlite3_column_int(rawByName, 0);
            std::snprintf(name, sizeof name, "%s", reinterpret_cast<const char*>(sqlite3_column_text(rawByName, 10)));
        }
        sqlite3_reset(rawByName);
        if (found <= 0) fail("by name", name);
    }

    void familyCommit() {
        long long id = nextChunkFamily++;
        {
            // The inner block ends the life of the first transaction object before the second one
            // is started.
            DBtran tran;
            check(tran, tran.startTran(), "begin");
            ArchChunk chunk(&tran);
            ArchChunk_t row;
            row.id = id;
            row.quadrelId = kLocalDeployment;
            row.volumeId = 70;
            row.createTime = 1700000000;
            std::strcpy(row.cclip, "clip");
            chunk.setValues(&row);
            check(chunk, chunk.rowInsert(true), "chunk");
            check(tran, tran.commitTran(), "commit");
        }
        DBtran tran;
        check(tran, tran.startTran(), "begin");
        ArchChunkMapping mapping(&tran);
        ArchChunkMapping_t row;
        row.archChunkId = id;
        // Spreads the mappings over the filled files and stays within 1 to rows: with 10,000 rows,
        // chunk 10,001 goes to file 2.
        row.archFileId = int(id % rows) + 1;
        row.quadrelId = kLocalDeployment;
        row.archCopyId = kCopy;
        row.chunkQuadrelId = kLocalDeployment;
        row.physicalSize = 4096;
        mapping.setValues(&row);
        check(mapping, mapping.rowInsert(true), "mapping");
        ArchChunk chunk(&tran);
        // Limits the update that follows to the chunk just added. The condition has to be set
        // before rowUpdate is called.
        chunk.setWhere("id = %lld and quadrelId = %d", id, kLocalDeployment);
        // The LL suffixes matter: the values pass through a format with %lld, which needs
        // arguments of 64 bits.
        check(chunk, chunk.rowUpdate("physicalSize = %lld, logicalSize = %lld, flags = %d", 4096LL, 4096LL, 1),
              "close");
        check(tran, tran.commitTran(), "commit");
    }

    // Shared by the chunk commit and the stream. Both sizes start at 0, so a size other than 0
    // shows that the later update has run.
    sqlite3_stmt* rawInsertChunk = raw.prepare(
        "INSERT INTO archChunk (id, quadrelId, volumeId, fileMarkerNo, createTime, version, cclip, physicalSize, "
        "logicalSize, writeTime, flags, modifiedTime, hwEncKey, agedBy, origQDId) "
        "VALUES (?, ?, ?, 0, ?, 0, ?, 0, 0, 0, 0, 0, '', 0, 0)");
    sqlite3_stmt* rawInsertMapping = raw.prepare(
        "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, physicalOffset, "
        "logicalOffset, physicalSize, logicalSize, flags, modifiedTime, dedupedSize, agedBy, chunkQuadrelId, jobId, "
        "unCompSize) VALUES (?, ?, ?, ?, 0, 0, 0, ?, 0, 0, 0, 0, 0, ?, 0, 0)");
    sqlite3_stmt* rawCloseChunk = raw.prepare(
        "UPDATE archChunk SET physicalSize = ?, logicalSize = ?, flags = ? WHERE id = ? and quadrelId = ?");
    // The same two transactions as familyCommit, in the same order, so both paths pay for two
    // commits per chunk.
    void rawCommitChunk() {
        long long id = nextChunkRaw++;
        raw.run(rawBegin);
        sqlite3_bind_int64(rawInsertChunk, 1, id);
        sqlite3_bind_int(rawInsertChunk, 2, kLocalDeployment);
        sqlite3_bind_int(rawInsertChunk, 3, 70);
        sqlite3_bind_int(rawInsertChunk, 4, 1700000000);
        sqlite3_bind_text(rawInsertChunk, 5, "clip", -1, SQLITE_STATIC);
        raw.run(rawInsertChunk);
        raw.run(rawCommit);
        raw.run(rawBegin);
        sqlite3_bind_int64(rawInsertMapping, 1, id);
        sqlite3_bind_int(rawInsertMapping, 2, int(id % rows) + 1);
        sqlite3_bind_int(rawInsertMapping, 3, kLocalDeployment);
        sqlite3_bind_int(rawInsertMapping, 4, kCopy);
        sqlite3_bind_int64(rawInsertMapping, 5, 4096);
        sqlite3_bind_int(rawInsertMapping, 6, kLocalDeployment);
        raw.run(rawInsertMapping);
        sqlite3_bind_int64(rawCloseChunk, 1, 4096);
        sqlite3_bind_int64(rawCloseChunk, 2, 4096);
        sqlite3_bind_int(rawCloseChunk, 3, 1);
        sqlite3_bind_int64(rawCloseChunk, 4, id);
        sqlite3_bind_int(rawCloseChunk, 5, kLocalDeployment);
        raw.run(rawCloseChunk);
        // An UPDATE that matches no row still ends with SQLITE_DONE, so run cannot notice it. The
        // count of changed rows does.
        if (sqlite3_changes(raw.db()) != 1) fail("close", "no chunk");
        raw.run(rawCommit);
    }

    // ---- one backup stream ----

    long long streamFile = 0;
    // Moved on by the family path alone; the raw path stores whatever it finds here.
    long long streamOffset = 0;

    // Posts one request and returns its single reply by value. The reply is taken out before the
    // queue is cleared, because it could not be read afterwards. Status fields differ by reply
    // type, so checking them is left to the caller.
    template <class Resp>
    Resp postFor(uint64_t code, void* request, size_t size, const char* what) {
        zksDatabuf buffer{size, size, 0, request};
        session.post(code, 0, &buffer);
        if (net.replies().size() != 1) fail(what, "no reply");
        Resp reply = net.replies()[0].as<Resp>();
        net.clearReplies();
        return reply;
    }
    // The stream's archive file, created through post; its chunks follow it,
    // with ids from the chunk counter above every chunk of the catalogue.
    void startStream() {
        // Must come first: the search below takes the file with the highest id as the one just
        // created.
        familyCreate();
        // High half 1 and low half 0 set the counter to 4,294,967,296. That lies above the filled
        // chunks and above both ranges of the chunk commits, the higher of which starts near
        // 1,000,000,000. Deleting first avoids a second row of the same name.
        raw.exec("DELETE FROM NBCounter WHERE name = 'Chunk_Counter';"
                 " INSERT INTO NBCounter (name, next_h, next_l) VALUES ('Chunk_Counter', 1, 0)");
        ArchFile file(nullptr);
        file.setOrderBy("id DESC");
        file.setTop(1);
        check(file, getOneRow(file, false, -1, 0), "stream file");
        streamFile = file.getDataPtr()->id;
    }
    // The id from the first reply links the three requests: it is registered on volume 70 and then
    // closed with one piece of the stream's file. A refusal at either later step ends the
    // benchmark.
    void familyStreamChunk() {
        const long long id = postFor<ZKA_GetNewChunkIdResp_t>(0x0D00009B, nullptr, 0, "new chunk id").archChunkId;
        ZKA_SetVolumeIdForChunk80Req_t registration;
        registration.archChunkId = id;
        registration.archFileId = static_cast<uint64_t>(streamFile);
        registration.quadrelId = kLocalDeployment;
        registration.archCopyId = kCopy;
        registration.volumeId = 70;
        if (postFor<ZKA_SetVolumeIdForChunk80Resp_t>(0x0D000144, &registration, sizeof registration, "register")
                .status != 0)
            fail("register", "refused");
        CloseChunkArchFile110Msg_t piece;
        piece.archFileId = static_cast<uint64_t>(streamFile);
        piece.physicalOffset = piece.logicalOffset = streamOffset;
        piece.physicalSize = piece.logicalSize = piece.unCompSize = 4096;
        // The next piece starts where this one ends: 0, 4096, 8192 and so on. The piece above
        // already holds its own offsets, so moving on before the close is posted does not change
        // it.
        streamOffset += 4096;
        ZKA_CloseChunk110Req_t close;
        close.jobId = 9;
        close.quadrelId = kLocalDeployment;
        close.archCopyId = kCopy;
        close.archChunkId = id;
        close.volumeId = 70;
        // Must equal the number of pieces that archFiles points to. piece is a local object and
        // stays alive until the reply is back.
        close.archFileCount = 1;
        close.archFiles = &piece;
        close.mediaAgentId = kClient;
        if (postFor<ZKA_CloseChunkResp_t>(0x0D000197, &close, sizeof close, "close").status != 0)
            fail("close", "refused");
    }

    sqlite3_stmt* rawCommitStreamChunk = raw.prepare(
        "UPDATE archChunk SET volumeId = ?, fileMarkerNo = 0, createTime = ?, version = 0, physicalSize = ?,"
        " logicalSize = ?, writeTime = 0, flags = 0, modifiedTime = ?, hwEncKey = '' WHERE id = ? AND quadrelId = ?");
    // Numbered parameters let one value fill several columns: ?5 both offsets, ?6 the three sizes,
    // ?3 both quadrel ids. MAX without GROUP BY gives a row even when the file has no mapping yet,
    // so the first piece gets number 1 and the next one 2.
    sqlite3_stmt* rawMapStreamPiece = raw.prepare(
        "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, physicalOffset,"
        " logicalOffset, physicalSize, logicalSize, modifiedTime, chunkQuadrelId, unCompSize)"
        " SELECT ?1, ?2, ?3, ?4, COALESCE(MAX(chunkNumber), 0) + 1, ?5, ?5, ?6, ?6, ?7, ?3, ?6 FROM archChunkMapping"
        " WHERE archFileId = ?2 AND quadrelId = ?3 AND archCopyId = ?4");
    // Adds to the stored totals inside the statement, so the program need not read them first. The
    // one size ?1 goes to all three sums.
    sqlite3_stmt* rawAddStreamPiece = raw.prepare(
        "UPDATE archFileCopy SET lastChunkNumber = lastChunkNumber + 1, physicalSize = physicalSize + ?1,"
        " logicalSize = logicalSize + ?1, unCompSize = unCompSize + ?1, modifiedTime = ?2"
        " WHERE archFileId = ?3 AND quadrelId = ?4 AND archCopyId = ?5");
    sqlite3_stmt* rawReadBack = raw.prepare("SELECT physicalSize FROM archChunk WHERE id = ? AND quadrelId = ?");
    // Follows the family path's steps by hand: draw, insert the chunk, then commit, map and add up
    // in a second transaction, and read back.
    void rawStreamChunk() {
        // Done for its cost alone: the number drawn is not used, and the chunk's id comes from the
        // raw path's own range.
        rawDraw();
        const long long id = nextChunkRaw++;
        raw.run(rawBegin);
        sqlite3_bind_int64(rawInsertChunk, 1, id);
        sqlite3_bind_int(rawInsertChunk, 2, kLocalDeployment);
        sqlite3_bind_int(rawInsertChunk, 3, 70);
        sqlite3_bind_int(rawInsertChunk, 4, 1700000000);
        sqlite3_bind_text(rawInsertChunk, 5, "", -1, SQLITE_STATIC);
        raw.run(rawInsertChunk);
        raw.run(rawCommit);
        raw.run(rawBegin);
        // In the order of the statement's parameters: the five new values first, then the id and
        // the quadrel id that pick the row.
        const long long chunkValues[] = {70, 1700000000, 4096, 4096, 1700000000, id, kLocalDeployment};
        for (int c = 0; c < 7; ++c) sqlite3_bind_int64(rawCommitStreamChunk, c + 1, chunkValues[c]);
        raw.run(rawCommitStreamChunk);
        const long long pieceValues[] = {id, streamFile, kLocalDeployment, kCopy, streamOffset, 4096, 1700000000};
        for (int c = 0; c < 7; ++c) sqlite3_bind_int64(rawMapStreamPiece, c + 1, pieceValues[c]);
        raw.run(rawMapStreamPiece);
        const long long copyValues[] = {4096, 1700000000, streamFile, kLocalDeployment, kCopy};
        for (int c = 0; c < 5; ++c) sqlite3_bind_int64(rawAddStreamPiece, c + 1, copyValues[c]);
        raw.run(rawAddStreamPiece);
        raw.run(rawCommit);
        sqlite3_bind_int64(rawReadBack, 1, id);
        sqlite3_bind_int(rawReadBack, 2, kLocalDeployment);
        raw.run(rawReadBack, true);
        // The chunk was inserted with size 0, so 4096 can come only from the update in the second
        // transaction.
        if (sqlite3_column_int64(rawReadBack, 0) != 4096) fail("read back", "not committed");
        sqlite3_reset(rawReadBack);
    }
};

// ---- measuring ------------------------------------------------------------

double median(std::vector<double> values) {
    // values is a copy, so sorting leaves the caller's list alone. It must not be empty. The times
    // 9, 3, 5, 4 and 100 give 5, so one disturbed round does not shift the result.
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Microseconds per operation of each path: the median of the rounds, the paths taking turns.
std::pair<double, double> measure(int ops, const std::function<void()>& family, const std::function<void()>& raw) {
    std::vector<double> familyTimes, rawTimes;
    // One tenth of the work and at least one call, not timed: 200 operations get 21 calls of each
    // path. The calls alternate, so both start from equally warm caches.
    for (int i = 0; i < ops / 10 + 1; ++i) family(), raw();  // warm caches and statements
    for (int round = 0; round < kRounds; ++round) {
        double start = nowMicros();
        for (int i = 0; i < ops; ++i) family();
        // Dividing the time of the whole round keeps the clock's own cost and resolution out of
        // the figure for a single operation.
        familyTimes.push_back((nowMicros() - start) / ops);
        start = nowMicros();
        for (int i = 0; i < ops; ++i) raw();
        rawTimes.push_back((nowMicros() - start) / ops);
    }
    return {median(familyTimes), median(rawTimes)};
}

// Operations whose name starts with this text run (all when empty): a profile of one.
std::string g_only;

// Compares just as many characters as g_only has. An empty text compares none and so matches each
// name, while "chunk" picks both chunk commits.
bool selected(const char* name) { return std::strncmp(name, g_only.c_str(), g_only.size()) == 0; }

void report(const char* name, long long rows, std::pair<double, double> micros) {
    auto [family, raw] = micros;
    std::printf("%-22s %9lld %10.2f %10.2f %12.0f %12.0f %7.2f\n", name, rows, family, raw, 1e6 / family, 1e6 / raw,
                family / raw);
    // Shows the line as soon as it is measured, also when the output goes to a file or a pipe,
    // since the next operation may take long.
    std::fflush(stdout);
}

void runCatalogue(const std::string& folder, long long rows, int scale) {
    zk::db::CatalogPaths paths{folder + "/catalog-" + std::to_string(rows) + ".db",
                               folder + "/history-" + std::to_string(rows) + ".db"};
    zk::settings::set("Database", "CATALOG_PATH", paths.main);
    zk::settings::set("Database", "HISTORY_PATH", paths.history);
    std::string error;
    if (zk::db::createCatalog(paths, &error)) fail("cannot create a catalogue", error.c_str());
    // Opened after createCatalog, because the connection does not create a missing file and the
    // members prepare statements on existing tables. Preparing them needs no rows, so the filling
    // can follow.
    Bench bench(rows, paths.main);
    double start = nowMicros();
    fill(bench.raw, rows);
    // Goes to stderr so that the table on stdout stays free of progress messages.
    std::fprintf(stderr, "filled %lld rows per table in %.1f s\n", rows, (nowMicros() - start) / 1e6);

    auto run = [&](const char* name, int ops, const std::function<void()>& family, const std::function<void()>& raw) {
        if (selected(name)) report(name, rows, measure(ops, family, raw));
    };
    run("read through post", 20000 / scale, [&] { bench.familyRead(); }, [&] { bench.rawRead(); });
    run("counter draw (post)", 4000 / scale, [&] { bench.familyDraw(); }, [&] { bench.rawDraw(); });
    run("one-row insert", 4000 / scale, [&] { bench.familyInsert(); }, [&] { bench.rawInsert(); });
    run("create (post)", 2000 / scale, [&] { bench.familyCreate(); }, [&] { bench.rawCreate(); });
    run("by name (post)", 10000 / scale, [&] { bench.familyByName(); }, [&] { bench.rawByNameRead(); });
    run("chunk commit NORMAL", 2000 / scale, [&] { bench.familyCommit(); }, [&] { bench.rawCommitChunk(); });
    // Both stream measurements write to the file found here, so it has to exist before the first
    // of them.
    if (selected("stream")) bench.startStream();
    run("stream chunk NORMAL", 2000 / scale, [&] { bench.familyStreamChunk(); }, [&] { bench.rawStreamChunk(); });
    // Raises both sides alike, since a change on one would compare different durability. In WAL
    // mode FULL syncs the log at each commit, which NORMAL does not; the runs below therefore use
    // 200 operations instead of 2,000. The setting stays on, so the NORMAL runs have to come
    // before it.
    setLayerSynchronous("FULL");
    bench.raw.exec("PRAGMA synchronous = FULL");
    run("chunk commit FULL", 200 / scale, [&] { bench.familyCommit(); }, [&] { bench.rawCommitChunk(); });
    run("stream chunk FULL", 200 / scale, [&] { bench.familyStreamChunk(); }, [&] { bench.rawStreamChunk(); });
    // Drops the pooled connections that were raised to FULL and belong to this catalogue, so that
    // the next one starts with new ones.
    zk::db::closeIdleConnections();
}

}  // namespace

// For example, the arguments "10 chunk 10000" run a tenth of the operations, just the chunk
// commits, on the small catalogue. A first argument that is not a number reads as 0 and is raised
// to 1, so the counts are never divided by zero.
int main(int argc, char** argv) {
    // A scale above 1 divides the operation counts (a quick look); a second
    // argument runs only the operations whose name starts with it, a third
    // only the catalogues of at most that many rows (a profile of one).
    int scale = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1;
    if (argc > 2) g_only = argv[2];
    long long mostRows = argc > 3 ? std::atoll(argv[3]) : 1000000;
    char folderTemplate[] = "/tmp/archmgr-bench-XXXXXX";
    // mkdtemp writes the final name over the six X, so the template has to be an array that can be
    // changed and not a literal.
    if (!mkdtemp(folderTemplate)) fail("mkdtemp", "cannot make a folder");
    std::string folder = folderTemplate;
    zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", "0");
    std::printf("%-22s %9s %10s %10s %12s %12s %7s\n", "operation", "rows", "family us", "raw us", "family /s",
                "raw /s", "ratio");
    for (long long rows : {10000LL, 1000000LL})
        if (rows <= mostRows) runCatalogue(folder, rows, scale);
    // By now each runCatalogue has returned, and its Bench has closed the raw connection on the
    // way out.
    std::filesystem::remove_all(folder);
    std::printf("ratio = family time / raw time per operation (1.00 = as fast as the C API)\n");
    return 0;
}
