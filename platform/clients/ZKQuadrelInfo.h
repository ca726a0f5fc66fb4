#pragma once
// The platform's deployment information, read through a focus (a view of the
// deployment's settings). The stand-in has a single view, so the focus
// changes nothing.
class ZKQuadrelInfo {
public:
    static void setFocus(int) {}
};
