/*
 * Keeps one mutex-guarded record for the whole process, shared by every ZKMMDeviceInfo object, in
 * which calls accumulate and planned failures wait by device id until a call uses them up.
 */
#include "platform/mm/ZKMMDeviceInfo.h"

#include <map>
#include <mutex>

namespace {

struct CallRecord {
    std::mutex lock;
    std::vector<ZKMMDeviceInfo::ControllerListCall> calls;
    std::map<int, int> failCodeByDevice;
};

CallRecord& callRecord() {
    static CallRecord record;
    return record;
}

}  // namespace

int ZKMMDeviceInfo::configDeviceControllerList(int deviceId, std::vector<MMConfigDeviceControllerInfo>& controllers) {
    CallRecord& record = callRecord();
    std::lock_guard<std::mutex> hold(record.lock);
    record.calls.push_back({deviceId, controllers, m_mode});
    int code = 0;
    if (auto failing = record.failCodeByDevice.find(deviceId); failing != record.failCodeByDevice.end()) {
        code = failing->second;
        // A planned failure is spent by one call: after failNextControllerList(7, 5), the first
        // call for device 7 returns 5 and the next returns 0.
        record.failCodeByDevice.erase(failing);
    }
    setErrorCode(code);
    return code;
}

std::vector<ZKMMDeviceInfo::ControllerListCall> ZKMMDeviceInfo::controllerListCalls() {
    CallRecord& record = callRecord();
    std::lock_guard<std::mutex> hold(record.lock);
    return record.calls;
}

void ZKMMDeviceInfo::resetControllerListCalls() {
    CallRecord& record = callRecord();
    std::lock_guard<std::mutex> hold(record.lock);
    record.calls.clear();
    record.failCodeByDevice.clear();
}

void ZKMMDeviceInfo::failNextControllerList(int deviceId, int code) {
    CallRecord& record = callRecord();
    std::lock_guard<std::mutex> hold(record.lock);
    // Plans do not queue: a second one for the same device replaces a code still waiting.
    record.failCodeByDevice[deviceId] = code;
}
