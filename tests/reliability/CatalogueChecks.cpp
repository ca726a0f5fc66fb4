/*
 * Gathers the faults of a SQLite catalogue as lines of text, going on after a fault so that one
 * call can report several. SQLite's integrity check comes first, then the counting queries of a
 * fixed table, then a comparison with the replies in a journal, all over one connection. A check
 * that gets no row counts as a fault itself, so a catalogue that cannot be opened does not pass.
 */
#include "tests/reliability/CatalogueChecks.h"

#include <sqlite3.h>

#include <map>
#include <set>
#include <utility>

namespace reliability {
namespace {

// Queries whose count must be 0, with what a row of it means.
struct Rule {
    const char* fault;
    const char* countSql;
};
// In the gap rule, chunk numbers 1, 2 and 4 of one copy give a maximum of 4 against a count of 3,
// a fault; 1, 2 and 3 pass.
constexpr Rule kRules[] = {
    {"chunk mappings without their chunk",
     "SELECT COUNT(*) FROM archChunkMapping M WHERE NOT EXISTS (SELECT 1 FROM archChunk C WHERE C.id = M.archChunkId"
     " AND C.quadrelId = M.chunkQuadrelId)"},
    // A close writes the chunk's sizes with its mappings; a chunk only registered on its volume has none yet.
    {"committed chunks without a mapping",
     "SELECT COUNT(*) FROM archChunk C WHERE COALESCE(C.physicalSize, 0) > 0 AND NOT EXISTS (SELECT 1 FROM"
     " archChunkMapping M WHERE M.archChunkId = C.id AND M.chunkQuadrelId = C.quadrelId)"},
    {"archive files whose chunk numbers have a gap",
     "SELECT COUNT(*) FROM (SELECT archFileId FROM archChunkMapping GROUP BY archFileId, archCopyId"
     " HAVING MIN(chunkNumber) <> 1 OR MAX(chunkNumber) <> COUNT(*))"},
    {"archive file copies with half of a close (last chunk number or size unlike their mappings)",
     "SELECT COUNT(*) FROM archFileCopy FC WHERE FC.lastChunkNumber <> (SELECT COUNT(*) FROM archChunkMapping M"
     " WHERE M.archFileId = FC.archFileId AND M.archCopyId = FC.archCopyId) OR FC.physicalSize <> (SELECT"
     " COALESCE(SUM(M.physicalSize), 0) FROM archChunkMapping M WHERE M.archFileId = FC.archFileId AND"
     " M.archCopyId = FC.archCopyId)"},
    {"archive files without a copy",
     "SELECT COUNT(*) FROM archFile F WHERE NOT EXISTS (SELECT 1 FROM archFileCopy FC WHERE FC.archFileId = F.id)"},
};

class Catalogue {
public:
    // Without the create flag a missing file is an error, not a new and empty catalogue. The error
    // surfaces at the first query.
    explicit Catalogue(const std::string& path) {
        // Read and write: the first connection after a kill replays the write-ahead log.
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return;
        sqlite3_busy_timeout(m_db, 30000);
    }
    ~Catalogue() { sqlite3_close(m_db); }

    // The first column of the first row. The fallback equals neither "ok" nor "0", so
    // checkCatalogue takes a failed query for a fault.
    std::string text(const std::string& sql) const {
        std::string value = "(no row: " + std::string(sqlite3_errmsg(m_db)) + ")";
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            value = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
        return value;
    }

    // The rows of a two-column query of numbers.
    std::set<std::pair<long long, long long>> pairs(const std::string& sql) const {
        std::set<std::pair<long long, long long>> rows;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK)
            while (sqlite3_step(stmt) == SQLITE_ROW)
                rows.insert({sqlite3_column_int64(stmt, 0), sqlite3_column_int64(stmt, 1)});
        sqlite3_finalize(stmt);
        return rows;
    }

private:
    sqlite3* m_db = nullptr;
};

// Compares one way: what the journal reports must be in the catalogue, while rows the journal does
// not name are no fault.
void checkJournal(const Catalogue& db, const Journal& journal, int chunksPerFile, std::vector<std::string>& faults) {
    const auto files = db.pairs("SELECT archFileId, lastChunkNumber FROM archFileCopy");
    std::set<long long> fileIds;
    std::map<long long, long long> lastChunk;
    for (const auto& [file, last] : files) {
        fileIds.insert(file);
        // The pairs come sorted, so for a file with several copies the highest last chunk number
        // stays.
        lastChunk[file] = last;
    }
    // Packs file and chunk number into one value to fit a two-column query: file 7, number 3
    // becomes 7000003. Numbers must stay below 1000000, and the lookup below must use the same
    // factor.
    const auto mappings = db.pairs("SELECT archChunkId, archFileId * 1000000 + chunkNumber FROM archChunkMapping");
    for (long long file : journal.files)
        if (!fileIds.count(file)) faults.push_back("archive file " + std::to_string(file) + " created but missing");
    for (const auto& [chunk, file, number] : journal.chunks)
        if (!mappings.count({chunk, file * 1000000 + number}))
            faults.push_back("chunk " + std::to_string(chunk) + " committed as number " + std::to_string(number) +
                             " of archive file " + std::to_string(file) + " but not mapped so");
    // A finalised file without a copy row gets 0 from the map's operator[] and is reported with 0
    // chunks.
    for (long long file : journal.finals)
        if (lastChunk[file] != chunksPerFile)
            faults.push_back("archive file " + std::to_string(file) + " finalised with " +
                             std::to_string(lastChunk[file]) + " chunks");
}

}  // namespace

std::vector<std::string> checkCatalogue(const std::string& catalogPath, const Journal& journal, int chunksPerFile) {
    std::vector<std::string> faults;
    const Catalogue db(catalogPath);
    if (const std::string integrity = db.text("PRAGMA integrity_check"); integrity != "ok")
        faults.push_back("integrity check: " + integrity);
    for (const Rule& rule : kRules)
        if (const std::string count = db.text(rule.countSql); count != "0")
            faults.push_back(std::string(rule.fault) + ": " + count);
    checkJournal(db, journal, chunksPerFile, faults);
    return faults;
}

}  // namespace reliability
