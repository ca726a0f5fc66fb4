#pragma once
// The program's command line.
#include <string>

#include "programs/road/RoadRun.h"

namespace road {

extern const char* const kUsage;

// Reads the options into plan: "" when they are sound, else what is wrong.
// help is set by --help.
std::string readOptions(int argc, char** argv, Plan& plan, bool& help);

}  // namespace road
