#pragma once
// A client by id and name, as the clients of a storage policy are listed.
#include <cstdint>
#include <string>

struct id_name_t {
    int32_t id = 0;
    std::string name;
};
