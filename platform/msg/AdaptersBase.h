#pragma once
// The base of the platform's request adapters, which carry a request of one
// form (such as an XML document) to the service that handles it.
class AdaptersBase {
public:
    AdaptersBase() = default;
    virtual ~AdaptersBase() = default;
    AdaptersBase(const AdaptersBase&) = delete;
    AdaptersBase& operator=(const AdaptersBase&) = delete;
};
