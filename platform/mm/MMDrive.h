#pragma once
// The media manager's record of a drive.
// Fields the library does not read are named by their place in the record,
// counted from 1 (after the head, where there is one). Constructors zero every field.
#include <cstdint>

// Both owned texts are allocated with new[] by whoever fills the record.
struct MMDrive_t {
    MMDrive_t() = default;
    ~MMDrive_t() {
        delete[] field44;
        field44 = nullptr;
        delete[] field59;
        field59 = nullptr;
    }
    MMDrive_t(const MMDrive_t&) = delete;
    MMDrive_t& operator=(const MMDrive_t&) = delete;

    int32_t driveId = 0;
    char field2[1025] = "";
    char field3[4097] = "";
    int32_t field4 = 0;
    int32_t field5 = 0;
    int32_t field6 = 0;
    int32_t field7 = 0;
    int64_t field8 = 0;
    int32_t field9 = 0;
    int32_t field10 = 0;
    int32_t field11 = 0;
    char field12[17] = "";
    char field13[33] = "";
    char field14[33] = "";
    char field15[33] = "";
    char field16[65] = "";
    int32_t field17 = 0;
    int32_t field18 = 0;
    int32_t field19 = 0;
    int32_t field20 = 0;
    int32_t field21 = 0;
    int32_t field22 = 0;
    int32_t field23 = 0;
    int32_t field24 = 0;
    int32_t field25 = 0;
    int32_t field26 = 0;
    int32_t field27 = 0;
    int32_t field28 = 0;
    int32_t field29 = 0;
    int64_t field30 = 0;
    int64_t field31 = 0;
    char field32[34] = "";
    char field33[257] = "";
    int32_t field34 = 0;
    int64_t field35 = 0;
    int32_t field36 = 0;
    int32_t field37 = 0;
    int64_t field38 = 0;
    int64_t field39 = 0;
    char field40[33] = "";
    int32_t field41 = 0;
    int32_t field42 = 0;
    int32_t field43 = 0;
    char* field44 = nullptr;  // owned
    int32_t field45 = 0;
    int32_t field46 = 0;
    int32_t field47 = 0;
    int32_t field48 = 0;
    int32_t field49 = 0;
    int32_t field50 = 0;
    int32_t field51 = 0;
    char field52[257] = "";
    int32_t field53 = 0;
    int32_t field54 = 0;
    int32_t field55 = 0;
    char field56 = 0;
    char field57[515] = {};
    int32_t field58 = 0;
    char* field59 = nullptr;  // owned
};
