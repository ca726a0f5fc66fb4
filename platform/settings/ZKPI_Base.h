#pragma once
#include <string>

class ZKPI_Base {
public:
    // The platform's home folder for files of its own (configuration files it
    // writes): the data folder (DataFolder.h).
    static std::string getHomeDirectory();
    // The instance's folder for temporary files: "tmp" in the data folder.
    // The stand-in has one instance, so no focus chooses among several.
    static std::string getNimbraTempDirectory();
};
