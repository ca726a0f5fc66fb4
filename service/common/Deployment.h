#pragma once
// The deployment that this catalogue belongs to: the quadrel id of its own
// rows, as against rows copied from other deployments.
namespace amhx {
constexpr int kLocalDeployment = 2;
}  // namespace amhx
