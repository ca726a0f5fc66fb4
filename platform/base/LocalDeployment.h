#pragma once
// The deployment that this catalogue belongs to: the quadrel id of its own
// rows and jobs, as against rows copied from other deployments.
constexpr int kLocalDeployment = 2;
