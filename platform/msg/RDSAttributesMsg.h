#pragma once
// The attribute record of a cloud database snapshot as backups store it
// (serialised): string fields 1 and 2 hold the attributes shown with the
// snapshot.
#include "platform/msg/VLMessageBase.h"

namespace App {

struct RDSAttributes : VLMessageBase {
    static constexpr int kMessageCheck = 508394648;
    static constexpr VLField kAttribute1{1, 1, 2787239};
    static constexpr VLField kAttribute2{2, 5, 12572100};
    RDSAttributes() : VLMessageBase(30, 1607) {}
};

}  // namespace App
