#pragma once
// The debug levels a line asks for (EvDebug::DebugLvl, DebugJobLvl): it is
// written when the process's level, EvDebug::getDebugLevel(), reaches its
// own. Each step up writes more.
constexpr int kDebugAlways = 0;      // at every level
constexpr int kDebugNotable = 1;     // an unusual outcome, as soon as debugging is on
constexpr int kDebugSteps = 2;       // the steps of a job or request
constexpr int kDebugDetail = 3;      // the values a step read or chose
constexpr int kDebugDump = 4;        // whole requests and replies
constexpr int kDebugEveryItem = 5;   // each chunk, reader or row a loop handles
constexpr int kDebugTrace = 6;       // documents sent and received
constexpr int kDebugArguments = 10;  // the arguments of every call
