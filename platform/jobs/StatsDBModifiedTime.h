#pragma once
// The stamp that writers of the job statistics put in the rows they change.

// The statistics' modification time for a change made now: time, or the
// current time (seconds since 1970) when time is 0. The stand-in keeps no
// statistics database of its own, so the stamp is only handed back.
long setStatsDBModifiedTime(long time);
