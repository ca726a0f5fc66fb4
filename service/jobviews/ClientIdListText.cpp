/*
 * Builds the client filter by appending one element per id in the given order, duplicates
 * included.
 */
#include "service/jobviews/ClientIdListText.h"

namespace amhx::jobviews {

std::string clientIdListText(const std::vector<int32_t>& ids) {
    if (ids.empty()) return {};
    std::string text = "<ClientIdList>";
    for (int32_t id : ids) text += "<Client id=\"" + std::to_string(id) + "\"/>";
    return text + "</ClientIdList>";
}

}  // namespace amhx::jobviews
