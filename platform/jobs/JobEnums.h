#pragma once
// The job layer's enumerations of a backup level, an operation type, a job
// status and a job type. Their values are the job manager's; code here stores
// and passes on the catalogue's numbers unchanged.

enum ZKBkpLevel : int {};
enum ZKOpType : int {};
enum ZKJobStatus : int {};
enum ZKJobType : int {};
