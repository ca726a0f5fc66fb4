# The Debian packages the build needs. A missing one stops the configure with
# its name and the script that installs every one of them, rather than with
# pkg-config's or CMake's own words, which name neither.
macro(archmgr_missing what package)
  message(FATAL_ERROR "${what} was not found: install the Debian package ${package}, or run "
                      "tools/install_build_packages, which installs every package the build needs "
                      "(tools/test installs them and then builds and runs the tests).")
endmacro()

# archmgr_require_module(prefix module package): a pkg-config module, as PkgConfig::<prefix>.
macro(archmgr_require_module prefix module package)
  pkg_check_modules(${prefix} QUIET IMPORTED_TARGET ${module})
  if(NOT ${prefix}_FOUND)
    archmgr_missing(${module} ${package})
  endif()
endmacro()

# archmgr_require_package(name package [find_package arguments...]): a CMake package.
macro(archmgr_require_package name package)
  find_package(${name} QUIET ${ARGN})
  if(NOT ${name}_FOUND)
    archmgr_missing(${name} ${package})
  endif()
endmacro()
