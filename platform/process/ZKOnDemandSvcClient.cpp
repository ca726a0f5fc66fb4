/*
 * Records launches and attaches in one process-wide, mutex-guarded store that separate client
 * objects share. SubmitTask writes a launch number into the details, and Attach reads it back from
 * them, which ties the two records together. Each call records first and then takes the result set
 * for it, so failed calls show up in the lists too.
 */
#include "platform/process/ZKOnDemandSvcClient.h"

#include <mutex>
#include <optional>
#include <utility>

namespace {

struct Recorder {
    std::mutex lock;
    std::vector<ZKOnDemandSvcClient::Launch> launches;
    std::vector<ZKOnDemandSvcClient::Attached> attaches;
    std::optional<COxError> nextSubmit;
    std::optional<COxError> nextAttach;
};

Recorder& recorder() {
    static Recorder instance;
    return instance;
}

// Uses a preset result up: the call after it succeeds again unless another is set. The caller must
// hold the recorder's lock.
COxError takeResult(std::optional<COxError>& next) {
    COxError result = next.value_or(COxError());
    next.reset();
    return result;
}

}  // namespace

COxError ZKOnDemandSvcClient::SubmitTask(const VLSession::LaunchOnDemandServiceReq& request,
                                         VLSession::LaunchOnDemandServiceDetails& details) {
    using Req = VLSession::LaunchOnDemandServiceReq;
    Recorder& r = recorder();
    std::lock_guard<std::mutex> hold(r.lock);
    std::string text;
    request.serialize(text);
    r.launches.push_back(
        {request.get(Req::kHost), request.get(Req::kServiceName), request.get(Req::kArguments), std::move(text)});
    COxError result = takeResult(r.nextSubmit);
    if (!result.IsError())
        details.setNumber(VLSession::LaunchOnDemandServiceDetails::kLaunchId,
                          static_cast<long long>(r.launches.size()));
    return result;
}

COxError ZKOnDemandSvcClient::Attach(const VLSession::LaunchOnDemandServiceDetails& details, CZkNetwork& connection) {
    Recorder& r = recorder();
    std::lock_guard<std::mutex> hold(r.lock);
    const long long* launchId = details.number(VLSession::LaunchOnDemandServiceDetails::kLaunchId);
    // 0 cannot clash with a number from SubmitTask, as those start at 1. Only the connection's
    // address is kept, which does not keep it alive.
    r.attaches.push_back({launchId ? *launchId : 0, &connection});
    return takeResult(r.nextAttach);
}

std::vector<ZKOnDemandSvcClient::Launch> ZKOnDemandSvcClient::launches() {
    std::lock_guard<std::mutex> hold(recorder().lock);
    return recorder().launches;
}

std::vector<ZKOnDemandSvcClient::Attached> ZKOnDemandSvcClient::attaches() {
    std::lock_guard<std::mutex> hold(recorder().lock);
    return recorder().attaches;
}

void ZKOnDemandSvcClient::failNextSubmit(COxError error) {
    std::lock_guard<std::mutex> hold(recorder().lock);
    recorder().nextSubmit = std::move(error);
}

void ZKOnDemandSvcClient::failNextAttach(COxError error) {
    std::lock_guard<std::mutex> hold(recorder().lock);
    recorder().nextAttach = std::move(error);
}

void ZKOnDemandSvcClient::reset() {
    Recorder& r = recorder();
    std::lock_guard<std::mutex> hold(r.lock);
    r.launches.clear();
    r.attaches.clear();
    // Unused results go too, or a failure set earlier would hit the first call after the reset.
    r.nextSubmit.reset();
    r.nextAttach.reset();
}
