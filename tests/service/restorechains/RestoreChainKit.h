#pragma once
// What the restore-chain listing tests share: the small catalogue of the
// queries by time, list replies copied out while their entries live, and a
// procedure that answers scripted rows and keeps the inputs it was given.
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/db/DBProcRegistry.h"
#include "service/restorechains/RestoreChainMsgs.h"
#include "tests/service/afilequeries/ByTimeFixture.h"

namespace restorechainstest {

using zk::db::DBRowValues;

// Stands a body in for a procedure for one scope: it answers the rows it was
// given and keeps the inputs of its last call.
class ScriptedProcedure {
public:
    ScriptedProcedure(const char* object, std::vector<DBRowValues> rows) : m_standIn(object, &answer) {
        script() = std::move(rows);
        inputs().clear();
    }
    static DBRowValues& inputs() {
        static DBRowValues last;
        return last;
    }

private:
    static std::vector<DBRowValues>& script() {
        static std::vector<DBRowValues> rows;
        return rows;
    }
    static int answer(zk::db::ProcCall& call) {
        inputs() = call.inputs();
        for (const DBRowValues& row : script()) call.yield(row);
        return 0;
    }
    afilequeriestest::BodyStandIn m_standIn;
};

class ListingTest : public afilequeriestest::ByTimeTest {
protected:
    // Posts a request whose reply points to entries and copies them out while
    // they live; each (when given) reads an entry's texts then.
    template <class Resp, class Entry>
    Resp postForList(uint64_t code, uint64_t replyCode, auto& request, std::vector<Entry>& entries,
                     std::type_identity_t<std::function<void(const Entry&)>> each = nullptr) {
        entries.clear();
        Resp copy{};
        net.setSink([&](uint64_t, uint64_t, const void* data, size_t) {
            std::memcpy(static_cast<void*>(&copy), data, sizeof(Resp));
            for (uint32_t i = 0; i < copy.count; ++i) {
                entries.push_back(copy.entries[i]);
                if (each) each(copy.entries[i]);
            }
        });
        net.clearReplies();
        post(code, request);
        net.setSink(nullptr);
        EXPECT_EQ(net.replies().size(), 1u);
        if (!net.replies().empty()) {
            EXPECT_EQ(net.replies()[0].code, replyCode);
            EXPECT_EQ(net.replies()[0].bytes.size(), sizeof(Resp));
        }
        return copy;
    }

    template <class Entry>
    static std::vector<uint64_t> afileIds(const std::vector<Entry>& entries) {
        std::vector<uint64_t> ids;
        for (const Entry& e : entries) ids.push_back(e.archFileId);
        return ids;
    }
};

}  // namespace restorechainstest
