#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <stdexcept>

#include "Db/Tbl/archAgingRule.h"
#include "platform/db/DBCatalog.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBProcRegistry.h"
#include "platform/db/ZKDBFamily.h"
#include "platform/db/DBMutation.h"
#include "tests/support/TestCatalog.h"

using namespace zk::db;

namespace {

// A test-only procedure family: inputs (64-bit, text), outputs (64-bit, owned text).
struct Probe_t {
    long long value = 0;
    char* text = nullptr;
    ~Probe_t() { std::free(text); }
};
const ZKDBColumn kProbeColumns[] = {{"value", "value", 'b', 0, offsetof(Probe_t, value)},
                                    {"text", "text", 'u', 0, offsetof(Probe_t, text)}};
ZKDBFamilyDesc probeDesc(const char* object, int database = ZKDB_MAIN) {
    return {object, "TestProbe", ZKDB_PROCEDURE, database, "include/Db/Proc/testProbe", "Procedure TestProbe",
            "value, text", "b|u|", kProbeColumns, 2, nullptr, 0, -1, false, nullptr, nullptr, "00010002000300040005",
            nullptr, 0, "bs", "%lld,N'%8'", nullptr, nullptr};
}
const ZKDBFamilyDesc kProbe = probeDesc("testProbe");
const ZKDBFamilyDesc kMissing = probeDesc("testNoBody");
const ZKDBFamilyDesc kLockProbe = probeDesc("testLockProbe");
const ZKDBFamilyDesc kStray = probeDesc("testStray");
const ZKDBFamilyDesc kHistoryProbe = probeDesc("testHistoryProbe", ZKDB_HISTORY);
const ZKDBFamilyDesc kStreamProbe = probeDesc("testStreamProbe");

class TestProbe_t2 : public ZKDBRowT<TestProbe_t2> {
public:
    TestProbe_t2() : ZKDBRowT(kProbe) {}
};

class TestProbe : public ZKDBProcT<Probe_t, TestProbe_t2, 2> {
public:
    TestProbe(DBtran* tran, const ZKDBFamilyDesc& desc = kProbe) : ZKDBProcT(tran, desc, __LINE__), m_desc(desc) {}
    void setValues(long long value, const char* text) { setInputValues(m_desc, value, text); }
    const char* signature() const { return m_signature; }

private:
    const ZKDBFamilyDesc& m_desc;
};

constexpr const char* kProbeInsert = "INSERT INTO archAgingRule (copyId) VALUES (?)";
constexpr const char* kProbeAttached = "SELECT COUNT(*) FROM pragma_database_list WHERE name = 'history'";
constexpr const char* kProbeRules = "SELECT copyId FROM archAgingRule ORDER BY copyId";

// 1 when the history database is attached to the call's connection, else 0.
long long historyAttached(ProcCall& call) {
    DBRowValues attached;
    if (call.queryOne(kProbeAttached, {}, attached)) return -1;
    return asInt64(attached[0]);
}

// Inserts an aging rule with copyId = value, then yields one row per earlier
// rule; fails after the insert when the value is negative. A family of the
// catalogue runs without the history database.
int probeBody(ProcCall& call) {
    if (int rc = call.exec(kProbeInsert, {call.input(0)})) return rc;
    if (call.intInput(0) < 0) {
        call.setError("negative value " + std::to_string(call.intInput(0)));
        return DB_BAD_CALL;
    }
    if (historyAttached(call) != 0) {
        call.setError("the history database is attached");
        return DB_BAD_CALL;
    }
    std::vector<DBRowValues> rows;
    if (int rc = call.query(kProbeRules, {}, rows)) return rc;
    for (auto& row : rows) call.yield({row[0], DBValue(call.textInput(1))});
    return DB_OK;
}
const ProcRegistrar probeRegistrar("testProbe", &probeBody, {kProbeInsert, kProbeAttached, kProbeRules});

int otherBody(ProcCall&) { return DB_OK; }

// Inserts a rule, then throws as a body's own code might.
int throwingBody(ProcCall& call) {
    if (int rc = call.exec(kProbeInsert, {call.input(0)})) return rc;
    throw std::runtime_error("no room for the rule");
}
const ZKDBFamilyDesc kThrowing = probeDesc("testThrowing");
const ProcRegistrar throwingRegistrar("testThrowing", &throwingBody, {kProbeInsert});

// Whether another connection could start writing while the body ran, before the body wrote.
bool g_otherCouldWrite = false;

int lockProbeBody(ProcCall& call) {
    sqlite3* other = nullptr;
    sqlite3_open_v2(catalogPaths().main.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr);
    g_otherCouldWrite = sqlite3_exec(other, "BEGIN IMMEDIATE; ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(other);
    return call.exec(kProbeInsert, {call.input(0)});
}
const ProcRegistrar lockProbeRegistrar("testLockProbe", &lockProbeBody, {kProbeInsert});

// Runs a statement it did not register.
int strayBody(ProcCall& call) { return call.exec("DELETE FROM archAgingRule"); }
const ProcRegistrar strayRegistrar("testStray", &strayBody);

// Yields whether the history database is attached.
int historyProbeBody(ProcCall& call) {
    call.yield({DBValue(historyAttached(call)), DBValue()});
    return DB_OK;
}
const ProcRegistrar historyProbeRegistrar("testHistoryProbe", &historyProbeBody, {kProbeAttached});

constexpr const char* kProbeRuleRows = "SELECT copyId, 'rule' FROM archAgingRule ORDER BY copyId";

// Yields a first row, then the aging rules as a query of their own, then a
// last row when the text input is "tail".
int streamProbeBody(ProcCall& call) {
    call.yield({call.input(0), DBValue(std::string("first"))});
    if (int rc = call.yieldQuery(kProbeRuleRows, {})) return rc;
    if (call.textInput(1) == "tail") call.yield({DBValue(0LL), DBValue(std::string("tail"))});
    return DB_OK;
}
const ProcRegistrar streamProbeRegistrar("testStreamProbe", &streamProbeBody, {kProbeRuleRows});

constexpr const char* kOverflowRows = "SELECT abs(column1), 'rule' FROM (VALUES (?), (?))";

// Yields a first row, then the absolute values of 1 and the input, the input
// first when the text input is "early", then a last row. The absolute value of
// the smallest 64-bit number fails in SQLite as the row is read.
int overflowBody(ProcCall& call) {
    const zk::db::mutation::TestsOwnSql own;
    call.yield({call.input(0), DBValue(std::string("first"))});
    const bool early = call.textInput(1) == "early";
    const DBValue one(1LL);
    if (int rc = call.yieldQuery(kOverflowRows, {early ? call.input(0) : one, early ? one : call.input(0)})) return rc;
    call.yield({DBValue(0LL), DBValue(std::string("tail"))});
    return DB_OK;
}
const ZKDBFamilyDesc kOverflowProbe = probeDesc("testOverflow");
const ProcRegistrar overflowRegistrar("testOverflow", &overflowBody, {kOverflowRows});

// A test-only family whose rows carry a float and a time stamp, and the body
// that yields one such row.
struct Measure_t {
    float ratio = 0;
    DB_DATETIME when;
};
const ZKDBColumn kMeasureColumns[] = {{"ratio", "ratio", 'f', 0, offsetof(Measure_t, ratio)},
                                      {"when", "when", 't', 0, offsetof(Measure_t, when)}};
const ZKDBFamilyDesc kMeasure = {"testMeasure", "TestMeasure", ZKDB_PROCEDURE, ZKDB_MAIN, "include/Db/Proc/testMeasure",
                                 "Procedure TestMeasure", "ratio, when", "f|t|", kMeasureColumns, 2, nullptr, 0, -1,
                                 false, nullptr, nullptr, nullptr, nullptr, 0, "", "", nullptr, nullptr};

class TestMeasure_t2 : public ZKDBRowT<TestMeasure_t2> {
public:
    TestMeasure_t2() : ZKDBRowT(kMeasure) {}
};

class TestMeasure : public ZKDBProcT<Measure_t, TestMeasure_t2, 2> {
public:
    explicit TestMeasure(DBtran* tran) : ZKDBProcT(tran, kMeasure, __LINE__) {}
    void setValues() { setInputValues(kMeasure); }
};

int measureBody(ProcCall& call) {
    call.yield({DBValue(2.5), DBValue(std::string("2024-05-06 07:08:09"))});
    return DB_OK;
}
const ProcRegistrar measureRegistrar("testMeasure", &measureBody);

class ProcRegistry : public zk::test::CatalogTest {};

// Every row the wrapper hands over, as "value text".
std::vector<std::string> fetchAll(TestProbe& probe, int& rc, int state = 0) {
    std::vector<std::string> rows;
    while ((rc = getNextRow(&probe, &state, -1, 0)) == DB_OK)
        rows.push_back(std::to_string(probe.getDataPtr()->value) + " " + probe.getDataPtr()->text);
    return rows;
}

}  // namespace

// The rows come in the order the body yields them: the rules by copy, the
// one the call inserted (5) ahead of the one already there (9).
TEST_F(ProcRegistry, BodyRunsOnTheCallersTransactionAndYieldsRows) {
    ASSERT_EQ(catalog.exec("INSERT INTO archAgingRule (copyId) VALUES (9)"), 0);
    DBtran tran(false);
    ASSERT_EQ(tran.startTran(), 0);
    TestProbe probe(&tran);
    EXPECT_STREQ(probe.signature(), "00010002000300040005");
    probe.setValues(5, "it's");
    int state = 0;
    for (const long long copyId : {5, 9}) {
        ASSERT_EQ(getNextRow(&probe, &state, -1, 0), 0) << probe.getErrorStr(3003);
        EXPECT_EQ(probe.getDataPtr()->value, copyId);
        EXPECT_STREQ(probe.getDataPtr()->text, "it's");
    }
    EXPECT_EQ(getNextRow(&probe, &state, -1, 0), 100);
    ASSERT_EQ(tran.rollbackTran(), 0);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archAgingRule"), 1) << "only the rule there before";
}

TEST_F(ProcRegistry, FailingBodyLeavesNothingBehind) {
    const struct {
        const ZKDBFamilyDesc& desc;
        const char* error;
    } cases[] = {{kProbe, "negative value -3"}, {kThrowing, "testThrowing failed: no room for the rule"}};
    for (const auto& c : cases) {
        TestProbe probe(nullptr, c.desc);
        probe.setValues(-3, "x");
        int rc = getOneRow(&probe, false, -1, 0);
        EXPECT_EQ(rc, DB_BAD_CALL);
        EXPECT_STREQ(probe.getErrorStr(rc), c.error);
        EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archAgingRule"), 0);
    }
}

TEST_F(ProcRegistry, InputsArriveAlikeInBoundAndTextMode) {
    for (bool bound : {true, false}) {
        DBtable::b_newDBBase = bound;
        TestProbe probe(nullptr);
        EXPECT_EQ(probe.getRow() != nullptr, bound);
        probe.setValues(1LL << 40, "O'Brien");
        EXPECT_EQ(probe.hasBoundInputs(), bound);
        EXPECT_EQ(probe.getCallInputs(), (DBRowValues{1LL << 40, std::string("O'Brien")})) << bound;
        EXPECT_EQ(probe.getCallText(), "testProbe 1099511627776,'O''Brien'") << bound;
        probe.setValues(3, nullptr);  // a null text is null in both modes
        EXPECT_EQ(probe.getCallInputs(), (DBRowValues{3LL, DBValue()})) << bound;
        probe.setValues(2, "second");  // replaces the earlier inputs
        EXPECT_EQ(probe.getCallInputs().size(), 2u);
        EXPECT_EQ(getOneRow(&probe, false, -1, 0), 0) << bound;
        EXPECT_STREQ(probe.getDataPtr()->text, "second");
        catalog.exec("DELETE FROM archAgingRule");
    }
}

TEST_F(ProcRegistry, MissingBodyAndInjectedCallFaultsAreNamed) {
    TestProbe missing(nullptr, kMissing);
    missing.setValues(1, "x");
    int rc = getOneRow(&missing, false, -1, 0);
    EXPECT_EQ(rc, DB_NO_BODY);
    EXPECT_NE(std::string(missing.getErrorStr(rc)).find("testNoBody"), std::string::npos);

    faults::injectNext(faults::Point::Call, 1025, "testProbe");
    TestProbe probe(nullptr);
    probe.setValues(1, "x");
    EXPECT_EQ(getOneRow(&probe, false, -1, 0), 1025);
    EXPECT_EQ(getOneRow(&probe, false, -1, 0), 0);
}

TEST_F(ProcRegistry, SecondBodyForANameIsRefused) {
    EXPECT_FALSE(registerProcedure("testProbe", &otherBody));
    EXPECT_EQ(findProcedure("testProbe"), &probeBody);
    const std::vector<std::string> refused = refusedProcedures();
    EXPECT_NE(std::find(refused.begin(), refused.end(), "testProbe"), refused.end());

    ProcBody original = replaceProcedure("testProbe", &otherBody);  // the way a test stands in a body
    EXPECT_EQ(original, &probeBody);
    EXPECT_EQ(replaceProcedure("testProbe", original), &otherBody);
    EXPECT_EQ(replaceProcedure("testNoBody", &otherBody), nullptr);
    EXPECT_EQ(findProcedure("testNoBody"), nullptr);
}

// Outside a transaction a writing body holds the write lock from its start;
// inside one, the caller's transaction decides.
TEST_F(ProcRegistry, WritingBodyOutsideATransactionTakesTheWriteLockFirst) {
    g_otherCouldWrite = true;
    TestProbe alone(nullptr, kLockProbe);
    alone.setValues(1, "x");
    ASSERT_EQ(getOneRow(&alone, false, -1, 0), DB_NO_DATA);
    EXPECT_FALSE(g_otherCouldWrite);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archAgingRule"), 1);  // committed

    TestProbe failing(nullptr, kLockProbe);
    failing.setValues(1, "x");  // the same key again: the insert fails and nothing stays
    EXPECT_NE(getOneRow(&failing, false, -1, 0), DB_OK);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archAgingRule"), 1);
    TestProbe next(nullptr, kLockProbe);  // and the connection is usable again
    next.setValues(2, "x");
    EXPECT_EQ(getOneRow(&next, false, -1, 0), DB_NO_DATA);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archAgingRule"), 2);
}

TEST_F(ProcRegistry, StatementNotRegisteredWithTheBodyIsRefused) {
    catalog.exec("INSERT INTO archAgingRule (copyId) VALUES (1)");
    TestProbe stray(nullptr, kStray);
    stray.setValues(1, "x");
    int rc = getOneRow(&stray, false, -1, 0);
    EXPECT_EQ(rc, DB_BAD_CALL);
    EXPECT_NE(std::string(stray.getErrorStr(rc)).find("testStray runs a statement that is not registered"),
              std::string::npos)
        << stray.getErrorStr(rc);
    EXPECT_EQ(catalog.scalar("SELECT COUNT(*) FROM archAgingRule"), 1);
}

TEST_F(ProcRegistry, HistoryIsAttachedForItsFamiliesOnly) {
    {
        TestProbe history(nullptr, kHistoryProbe);
        history.setValues(0, "");
        ASSERT_EQ(getOneRow(&history, false, -1, 0), 0);
        EXPECT_EQ(history.getDataPtr()->value, 1);
    }
    TestProbe probe(nullptr);  // the pooled connection comes back without it
    probe.setValues(1, "x");
    EXPECT_EQ(getOneRow(&probe, false, -1, 0), 0) << probe.getErrorStr(DB_BAD_CALL);

    DBtran tran(false);
    TestProbe enrolledFirst(&tran, kHistoryProbe);
    ASSERT_EQ(tran.startTran(), 0);
    enrolledFirst.setValues(0, "");
    ASSERT_EQ(getOneRow(&enrolledFirst, false, -1, 0), 0);
    EXPECT_EQ(enrolledFirst.getDataPtr()->value, 1);
    ASSERT_EQ(tran.rollbackTran(), 0);

    DBtran started(false);
    ASSERT_EQ(started.startTran(), 0);
    TestProbe late(&started, kHistoryProbe);  // SQLite cannot attach inside a transaction
    late.setValues(0, "");
    int rc = getOneRow(&late, false, -1, 0);
    EXPECT_EQ(rc, DB_BAD_CALL);
    EXPECT_NE(std::string(late.getErrorStr(rc)).find("history database"), std::string::npos);
}

// A reading body's query is read as the caller fetches it, yet it shows the
// catalogue as the body saw it, and rows yielded after it keep their place.
TEST_F(ProcRegistry, QueryRowsOfAReadingBodyComeInOrderFromTheStateTheBodySaw) {
    catalog.exec("INSERT INTO archAgingRule (copyId) VALUES (1), (2), (3)");
    struct Case {
        const char* text;
        bool inTransaction;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"", false, {"7 first", "1 rule", "2 rule", "3 rule"}},
        {"tail", false, {"7 first", "1 rule", "2 rule", "3 rule", "0 tail"}},
        {"tail", true, {"7 first", "1 rule", "2 rule", "3 rule", "0 tail"}},
    };
    for (const Case& c : cases) {
        DBtran tran(false);
        if (c.inTransaction) {
            ASSERT_EQ(tran.startTran(), 0);
        }
        TestProbe probe(c.inTransaction ? &tran : nullptr, kStreamProbe);
        probe.setValues(7, c.text);
        int state = 0;
        ASSERT_EQ(getNextRow(&probe, &state, -1, 0), DB_OK) << probe.getErrorStr(DB_BAD_CALL);
        std::vector<std::string> rows = {std::to_string(probe.getDataPtr()->value) + " " + probe.getDataPtr()->text};
        if (!c.inTransaction) catalog.exec("INSERT INTO archAgingRule (copyId) VALUES (4)");
        int rc = DB_OK;
        for (const std::string& row : fetchAll(probe, rc, state)) rows.push_back(row);
        EXPECT_EQ(rc, DB_NO_DATA) << c.text;
        EXPECT_EQ(rows, c.rows) << c.text << " " << c.inTransaction;
        if (c.inTransaction) {
            ASSERT_EQ(tran.rollbackTran(), 0);
        }
        catalog.exec("DELETE FROM archAgingRule WHERE copyId = 4");
    }
}

TEST_F(ProcRegistry, AFetchFaultPartWayEndsTheStreamedRows) {
    catalog.exec("INSERT INTO archAgingRule (copyId) VALUES (1), (2)");
    TestProbe probe(nullptr, kStreamProbe);
    probe.setValues(7, "");
    int state = 0;
    ASSERT_EQ(getNextRow(&probe, &state, -1, 0), DB_OK);
    ASSERT_EQ(getNextRow(&probe, &state, -1, 0), DB_OK);
    faults::injectNext(faults::Point::Fetch, 1205);
    EXPECT_EQ(getNextRow(&probe, &state, -1, 0), 1205);
    int rc = DB_OK;  // a new walk runs the body again
    EXPECT_EQ(fetchAll(probe, rc), (std::vector<std::string>{"7 first", "1 rule", "2 rule"}));
    EXPECT_EQ(rc, DB_NO_DATA);
}

// A query of a body that fails as its rows are read fails the call with
// SQLite's reason, whether the failing row is its first or a later one, and
// whether its rows are streamed or kept in a transaction.
TEST_F(ProcRegistry, AQueryFailingAsItsRowsAreReadFailsTheCall) {
    const struct {
        const char* order;
        bool inTransaction;
    } cases[] = {{"late", false}, {"late", true}, {"early", false}};
    for (const auto& c : cases) {
        DBtran tran(false);
        if (c.inTransaction) {
            ASSERT_EQ(tran.startTran(), 0);
        }
        TestProbe probe(c.inTransaction ? &tran : nullptr, kOverflowProbe);
        probe.setValues(std::numeric_limits<long long>::min(), c.order);
        int rc = DB_OK;
        EXPECT_EQ(fetchAll(probe, rc), std::vector<std::string>{}) << c.order << " " << c.inTransaction;
        EXPECT_EQ(rc, DB_SQLITE_BASE + SQLITE_ERROR);
        EXPECT_STREQ(probe.getErrorStr(rc), "integer overflow");
        if (c.inTransaction) {
            ASSERT_EQ(tran.rollbackTran(), 0);
        }
    }
}

TEST_F(ProcRegistry, FloatAndTimeValuesOfABodysRowReachTheRecord) {
    TestMeasure measure(nullptr);
    measure.setValues();
    ASSERT_EQ(getOneRow(&measure, false, -1, 0), 0) << measure.getErrorStr(DB_BAD_CALL);
    EXPECT_EQ(measure.getDataPtr()->ratio, 2.5f);
    EXPECT_EQ(zkdbFormatTimestamp(measure.getDataPtr()->when.stamp), "2024-05-06 07:08:09");
}
