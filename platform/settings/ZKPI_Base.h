#pragma once
#include <string>

class ZKPI_Base {
public:
    // The platform's home folder for files of its own (configuration files it
    // writes): the data folder (DataFolder.h).
    static std::string getHomeDirectory();
};
