#pragma once
// A deployment of the catalogue (table APP_Quadrel): its GUID and name.
#include <string>

#include "platform/db/DBtran.h"

class ZKQuadrel {
public:
    static constexpr int kLocal = 2;  // the local deployment

    explicit ZKQuadrel(int quadrelId = kLocal) : m_id(quadrelId) {}

    // 0 with the text, or the database's result (100: no such deployment).
    int getQuadrelGUID(std::string& guid, DBtran* tran = nullptr) const;
    int getQuadrelName(std::string& name, DBtran* tran = nullptr) const;

private:
    int read(std::string& guid, std::string& name, DBtran* tran) const;

    int m_id;
};
