#pragma once
#include <string>

class FXPath {
public:
    // folder joined with name by one "/" (none added when either is empty).
    static std::string Append(const std::string& folder, const std::string& name);
};
