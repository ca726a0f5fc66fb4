#pragma once
// The short summary a road prints: what the backup wrote, what the restore
// found, and the requests per kind with their time.
#include <cstdio>

#include "programs/road/RoadRun.h"

namespace road {

void printSummary(std::FILE* out, const Plan& plan, const Outcome& outcome);

}  // namespace road
