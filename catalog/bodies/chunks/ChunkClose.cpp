// Bodies of the chunk close: the three row-list cursors, which gather their
// rows into temporary tables of the close's connection call by call, and the
// procedures that their last calls run over the whole table. Every call of a
// close runs on its one transaction, so a list's rows live from its first
// call to its last, unseen by other connections. A connection keeps its
// temporary tables once made and empties them instead of dropping them, so
// that closes do not change its schema (which would make it prepare every
// statement again). An archive-file list sent in one call (a close of up to
// twenty pieces) goes straight to its procedure, without the table.
//
// archChunkClose commits the chunk: its row takes the close's values (a chunk
// that was never registered is added), each archive file gets the chunk as
// its next chunk number on the copy, and the copy adds the piece's sizes and
// flags. A piece the chunk already maps is left as it is, so a close that is
// sent again adds nothing twice. The silo procedure keeps the newest silo
// chunk per archive file and silo volume; the sub-store procedure adds object
// counts per archive file and sub-store, and answers -1 when a row names a
// sub-store the catalogue does not know.
//
// A chunk closed on a destination copy of auxiliary-copy jobs completes their
// work rows whose data it holds: each piece marks copied the rows of its
// archive file and copy whose logical range lies within the piece, whichever
// job, reader or state (a skipped row stays skipped). Rows are matched by
// logical range because a destination keeps the archive file's logical layout
// while its physical sizes may differ (compression, deduplication).
#include <algorithm>
#include <string>
#include <vector>

#include "catalog/bodies/rows/RowListRows.h"
#include "catalog/values/ChunkToReplicateStates.h"
#include "platform/base/LocalDeployment.h"
#include "platform/db/DBProcRegistry.h"

namespace archmgr::catalog {
namespace {

using namespace zk::db;

constexpr size_t kHwEncKeyChars = 114;  // archChunk.hwEncKey
constexpr long long kUnknownSubStore = -1;
constexpr const char* kSeparator = " UNION ALL\n";

// ---- Archive-file rows and the chunk's commit ----

constexpr const char* kEmptyFilesSql = "DELETE FROM temp.ArchFileInChunk";
constexpr const char* kCreateFilesSql =
    "CREATE TEMP TABLE IF NOT EXISTS ArchFileInChunk (archFileId INTEGER, physicalOffset BIGINT, logicalOffset BIGINT,"
    " physicalSize BIGINT, logicalSize BIGINT, flags INTEGER, primaryObjects INTEGER, secondaryObjects INTEGER,"
    " primaryObjSize BIGINT, secondaryObjSize BIGINT, primaryMetaDataSize BIGINT, secondaryMetaDataSize BIGINT,"
    " chunkNumber INTEGER, isLastChunk INTEGER, afc_flags INTEGER, copyId INTEGER, unCompSize BIGINT)";
constexpr const char* kInsertFileSql =
    "INSERT INTO temp.ArchFileInChunk VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr size_t kFileColumns = 17;

constexpr const char* kUpsertChunkSql =
    "INSERT INTO archChunk (id, quadrelId, volumeId, fileMarkerNo, createTime, version, physicalSize, logicalSize,"
    " writeTime, flags, modifiedTime, hwEncKey) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
    " ON CONFLICT (id, quadrelId) DO UPDATE SET volumeId = excluded.volumeId, fileMarkerNo = excluded.fileMarkerNo,"
    " createTime = excluded.createTime, version = excluded.version, physicalSize = excluded.physicalSize,"
    " logicalSize = excluded.logicalSize, writeTime = excluded.writeTime, flags = excluded.flags,"
    " modifiedTime = excluded.modifiedTime, hwEncKey = excluded.hwEncKey";
constexpr const char* kPiecesSql =
    "SELECT archFileId, physicalOffset, logicalOffset, physicalSize, logicalSize, afc_flags, unCompSize"
    " FROM temp.ArchFileInChunk ORDER BY rowid";
enum PieceColumn { kArchFileId, kPhysicalOffset, kLogicalOffset, kPhysicalSize, kLogicalSize, kAfcFlags, kUnCompSize };
constexpr const char* kInsertMappingSql =
    "INSERT INTO archChunkMapping (archChunkId, archFileId, quadrelId, archCopyId, chunkNumber, physicalOffset,"
    " logicalOffset, physicalSize, logicalSize, modifiedTime, chunkQuadrelId, unCompSize)"
    " SELECT ?1, ?2, ?3, ?4, COALESCE(MAX(chunkNumber), 0) + 1, ?5, ?6, ?7, ?8, ?9, ?3, ?10 FROM archChunkMapping"
    " WHERE archFileId = ?2 AND quadrelId = ?3 AND archCopyId = ?4"
    " ON CONFLICT (archChunkId, archFileId, quadrelId, chunkQuadrelId) DO NOTHING";
constexpr const char* kUpdateCopySql =
    "UPDATE archFileCopy SET lastChunkNumber = (SELECT chunkNumber FROM archChunkMapping WHERE archChunkId = ?1"
    " AND archFileId = ?2 AND quadrelId = ?3 AND chunkQuadrelId = ?3), physicalSize = physicalSize + ?5,"
    " logicalSize = logicalSize + ?6, unCompSize = unCompSize + MAX(?7, 0), flags = flags | ?8, modifiedTime = ?9"
    " WHERE archFileId = ?2 AND quadrelId = ?3 AND archCopyId = ?4";

// Inputs: copied, archive file, deployment, copy, the piece's logical offset
// and size, skipped.
constexpr const char* kWorkCopiedSql =
    "UPDATE ArchChunkToReplicate SET Status = ?1, streamReaderID = 0, ErrorCode = 0"
    " WHERE ArchFileId = ?2 AND QuadrelId = ?3 AND DestCopyId = ?4 AND LogicalOffset >= ?5"
    " AND LogicalOffset + LogicalSize <= ?5 + ?6 AND Status NOT IN (?1, ?7)";

// The inputs of archChunkClose in order.
enum CloseInput {
    kChunkId, kQuadrelId, kVolumeId, kFileMarkerNo, kCreateTime, kVersion, kChunkPhysicalSize, kChunkLogicalSize,
    kWriteTime, kFlags, kHwEncKey, kArchCopyId, kMediaAgentId, kCloseInputs
};

// A close that names no deployment closes the chunk of this catalogue's own,
// where its registration put it.
DBValue deploymentOf(const DBValue& quadrelId) {
    return asInt64(quadrelId) != 0 ? quadrelId : DBValue(kLocalDeployment);
}

int markWorkCopied(ProcCall& call, const DBRowValues& in, const DBValue& quadrelId, const DBRowValues& piece) {
    namespace state = chunktoreplicate;
    return call.exec(kWorkCopiedSql, {DBValue(static_cast<long long>(state::kCopied)), piece[kArchFileId], quadrelId,
                                      in[kArchCopyId], piece[kLogicalOffset], piece[kLogicalSize],
                                      DBValue(static_cast<long long>(state::kSkipped))});
}

int mapPiece(ProcCall& call, const DBRowValues& in, const DBValue& quadrelId, const DBRowValues& piece) {
    int rc = call.exec(kInsertMappingSql, {in[kChunkId], piece[kArchFileId], quadrelId, in[kArchCopyId],
                                           piece[kPhysicalOffset], piece[kLogicalOffset], piece[kPhysicalSize],
                                           piece[kLogicalSize], in[kCreateTime], piece[kUnCompSize]});
    if (rc != DB_OK) return rc;
    const bool mapped = call.changes() != 0;
    if ((rc = markWorkCopied(call, in, quadrelId, piece)) != DB_OK || !mapped) return rc;
    return call.exec(kUpdateCopySql, {in[kChunkId], piece[kArchFileId], quadrelId, in[kArchCopyId],
                                      piece[kPhysicalSize], piece[kLogicalSize], piece[kUnCompSize], piece[kAfcFlags],
                                      in[kCreateTime]});
}

// Commits the chunk with its pieces (rows of kPiecesSql's columns).
int commitChunkWith(ProcCall& call, const DBRowValues& in, const std::vector<DBRowValues>& pieces, long long& retVal) {
    if (asText(in[kHwEncKey]).size() > kHwEncKeyChars) {
        call.setError("the hardware key is longer than its column");
        return DB_TEXT_TOO_LONG;
    }
    const DBValue quadrelId = deploymentOf(in[kQuadrelId]);
    int rc = call.exec(kUpsertChunkSql, {in[kChunkId], quadrelId, in[kVolumeId], in[kFileMarkerNo], in[kCreateTime],
                                         in[kVersion], in[kChunkPhysicalSize], in[kChunkLogicalSize], in[kWriteTime],
                                         in[kFlags], in[kCreateTime], in[kHwEncKey]});
    if (rc != DB_OK) return rc;
    for (const DBRowValues& piece : pieces)
        if ((rc = mapPiece(call, in, quadrelId, piece)) != DB_OK) return rc;
    retVal = 0;
    return DB_OK;
}

int commitChunk(ProcCall& call, const DBRowValues& in, long long& retVal) {
    std::vector<DBRowValues> pieces;
    if (int rc = call.query(kPiecesSql, {}, pieces); rc != DB_OK) return rc;
    return commitChunkWith(call, in, pieces, retVal);
}

// The columns of an archive-file list row that make a piece, in PieceColumn order.
constexpr size_t kPieceOfFileRow[] = {0, 1, 2, 3, 4, 14, 16};

int commitChunkFromRows(ProcCall& call, const DBRowValues& in, const std::vector<std::vector<long long>>& rows,
                        long long& retVal) {
    std::vector<DBRowValues> pieces;
    pieces.reserve(rows.size());
    for (const std::vector<long long>& row : rows) {
        DBRowValues& piece = pieces.emplace_back();
        for (size_t column : kPieceOfFileRow) piece.emplace_back(row[column]);
    }
    return commitChunkWith(call, in, pieces, retVal);
}

// ---- Silo volumes ----

constexpr const char* kEmptySiloSql = "DELETE FROM temp.ArchFileSiloVolumeAdd";
constexpr const char* kCreateSiloSql =
    "CREATE TEMP TABLE IF NOT EXISTS ArchFileSiloVolumeAdd (archFileId INTEGER, siloVolumeId INTEGER, lastSiloChunkId BIGINT,"
    " flags INTEGER)";
constexpr const char* kInsertSiloSql = "INSERT INTO temp.ArchFileSiloVolumeAdd VALUES (?, ?, ?, ?)";
constexpr const char* kAddSiloSql =
    "INSERT INTO archFileSiloVolume (archFileId, quadrelId, siloVolumeId, lastSiloChunkId, flags)"
    " SELECT archFileId, ?, siloVolumeId, lastSiloChunkId, flags FROM temp.ArchFileSiloVolumeAdd WHERE true"
    " ON CONFLICT (archFileId, quadrelId, siloVolumeId) DO UPDATE SET"
    " lastSiloChunkId = MAX(lastSiloChunkId, excluded.lastSiloChunkId), flags = excluded.flags";

int addSiloVolumes(ProcCall& call, const DBRowValues& in, long long& retVal) {
    const int rc = call.exec(kAddSiloSql, {deploymentOf(in[0])});
    if (rc == DB_OK) retVal = 0;
    return rc;
}

// ---- Dedup sub-stores ----

constexpr const char* kEmptySubStoreSql = "DELETE FROM temp.archFileSubStoreInfoAdd";
constexpr const char* kCreateSubStoreSql =
    "CREATE TEMP TABLE IF NOT EXISTS archFileSubStoreInfoAdd (archFileId INTEGER, quadrelId INTEGER, SIDBStoreId INTEGER,"
    " SIDBSubStoreId INTEGER, primaryObjects BIGINT, secondaryObjects BIGINT, flags INTEGER)";
constexpr const char* kInsertSubStoreSql = "INSERT INTO temp.archFileSubStoreInfoAdd VALUES (?, ?, ?, ?, ?, ?, ?)";
constexpr const char* kUnknownSubStoresSql =
    "SELECT COUNT(*) FROM temp.archFileSubStoreInfoAdd T"
    " WHERE NOT EXISTS (SELECT 1 FROM IdxSIDBSubStore S WHERE S.SubStoreId = T.SIDBSubStoreId)";
constexpr const char* kAddSubStoreSql =
    "INSERT INTO archFileSubStoreInfo (archFileId, quadrelId, SIDBStoreId, SIDBSubStoreId, primaryObjects,"
    " secondaryObjects, flags)"
    " SELECT T.archFileId, T.quadrelId, (SELECT S.SIDBStoreId FROM IdxSIDBSubStore S"
    " WHERE S.SubStoreId = T.SIDBSubStoreId LIMIT 1), T.SIDBSubStoreId, T.primaryObjects, T.secondaryObjects,"
    " T.flags FROM temp.archFileSubStoreInfoAdd T WHERE true"
    " ON CONFLICT (archFileId, quadrelId, SIDBSubStoreId) DO UPDATE SET"
    " primaryObjects = primaryObjects + excluded.primaryObjects,"
    " secondaryObjects = secondaryObjects + excluded.secondaryObjects, flags = excluded.flags";

int addSubStoreInfo(ProcCall& call, const DBRowValues&, long long& retVal) {
    DBRowValues unknown;
    int rc = call.queryOne(kUnknownSubStoresSql, {}, unknown);
    if (rc != DB_OK) return rc;
    if (asInt64(unknown[0]) != 0) {
        retVal = kUnknownSubStore;
        return DB_OK;
    }
    if ((rc = call.exec(kAddSubStoreSql, {})) == DB_OK) retVal = 0;
    return rc;
}

// ---- One list: its temporary table and the procedure of its last call ----

using ListProcedure = int (*)(ProcCall& call, const DBRowValues& inputs, long long& retVal);
// The procedure over the rows of a list sent in one call, which then need no
// temporary table: a close of a few pieces holds the catalogue's write lock
// for less time.
using OneCallProcedure = int (*)(ProcCall& call, const DBRowValues& inputs,
                                 const std::vector<std::vector<long long>>& rows, long long& retVal);

struct RowListTable {
    const char* create;
    const char* empty;
    const char* insert;
    size_t columns;
    ListProcedure procedure;
    OneCallProcedure oneCall;  // null: every list goes through the table
};

const RowListTable kFiles{kCreateFilesSql, kEmptyFilesSql, kInsertFileSql, kFileColumns, &commitChunk,
                          &commitChunkFromRows};
const RowListTable kSilo{kCreateSiloSql, kEmptySiloSql, kInsertSiloSql, 4, &addSiloVolumes, nullptr};
const RowListTable kSubStores{kCreateSubStoreSql, kEmptySubStoreSql, kInsertSubStoreSql, 7, &addSubStoreInfo, nullptr};

// Cursor inputs: first-call flag, rows, last-call flag, then the procedure's
// inputs. An empty row text adds nothing: a last call may come without rows
// of its own. Output: retVal, the procedure's on the last call, else 0.
int receiveRows(ProcCall& call, const RowListTable& table) {
    const bool firstCall = call.intInput(0) != 0, lastCall = call.intInput(2) != 0;
    const bool oneCall = firstCall && lastCall && table.oneCall;
    int rc;
    if (firstCall && !oneCall && ((rc = call.exec(table.create)) != DB_OK || (rc = call.exec(table.empty)) != DB_OK))
        return rc;
    const auto rows = parseRowList(call.textInput(1), kSeparator, table.columns);
    if (!rows) {
        call.setError("the rows are not a list of numbers");
        return DB_UNSAFE_TEXT;
    }
    long long retVal = 0;
    const DBRowValues procedureInputs(call.inputs().begin() + std::min<size_t>(3, call.inputs().size()),
                                      call.inputs().end());
    if (oneCall) {
        if ((rc = table.oneCall(call, procedureInputs, *rows, retVal)) != DB_OK) return rc;
    } else {
        for (const std::vector<long long>& row : *rows)
            if ((rc = call.exec(table.insert, DBRowValues(row.begin(), row.end()))) != DB_OK) return rc;
        if (lastCall && ((rc = table.procedure(call, procedureInputs, retVal)) != DB_OK ||
                         (rc = call.exec(table.empty)) != DB_OK))
            return rc;
    }
    call.yield({DBValue(retVal)});
    return DB_OK;
}

int runProcedure(ProcCall& call, ListProcedure procedure) {
    long long retVal = 0;
    if (int rc = procedure(call, call.inputs(), retVal); rc != DB_OK) return rc;
    call.yield({DBValue(retVal)});
    return DB_OK;
}

int chunkCloseCursorBody(ProcCall& call) { return receiveRows(call, kFiles); }
int siloCursorBody(ProcCall& call) { return receiveRows(call, kSilo); }
int subStoreCursorBody(ProcCall& call) { return receiveRows(call, kSubStores); }
int chunkCloseBody(ProcCall& call) {
    if (call.inputs().size() != kCloseInputs) return DB_BAD_CALL;
    return runProcedure(call, &commitChunk);
}
int siloBody(ProcCall& call) { return runProcedure(call, &addSiloVolumes); }
int subStoreBody(ProcCall& call) { return runProcedure(call, &addSubStoreInfo); }

// ---- Whether an archive file's client backs up straight to cloud storage ----

// Clients of that kind carry bit 0x10000000 in their status.
constexpr const char* kCloudClientSql =
    "SELECT (C.status & 268435456) <> 0 FROM archFile F JOIN APP_Application A ON A.id = F.appId"
    " JOIN APP_Client C ON C.id = A.clientId WHERE F.id = ? AND F.quadrelId = ?";

// Inputs: archive file, deployment. Output: 1 for such a client, else 0.
int isCloudLaptopClientBody(ProcCall& call) {
    DBRowValues row;
    const int rc = call.queryOne(kCloudClientSql, {call.input(0), call.input(1)}, row);
    if (rc != DB_OK && rc != DB_NO_DATA) return rc;
    call.yield({DBValue(rc == DB_OK ? asInt64(row[0]) : 0LL)});
    return DB_OK;
}

const std::vector<std::string> kCommitStatements = {kUpsertChunkSql, kPiecesSql, kInsertMappingSql, kWorkCopiedSql,
                                                     kUpdateCopySql};

std::vector<std::string> listStatements(const RowListTable& table, const std::vector<std::string>& procedure) {
    std::vector<std::string> statements = {table.create, table.empty, table.insert};
    statements.insert(statements.end(), procedure.begin(), procedure.end());
    return statements;
}

const ProcRegistrar closeCursorRegistrar("archChunkCloseCursor", &chunkCloseCursorBody,
                                         listStatements(kFiles, kCommitStatements));
const ProcRegistrar siloCursorRegistrar("archFileSiloVolumeAddCursor", &siloCursorBody,
                                        listStatements(kSilo, {kAddSiloSql}));
const ProcRegistrar subStoreCursorRegistrar("archFileSubStoreInfoAddCursor", &subStoreCursorBody,
                                            listStatements(kSubStores, {kUnknownSubStoresSql, kAddSubStoreSql}));
const ProcRegistrar closeRegistrar("archChunkClose", &chunkCloseBody, kCommitStatements);
const ProcRegistrar siloRegistrar("ArchFileSiloVolumeAdd", &siloBody, {kAddSiloSql});
const ProcRegistrar subStoreRegistrar("archFileSubStoreInfoAdd", &subStoreBody,
                                      {kUnknownSubStoresSql, kAddSubStoreSql});
const ProcRegistrar cloudClientRegistrar("archIsCloudLaptopClientAF", &isCloudLaptopClientBody, {kCloudClientSql});

}  // namespace
}  // namespace archmgr::catalog
