#pragma once
// A run folder under a plain file, in which no lock file can be made: while it
// is the run folder, no named lock, so no population lock, can be taken.
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/settings/Settings.h"

namespace zk::test {

class UnusableRunFolder {
public:
    UnusableRunFolder() : m_kept(zk::settings::get("Platform", "RUN_DIR")) {
        char plain[] = "/tmp/archmgr_plain_XXXXXX";
        const int fd = ::mkstemp(plain);
        if (fd >= 0) ::close(fd);
        m_plain = plain;
    }
    ~UnusableRunFolder() {
        restore();
        ::unlink(m_plain.c_str());
    }
    UnusableRunFolder(const UnusableRunFolder&) = delete;
    UnusableRunFolder& operator=(const UnusableRunFolder&) = delete;

    std::string path() const { return m_plain + "/run"; }
    void use() const { zk::settings::set("Platform", "RUN_DIR", path()); }
    void restore() const {
        if (m_kept) zk::settings::set("Platform", "RUN_DIR", *m_kept);
        else zk::settings::erase("Platform", "RUN_DIR");
    }

private:
    std::optional<std::string> m_kept;
    std::string m_plain;
};

}  // namespace zk::test
