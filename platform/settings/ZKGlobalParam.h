#pragma once
// The deployment's global parameters, read and written by name through the
// store that the product registers (the catalogue's table of global
// parameters), so that every reader sees one value. Every call returns 0 when
// the value was read (or written), kGlobalParamNotSet when the parameter does
// not exist, kGlobalParamBadValue when its text is not of the type asked for,
// kGlobalParamNoStore without a store, or the store's own failure code; the
// out value is left unchanged unless 0 is returned. The context pointer stands
// for the platform's database context; callers pass null.
#include <string>

// Names of the HTTP proxy parameters: the switch (1 or more: on), the proxy's
// site and port, the switch of proxy authentication and its user and password.
inline constexpr const char* SENDLOGS_USE_HTTP_PROXY = "SENDLOGS_USE_HTTP_PROXY";
inline constexpr const char* SENDLOGS_HTTP_PROXY_SITE = "SENDLOGS_HTTP_PROXY_SITE";
inline constexpr const char* SENDLOGS_HTTP_PROXY_PORT = "SENDLOGS_HTTP_PROXY_PORT";
inline constexpr const char* HUBRIX_USE_PROXY_AUTHENTICATION = "HUBRIX_USE_PROXY_AUTHENTICATION";
inline constexpr const char* SENDLOGS_HTTP_PROXY_USER = "SENDLOGS_HTTP_PROXY_USER";
inline constexpr const char* SENDLOGS_HTTP_PROXY_PASSWORD = "SENDLOGS_HTTP_PROXY_PASSWORD";  // a secret: never logged

// Where the parameters are kept: one text per name.
struct GlobalParamStore {
    // 0 with value set, kGlobalParamNotSet, or a failure code.
    int (*read)(const std::string& name, std::string& value);
    // Sets the parameter, adding it when missing: 0 or a failure code.
    int (*write)(const std::string& name, const std::string& value);
};

class ZKGlobalParam {
public:
    static constexpr int kGlobalParamNotSet = 0x80001;
    static constexpr int kGlobalParamBadValue = 0x80002;
    static constexpr int kGlobalParamNoStore = 0x80003;

    // The process's store (null: none).
    static void setStore(const GlobalParamStore* store);

    static int get(const std::string& name, int& value, void* context = nullptr);
    static int get(const std::string& name, std::string& value, void* context = nullptr);
    static int getProperty(const std::string& name, std::string& value, void* context = nullptr);
    static int set(const std::string& name, int value, void* context = nullptr);
    static int set(const std::string& name, const std::string& value, void* context = nullptr);

    // Parameter "ShowAgedDataOption": a number (non-zero is true) or true/false.
    static int getShowAgedDataOption(bool& value, void* context);
    // Parameter "AutoCopyPrecedence".
    static int getAutoCopyPrecedence(int& value, void* context);
    // Parameters "ChunkSizeMB" and "UpdateIntervalSec" as texts, per application
    // type: "ChunkSizeMB_<appTypeId>" when present, else "ChunkSizeMB".
    static int getChunkSizeMB(int appTypeId, std::string& value, void* context);
    static int getUpdateIntervalSec(int appTypeId, std::string& value, void* context);
};
