#pragma once
// The client filter that the job-list views of a policy and of a copy take:
// the client ids as one XML text, or an empty text for all clients.
#include <cstdint>
#include <string>
#include <vector>

namespace amhx::jobviews {

// "<ClientIdList><Client id="N"/>...</ClientIdList>", no blanks or line
// breaks; empty when ids is.
std::string clientIdListText(const std::vector<int32_t>& ids);

}  // namespace amhx::jobviews
