/*
 * Builds a path from the library folder and a plain file name, opens it and looks up entry points
 * through the kept handle. Load must succeed before GetAddress can find anything. Addresses must
 * not be used after the next Load or the destructor, as both close the handle.
 */
#include "platform/process/COxLibrary.h"

#include <dlfcn.h>


#include "platform/settings/Settings.h"

namespace {

// The folder of the library that holds this code.
std::string ownFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ownFolder), &info) == 0 || !info.dli_fname) return ".";
    const std::string path = info.dli_fname;
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string lastLoaderError(const char* fallback) {
    // dlerror forgets its message once read, so it is called once and the result kept.
    const char* text = dlerror();
    return text ? text : fallback;
}

}  // namespace

COxLibrary::~COxLibrary() { release(); }

void COxLibrary::release() {
    if (m_handle) dlclose(m_handle);
    m_handle = nullptr;
}

std::string COxLibrary::GetLibraryNameForName(const std::string& baseName) { return "lib" + baseName + ".so"; }

std::string COxLibrary::libraryFolder() {
    if (auto dir = zk::settings::get("Platform", "LIBRARY_DIR"); dir && !dir->empty()) return *dir;
    return ownFolder();
}

COxError COxLibrary::Load(const std::string& fileName) {
    // Comes before the name check, so a refused name also leaves this object with nothing loaded.
    release();
    if (fileName.empty() || fileName.find('/') != std::string::npos)
        return COxError(kErrorBadName, "A library is loaded only by its file name: [" + fileName + "]");
    const std::string path = libraryFolder() + "/" + fileName;
    // RTLD_NOW reports unresolved symbols here instead of at a first call; RTLD_LOCAL keeps the
    // library's symbols from libraries loaded later.
    m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) return COxError(kErrorNotLoaded, lastLoaderError("the library cannot be loaded"));
    return COxError();
}

COxError COxLibrary::GetAddress(const std::string& entryName, void*& address) {
    address = nullptr;
    if (!m_handle) return COxError(kErrorNothingLoaded, "No library is loaded");
    // Drops any older message, so the text read below belongs to this lookup.
    dlerror();
    address = dlsym(m_handle, entryName.c_str());
    if (!address) return COxError(kErrorNoEntry, lastLoaderError("the entry point is missing"));
    return COxError();
}
