#pragma once
#include <string>

class FXFolder {
public:
    // 1 when path names an existing folder (links followed), else 0.
    static int DoesFolderExist(const std::string& path);
};
