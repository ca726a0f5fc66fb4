#pragma once
// The two requests that the dispatcher answers itself through the copy
// look-ups: the look-up's code goes back as the reply's status, whatever it is.
class ArchiveManagerHX;
struct MessageRow;

void answerConvertPrecToCopyId(ArchiveManagerHX& hx, const MessageRow& row, void* request);  // 0x0D000043
void answerConvertCopyIdToPrec(ArchiveManagerHX& hx, const MessageRow& row, void* request);  // 0x0D000180
