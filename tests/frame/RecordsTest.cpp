/*
 * Sends list replies through amhx::sendListReply on the in-process network and checks what
 * arrives. The fixture's send() supplies a small reply type and the callbacks that fill and free
 * one entry. The tests then look at the reply inside the sink, while it is being sent, or
 * afterwards among the recorded replies.
 */
#include <cstdlib>
#include <string>

#include "frame/records/ListReply.h"
#include "frame/records/SharedMsgs.h"
#include "tests/frame/FrameTestKit.h"

namespace {

using frametest::SessionTest;

// A list reply with the usual header and one text per entry.
struct NameListResp {
    uint32_t count = 0;
    NameStringMsg_t* entries = nullptr;
    int64_t status = 0;
};

class ListReply : public SessionTest {
protected:
    int send(bool readFailed, const std::vector<std::string>& rows) {
        NameListResp reply;
        amhx::ListReplyFields<uint32_t, NameStringMsg_t, int64_t> fields{reply.count, reply.entries, reply.status};
        auto fill = [](NameStringMsg_t& entry, const std::string& row) { entry.name = amhx::replyText(row.c_str()); };
        // Releases what replyText() returned in fill, so that text must come from the malloc
        // family.
        auto freeEntry = [](NameStringMsg_t& entry) { std::free(entry.name); };
        return amhx::sendListReply<NameStringMsg_t>(hx, 0x0D00007D, &reply, sizeof(reply), fields, readFailed, rows,
                                                    fill, freeEntry);
    }
};

TEST_F(ListReply, EntriesAreReadableDuringTheSend) {
    // Keeps copies of the names, since the entries may be freed once the send is over; the later
    // checks read only status and count.
    std::vector<std::string> seen;
    net.setSink([&](uint64_t, uint64_t, const void* data, size_t length) {
        ASSERT_EQ(length, sizeof(NameListResp));
        auto* reply = static_cast<const NameListResp*>(data);
        for (uint32_t i = 0; i < reply->count; ++i) seen.push_back(reply->entries[i].name);
    });
    EXPECT_EQ(send(false, {"a", ""}), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"a", ""}));
    ASSERT_EQ(net.replies().size(), 1u);
    EXPECT_EQ(net.replies()[0].as<NameListResp>().status, 0);
    EXPECT_EQ(net.replies()[0].as<NameListResp>().count, 2u);
}

TEST_F(ListReply, NothingFoundAndDatabaseErrorCarryNoEntries) {
    struct Case {
        bool readFailed;
        int result;
        int64_t status;
    };
    // An empty result is no failure: it returns 0 with status 1, while a failed read returns 2
    // with status 2.
    for (Case c : {Case{false, 0, 1}, Case{true, 2, 2}}) {
        // Both cases share one network, so without this the second would find two replies.
        net.clearReplies();
        EXPECT_EQ(send(c.readFailed, {}), c.result);
        ASSERT_EQ(net.replies().size(), 1u);
        auto reply = net.replies()[0].as<NameListResp>();
        EXPECT_EQ(reply.count, 0u);
        EXPECT_EQ(reply.entries, nullptr);
        EXPECT_EQ(reply.status, c.status);
    }
}

}  // namespace
