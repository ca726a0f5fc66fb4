#pragma once
// Plain-file calls of the platform. Files that hold keys or pass-phrases are
// written with WritePrivate: mode 0600 from the start, never through a link,
// and a failed write or close removes the partial file and is reported.
#include <cstddef>
#include <string>

#include "platform/base/COxError.h"

class FXFile {
public:
    // Deletes the file (a link itself, never what it points to).
    static COxError RemoveFile(const std::string& path);

    struct WriteResult {
        int error = 0;         // 0, or the errno of the failure
        bool opened = false;   // the file was created (and, on failure, removed again)
    };
    // Creates path (which must not exist: an existing name is refused) with
    // mode 0600 and writes content to it.
    static WriteResult WritePrivate(const std::string& path, const std::string& content);

    // The whole file, at most maxBytes. 0, or the errno of the failure (EFBIG beyond maxBytes).
    static int ReadAll(const std::string& path, size_t maxBytes, std::string& content);

    // As ReadAll, for a file of secrets: it must be a plain file of the
    // process's user that nobody else may read or write (EPERM otherwise),
    // and is not opened through a link.
    static int ReadPrivate(const std::string& path, size_t maxBytes, std::string& content);
};
