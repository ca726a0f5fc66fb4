#pragma once
// Event message ids of media-management error codes: the media manager's
// events carry the error code in the low half of the id.
class ErrorTrans {
public:
    static int getEvEventErrorCodeID(int errorCode) { return kEventBase | (errorCode & 0xFFFF); }

private:
    static constexpr int kEventBase = 0x3E000000;
};
