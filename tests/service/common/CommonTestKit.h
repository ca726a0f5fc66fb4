#pragma once
// A fresh catalogue, a service object in in-process mode and one on an
// in-process session, and the log lines of the test.
#include <gtest/gtest.h>

#include "frame/ArchiveManagerHX.h"
#include "platform/db/DBFaults.h"
#include "platform/db/DBtran.h"
#include "platform/log/LogCapture.h"
#include "platform/net/InProcessNetwork.h"
#include "platform/net/ZkSessionSend.h"
#include "platform/net/zksDatabuf.h"
#include "platform/settings/Settings.h"
#include "tests/support/TestCatalog.h"

namespace commontest {

class CommonTest : public zk::test::CatalogTest {
protected:
    void SetUp() override { zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", "0"); }

    // Posts a request through the dispatcher on the session object.
    template <class Request>
    void post(uint64_t code, Request& request) {
        zksDatabuf buffer{sizeof(Request), sizeof(Request), 0, &request};
        session.post(code, 0, &buffer);
    }
    void postEmpty(uint64_t code) { session.post(code, 0, nullptr); }

    // The one reply that the network stand-in received, checked for its code,
    // group and length; a zero record when there is none.
    template <class Resp>
    Resp onlyReply(uint64_t code) {
        EXPECT_EQ(net.replies().size(), 1u);
        if (net.replies().empty()) return Resp{};
        EXPECT_EQ(net.replies()[0].code, code);
        EXPECT_EQ(net.replies()[0].group, 0x0D000000u);
        EXPECT_EQ(net.replies()[0].bytes.size(), sizeof(Resp));
        return net.replies()[0].as<Resp>();
    }

    static void injectFetchFault(int code = 2011) { zk::db::faults::injectNext(zk::db::faults::Point::Fetch, code); }

    // The diagnostic switch, read again at the next request.
    static void diagnostics(const char* value) {
        zk::settings::set("Hubrix", "ARCHIVE_DIAGNOSTIC_LOGGING", value);
        zk::settings::resetOnceValues();
    }

    zk::log::Capture capture;
    ArchiveManagerHX hx{nullptr};
    InProcessNetwork net{"mediaagent1"};
    ZkSessionSend sessionSend{&net};
    ArchiveManagerHX session{&sessionSend};
};

}  // namespace commontest
