#include "platform/db/mutation/MutationHook.h"

#include <errno.h>
#include <pthread.h>
#include <stdlib.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "platform/db/mutation/MutationRecord.h"
#include "platform/db/mutation/SqlMutants.h"

namespace zk::db::mutation {
namespace {

constexpr const char* kRecordVariable = "ARCHMGR_MUTATION_RECORD";
constexpr const char* kMutantVariable = "ARCHMGR_MUTANT";
// "<program> <test pattern>" of the test running, handed to the programs it starts.
constexpr const char* kTestVariable = "ARCHMGR_MUTATION_TEST";

// What the process was started to do, read once.
struct Mode {
    std::string recordFolder;
    std::string statement;  // the mutant's
    size_t point = 0;  // from 1; 0 for no mutant
    bool recording() const { return !recordFolder.empty(); }
};

Mode readMode() {
    Mode mode;
    if (const char* folder = getenv(kRecordVariable)) mode.recordFolder = folder;
    const char* mutant = getenv(kMutantVariable);
    const char* colon = mutant ? strchr(mutant, ':') : nullptr;
    if (colon) {
        mode.statement.assign(mutant, colon);
        mode.point = std::strtoul(colon + 1, nullptr, 10);
    }
    return mode;
}

const Mode& mode() {
    static const Mode m = readMode();
    return m;
}

// A statement text met in this process.
struct Known {
    std::string id;
    std::string mutant;  // the text prepared in its place; empty but for the mutant's statement
};

struct Process {
    std::mutex lock;
    std::unordered_map<std::string, Known> texts;  // nodes stay put: checkouts keep references to them
    std::unordered_set<std::string> described;  // statement ids written to the record
    std::unordered_set<std::string> ran;  // "<program> <test>\n<id>" written to the record
    std::string test;  // "<program> <test pattern>"
    std::optional<RecordFile> record;
};

Process* g_process = nullptr;
// TestsOwnSql objects alive on this thread.
thread_local int t_testsOwn = 0;
// The length of the text that the layer wrote, of the statements this thread checks out now.
thread_local size_t t_layersOwn = 0;

// Made once, never freed: fork handlers and statements run during exit use it.
Process& process() {
    static Process* made = [] {
        g_process = new Process;
        const char* inherited = getenv(kTestVariable);
        g_process->test = inherited ? inherited : std::string(program_invocation_short_name) + " *";
        if (mode().recording()) g_process->record.emplace(mode().recordFolder);
        // A fork while another thread holds the lock would leave it locked in the child.
        pthread_atfork([] { g_process->lock.lock(); }, [] { g_process->lock.unlock(); },
                       [] { g_process->lock.unlock(); });
        return g_process;
    }();
    return *made;
}

// Why text cannot stand in for a statement of `parameters` values on db; empty when it can.
std::string invalidity(sqlite3* db, const std::string& text, int parameters) {
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v2(db, text.c_str(), int(text.size()), &stmt, nullptr);
    std::string reason;
    if ((rc & 0xff) == SQLITE_ERROR) reason = sqlite3_errmsg(db);
    else if (rc == SQLITE_OK && sqlite3_bind_parameter_count(stmt) != parameters)
        reason = "takes " + std::to_string(sqlite3_bind_parameter_count(stmt)) + " values, not " +
                 std::to_string(parameters);
    sqlite3_finalize(stmt);
    return reason;
}

// The statement's record line: its texts and points, each mutant prepared once
// on db so that one that SQLite refuses is known before any test runs it.
std::string description(sqlite3* db, const SqlStatement& statement, const std::vector<MutationPoint>& points) {
    sqlite3_stmt* original = nullptr;
    const bool prepared = sqlite3_prepare_v2(db, statement.sql().c_str(), -1, &original, nullptr) == SQLITE_OK;
    const int parameters = prepared ? sqlite3_bind_parameter_count(original) : 0;
    sqlite3_finalize(original);
    std::string line = "{\"statement\":" + jsonString(statement.id()) +
                       ",\"normalised\":" + jsonString(statement.normalised()) +
                       ",\"text\":" + jsonString(statement.sql()) + ",\"points\":[";
    for (size_t i = 0; i < points.size(); ++i) {
        const MutationPoint& point = points[i];
        line += (i ? ",{" : "{") + std::string("\"kind\":") + jsonString(kindName(point.kind)) +
                ",\"before\":" + jsonString(point.before) + ",\"after\":" + jsonString(point.after);
        const std::string invalid = prepared ? invalidity(db, mutatedText(statement, point), parameters) : "";
        if (!invalid.empty()) line += ",\"invalid\":" + jsonString(invalid);
        if (!point.edits.empty() && point.edits.back().end <= t_layersOwn) line += ",\"layer\":true";
        line += "}";
    }
    return line + "]}";
}

const Known* find(Process& p, const std::string& sql) {
    std::lock_guard<std::mutex> guard(p.lock);
    auto it = p.texts.find(sql);
    return it == p.texts.end() ? nullptr : &it->second;
}

bool described(Process& p, const std::string& id) {
    std::lock_guard<std::mutex> guard(p.lock);
    return p.described.count(id) > 0;
}

// Tokenises and numbers the points outside the lock: other threads' checkouts go on meanwhile.
const Known& learn(Process& p, sqlite3* db, const std::string& sql) {
    const Mode& m = mode();
    const SqlStatement statement(sql);
    Known known{statement.id(), {}};
    const bool mutant = m.point > 0 && m.statement == known.id;
    const bool describe = m.recording() && !described(p, known.id);
    std::vector<MutationPoint> points;
    if (mutant || describe) points = mutationPoints(statement);
    if (mutant && m.point <= points.size()) known.mutant = mutatedText(statement, points[m.point - 1]);
    const std::string line = describe ? description(db, statement, points) : "";
    std::lock_guard<std::mutex> guard(p.lock);
    if (describe && p.described.insert(known.id).second) p.record->append(line);
    return p.texts.try_emplace(sql, std::move(known)).first->second;
}

const std::string& ran(Process& p, const Known& known, const std::string& sql) {
    if (mode().recording()) {
        std::lock_guard<std::mutex> guard(p.lock);
        const bool own = t_testsOwn > 0;
        if (p.ran.insert(p.test + "\n" + known.id + (own ? "\nown" : "")).second) {
            const size_t blank = p.test.find(' ');
            p.record->append("{\"program\":" + jsonString(p.test.substr(0, blank)) +
                             ",\"test\":" + jsonString(p.test.substr(blank + 1)) +
                             ",\"statement\":" + jsonString(known.id) + ",\"own\":" + (own ? "true" : "false") +
                             "}");
        }
    }
    return known.mutant.empty() ? sql : known.mutant;
}

}  // namespace

const std::string& atCheckout(sqlite3* db, const std::string& sql) {
    const Mode& m = mode();
    if (!m.recording() && m.point == 0) return sql;
    Process& p = process();
    const Known* known = find(p, sql);
    return ran(p, known ? *known : learn(p, db, sql), sql);
}

void setCurrentTest(const std::string& pattern) {
    if (!mode().recording()) return;
    Process& p = process();
    const std::string test = std::string(program_invocation_short_name) + " " + pattern;
    {
        std::lock_guard<std::mutex> guard(p.lock);
        p.test = test;
    }
    setenv(kTestVariable, test.c_str(), 1);
}

TestsOwnSql::TestsOwnSql() { ++t_testsOwn; }
TestsOwnSql::~TestsOwnSql() { --t_testsOwn; }

LayersOwnText::LayersOwnText(size_t length) : m_outer(t_layersOwn) { t_layersOwn = length; }
LayersOwnText::~LayersOwnText() { t_layersOwn = m_outer; }

}  // namespace zk::db::mutation
