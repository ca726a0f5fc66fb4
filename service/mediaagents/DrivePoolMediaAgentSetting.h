#pragma once
// The "EventManager"/"sUseDrivePoolMA" switch of the block-level index media
// agent: on when its text begins with y or Y. Read once per process (per
// settings generation), the first time it is asked for; later changes take
// effect after a restart.
namespace amhx::mediaagents {

bool parseUseDrivePoolMA(const char* text);
// Thread-safe.
bool useDrivePoolMediaAgent();

}  // namespace amhx::mediaagents
