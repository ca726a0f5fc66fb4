#pragma once
// The deployment's global parameters, kept in section "GlobalParam" of the
// settings store (Settings.h), one key per parameter name. Every call returns
// 0 when the value was read (or written), kGlobalParamNotSet when the
// parameter does not exist and kGlobalParamBadValue when its text is not of
// the type asked for; the out value is left unchanged unless 0 is returned.
// The context pointer stands for the platform's database context; callers
// pass null.
#include <string>

class ZKGlobalParam {
public:
    static constexpr int kGlobalParamNotSet = 0x80001;
    static constexpr int kGlobalParamBadValue = 0x80002;
    static constexpr const char* kSection = "GlobalParam";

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
