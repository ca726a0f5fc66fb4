#pragma once
// The media manager's reader of its settings, the rows of MMConfigs (one
// whole number per name).
#include "platform/mm/MMS2BaseError.h"

class DBtran;
class MMDebug;

class MMConfigsDB : public MMS2BaseError {
public:
    explicit MMConfigsDB(MMDebug& debug) : m_debug(debug) {}

    // 0 with value set to the setting's number; non-zero (100 when there is
    // no such row, else the database's code) with the error set and value
    // unchanged when the setting cannot be read.
    int getConfigParamValue(const char* name, int& value, DBtran* tran = nullptr);

private:
    MMDebug& m_debug;
};
