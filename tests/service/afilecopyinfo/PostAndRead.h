#pragma once
// Posts one request through a session and hands its one reply to read while
// the pointers in it are still valid (the handler frees them after the send).
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "frame/ArchiveManagerHX.h"
#include "platform/net/InProcessNetwork.h"
#include "platform/net/ZkSessionSend.h"
#include "platform/net/zksDatabuf.h"

namespace copyinfotest {

template <class Reply, class Request>
void postAndRead(uint64_t code, Request request, const std::function<void(const Reply&)>& read,
                 const std::string& peer = "ma1") {
    InProcessNetwork net(peer);
    int replies = 0;
    net.setSink([&](uint64_t replyCode, uint64_t, const void* data, size_t length) {
        ++replies;
        EXPECT_EQ(replyCode, code + 1);
        ASSERT_EQ(length, sizeof(Reply));
        read(*static_cast<const Reply*>(data));
    });
    ZkSessionSend session(&net);
    ArchiveManagerHX hx(&session);
    zksDatabuf buffer{sizeof request, sizeof request, 0, &request};
    hx.post(code, 0, &buffer);
    EXPECT_EQ(replies, 1);
}

}  // namespace copyinfotest
