/*
 * Keeps one process-wide log of requests and a queue of replies behind a single mutex, so separate
 * XMLHandler objects share both. handleXMLReq logs its request first and then takes the oldest
 * queued reply. The static functions queue replies, copy the log out and clear both lists.
 */
#include "platform/msg/XMLHandler.h"

#include <deque>
#include <mutex>

namespace {

constexpr int kNoHandler = -1;

struct Recorder {
    std::mutex lock;
    std::vector<XMLHandler::Request> requests;
    std::deque<XMLHandler::Reply> replies;
};

Recorder& recorder() {
    static Recorder instance;
    return instance;
}

}  // namespace

int XMLHandler::handleXMLReq(int handlerParam, int tagId, std::string& xml, std::string& errorText,
                             const std::string& extra, int flags) {
    Recorder& r = recorder();
    std::lock_guard<std::mutex> hold(r.lock);
    // Logged before xml can be overwritten with the reply, and logged even when no reply is
    // queued.
    r.requests.push_back({handlerParam, tagId, xml, extra, flags});
    if (r.replies.empty()) {
        errorText = "No XML request handler is reachable.";
        return kNoHandler;
    }
    Reply answer = std::move(r.replies.front());
    r.replies.pop_front();
    // Result 0 replaces xml; a result of 5 would leave xml alone and set errorText.
    if (answer.result == 0)
        xml = std::move(answer.reply);
    else
        errorText = std::move(answer.errorText);
    return answer.result;
}

std::vector<XMLHandler::Request> XMLHandler::requests() {
    Recorder& r = recorder();
    std::lock_guard<std::mutex> hold(r.lock);
    return r.requests;
}

void XMLHandler::scriptReply(Reply reply) {
    Recorder& r = recorder();
    std::lock_guard<std::mutex> hold(r.lock);
    r.replies.push_back(std::move(reply));
}

void XMLHandler::reset() {
    Recorder& r = recorder();
    std::lock_guard<std::mutex> hold(r.lock);
    r.requests.clear();
    r.replies.clear();
}
