/*
 * Reads and writes named parameters through a registered pair of function pointers. The typed
 * getters fetch the text first and convert it afterwards, and the integer setter turns its number
 * into text before writing. The parameters with a per-type form try the more specific name before
 * the general one.
 */
#include "platform/settings/ZKGlobalParam.h"

#include <atomic>
#include <climits>

#include "platform/settings/SettingValue.h"

namespace {

// Only the address is kept, so a registered store must outlive its use here.
std::atomic<const GlobalParamStore*> g_store{nullptr};

// The text of a per-application-type parameter, else of the general one.
int getPerAppType(const std::string& name, int appTypeId, std::string& value) {
    // Any failure of the specific name leads to the general one, whose result code the caller then
    // gets. For type 3, "ChunkSizeMB_3" is tried before "ChunkSizeMB".
    if (ZKGlobalParam::get(name + "_" + std::to_string(appTypeId), value) == 0) return 0;
    return ZKGlobalParam::get(name, value);
}

}  // namespace

void ZKGlobalParam::setStore(const GlobalParamStore* store) { g_store.store(store); }

int ZKGlobalParam::get(const std::string& name, std::string& value, void*) {
    // Loaded once, so the null check and the call use the same store even if setStore runs in
    // between.
    const GlobalParamStore* store = g_store.load();
    if (!store) return kGlobalParamNoStore;
    // The store fills a local text, so whatever it leaves there on failure does not reach the
    // caller.
    std::string text;
    if (int rc = store->read(name, text)) return rc;
    value = text;
    return 0;
}

int ZKGlobalParam::get(const std::string& name, int& value, void*) {
    std::string text;
    if (int rc = get(name, text)) return rc;
    unsigned long long number = 0;
    if (!zk::settings::parseNumber(text, number)) return kGlobalParamBadValue;
    // The cast to signed turns the two's complement of "-5" back into -5 before the range check;
    // "3000000000" is above INT_MAX and gives kGlobalParamBadValue.
    auto wide = static_cast<long long>(number);
    if (wide < INT_MIN || wide > INT_MAX) return kGlobalParamBadValue;
    value = static_cast<int>(wide);
    return 0;
}

int ZKGlobalParam::getProperty(const std::string& name, std::string& value, void* context) {
    return get(name, value, context);
}

int ZKGlobalParam::set(const std::string& name, const std::string& value, void*) {
    const GlobalParamStore* store = g_store.load();
    return store ? store->write(name, value) : kGlobalParamNoStore;
}

int ZKGlobalParam::set(const std::string& name, int value, void* context) {
    return set(name, std::to_string(value), context);
}

int ZKGlobalParam::getShowAgedDataOption(bool& value, void*) {
    std::string text;
    if (int rc = get("ShowAgedDataOption", text)) return rc;
    return zk::settings::parseSwitch(text, value) ? 0 : kGlobalParamBadValue;
}

int ZKGlobalParam::getAutoCopyPrecedence(int& value, void* context) {
    return get("AutoCopyPrecedence", value, context);
}

int ZKGlobalParam::getChunkSizeMB(int appTypeId, std::string& value, void*) {
    return getPerAppType("ChunkSizeMB", appTypeId, value);
}

int ZKGlobalParam::getUpdateIntervalSec(int appTypeId, std::string& value, void*) {
    return getPerAppType("UpdateIntervalSec", appTypeId, value);
}
