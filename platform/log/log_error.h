#pragma once
// Logs an error of the platform's own code (file and line of the caller) to the
// process's error log "archmgr_errors".
void log_error(const char* file, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
