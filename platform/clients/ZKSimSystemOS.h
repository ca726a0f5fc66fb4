#pragma once
// Operating systems of the installed-software database (simOperatingSystem).
// The platform reads that database through a focus (a view of it); the
// stand-in has a single view, so the focus and the kind of look-up object
// change nothing.
class EvDebug;

struct ZKPI_Focus {
    static int getFocus() { return 0; }
};

class ZKSimOS {
public:
    void setFocus(int) {}
    // The id of the operating system last found.
    unsigned long getOSId() const { return m_osId; }

protected:
    unsigned long m_osId = 0;
};

class ZKSimSystemOS : public ZKSimOS {
public:
    ZKSimSystemOS(EvDebug&, int) {}

    // True when the database knows the operating system (getOSId then gives it).
    bool lookupSystemOS(unsigned long osId);
};
