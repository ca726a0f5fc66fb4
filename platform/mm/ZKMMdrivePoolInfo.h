#pragma once
// The media manager's view of one drive pool: the media types it wants and
// the recording formats it writes, in the order they were configured.
#include <vector>

class ZKMMdrivePoolInfo {
public:
    // mode is carried for the callers' sake; every mode reads the same lists.
    ZKMMdrivePoolInfo(int drivePoolId, int mode);

    // Arrays of count ids that the matching release frees; null with count 0
    // when the pool has none or they cannot be read.
    int* getDesiredMediaType(int& count);
    int* getRecordingFormats(int& count);
    static void releaseDesiredMediaTypeList(int*& list);
    static void releaseRecordingFormatList(int*& list);

private:
    int* readList(const char* column, int& count);

    int m_drivePoolId;
};
