#pragma once
// The media agents that read for a job whose readers have a source side only
// (verification, dedup-database recovery): the source media agents of the
// job's active readers (status 1 or 2), of one copy or of every copy (0).
#include <map>
#include <string>

// Fills mediaAgents (client id to name): true; false with mediaAgents empty
// and the database's text in errorText when the read fails.
bool readSourceMediaAgents(int jobId, int copyId, std::map<int, std::string>& mediaAgents, std::string& errorText);
