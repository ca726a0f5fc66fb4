#pragma once
// The common fixture with a storage policy named "gold" (id 5), a procedure
// stand-in that answers the rows chosen by the test, and the
// arguments of a message or event read back as text.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/db/DBProcRegistry.h"
#include "platform/seams/Seams.h"
#include "platform/log/ArgumentInfo.h"
#include "tests/service/common/CommonTestKit.h"

namespace snapmediatest {

// The rows the stand-in answers.
inline std::vector<zk::db::DBRowValues> answerRows;

inline int answerBody(zk::db::ProcCall& call) {
    for (const zk::db::DBRowValues& row : answerRows) call.yield(row);
    return 0;
}

// Puts the stand-in in place of a procedure for the life of the object.
class StandIn {
public:
    explicit StandIn(const char* object) : m_object(object), m_before(zk::db::replaceProcedure(object, &answerBody)) {
        answer(0, 0);
    }
    ~StandIn() { zk::db::replaceProcedure(m_object, m_before); }
    // One row of two integers, or none.
    static void answer(long long first, long long second, bool row = true) {
        answerRows.clear();
        if (row) answerRows.push_back({first, second});
    }

private:
    const char* m_object;
    zk::db::ProcBody m_before;
};

// "42 gold": integers as decimals, texts as they are.
inline std::string argsText(const std::vector<zk::log::EventArg>& args) {
    std::string out;
    for (const zk::log::EventArg& arg : args) {
        if (!out.empty()) out += ' ';
        if (arg.kind == 5) {
            int32_t value = 0;
            std::memcpy(&value, arg.bytes.data(), sizeof value);
            out += std::to_string(value);
        } else {
            out += arg.bytes;
        }
    }
    return out;
}

class SnapMediaTest : public commontest::CommonTest {
protected:
    void SetUp() override {
        CommonTest::SetUp();
        ASSERT_EQ(catalog.exec("INSERT INTO archGroup (id, name) VALUES (5, 'gold')"), 0);
    }
    // The next call of the procedure fails with the code.
    static void failCall(const char* object, int code = 2011) {
        zk::db::faults::injectNext(zk::db::faults::Point::Call, code, object);
    }
    int linesWith(const std::string& fragment) const {
        int count = 0;
        for (const auto& line : capture.lines()) count += line.text.find(fragment) != std::string::npos;
        return count;
    }
};

}  // namespace snapmediatest
