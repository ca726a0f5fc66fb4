#pragma once
// What a catalogue must show after any run, finished or killed: a sound file,
// chunks and their mappings that agree, no archive file copy with half of a
// close, and every reply that a journal holds kept.
#include <string>
#include <vector>

#include "tests/reliability/RoadChild.h"

namespace reliability {

// One line per fault found (none: consistent). chunksPerFile is what the road
// writes into each archive file before it finalises it.
std::vector<std::string> checkCatalogue(const std::string& catalogPath, const Journal& journal, int chunksPerFile);

}  // namespace reliability
