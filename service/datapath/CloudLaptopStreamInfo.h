#pragma once
// One stream's entry of the cloud laptop backup information reply (versions
// 90 and 110, whose requests share these fields) for the request's subclient,
// job and the job's policy (its default copy); sets mmError only when the
// drive record cannot be read. 0, or the failing step's result.
#include "service/datapath/CloudLaptopMsgs.h"

class ArchiveManagerHX;
class MMS2BaseError;
struct APP_Application_t;
struct ArchGroup_t;
struct JMBkpJobInfo_t;

namespace amhx::datapath {

int cloudLaptopBackupStreamInfo(ArchiveManagerHX& hx, const ZKA_GetCloudLaptopBackupInfoReq_t& req,
                                const APP_Application_t& subclient, const JMBkpJobInfo_t& job,
                                const ArchGroup_t& policy, int streamNumber, ZKA_CloudLaptopBkpStreamInfo_t& entry,
                                MMS2BaseError& mmError);

}  // namespace amhx::datapath
