#pragma once
// A debug line of a job-property picker as each picker has always written it:
// with the operation's tag in the line's tag field, at the head of its text,
// or both. Keeping the form as data lets the pickers share their code while
// every line stays what readers of the logs already match.
#include <string>

#include "platform/log/EvDebug.h"

namespace amhx::retention::picker {

enum class LineForm {
    headed,        // no tag; the text starts with "<tag>: "
    tagged,        // the tag; the text as it stands
    taggedHeaded,  // the tag, and the text starts with "<tag>: "
};

struct PickerLine {
    LineForm form;
    const char* text;  // printf format of what follows the head
};

template <class... Args>
void writeLine(EvDebug& log, const PickerLine& line, const char* tag, Args... args) {
    const std::string headed = std::string("%s: ") + line.text;
    switch (line.form) {
        case LineForm::headed:
            log.debug(headed.c_str(), tag, args...);
            return;
        case LineForm::taggedHeaded:
            log.Debug(tag, headed.c_str(), tag, args...);
            return;
        case LineForm::tagged:
            if constexpr (sizeof...(Args) == 0) {
                log.Debug(tag, "%s", line.text);
            } else {
                log.Debug(tag, line.text, args...);
            }
            return;
    }
}

}  // namespace amhx::retention::picker
