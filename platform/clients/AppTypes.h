#pragma once
// Application types of APP_Application rows that the server treats apart.
constexpr int kDisasterRecoveryAppType = 1000;  // the server's disaster-recovery subclient
