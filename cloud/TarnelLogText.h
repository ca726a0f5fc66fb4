#pragma once
// What a log line shows in place of a credential document, a request's XML or
// a reply that may carry secrets.
namespace amhx::cloud {

inline constexpr const char* kDocumentNotLogged = "(document not logged)";

}  // namespace amhx::cloud
