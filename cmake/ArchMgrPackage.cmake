# What `cmake --install` puts in place for projects that build against the
# library: libarchmgr and libzkplatform with versioned sonames, the public
# headers under include/archmgr (laid out as in the source tree, so that their
# own includes resolve), the CMake package ArchMgr (target ArchMgr::archmgr)
# and archmgr.pc.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ARCHMGR_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/archmgr)
set(ARCHMGR_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/ArchMgr)

# The headers a consumer includes directly: the service object, the request,
# reply and argument records, the exported functions, the chunk handlers that
# a secondary-copy controller drives, the in-process session
# and the settings store, and what the generated families include. What these
# include is installed with them.
set(ARCHMGR_PUBLIC_HEADER_GLOBS
    frame/ArchiveManagerHX.h
    frame/records/*.h
    service/*/*Msgs.h
    service/*/*Records.h
    service/*/*Args.h
    keys/*/*Records.h
    keys/datakeys/AfileEncKey.h
    chunkhandlers/*/AMChunk*Handler.h
    service/deploymentkeys/ReservedData.h
    service/policycreation/StoragePolicyExports.h
    cloud/AMTarnel.h
    cloud/TarnelExports.h
    platform/net/InProcessNetwork.h
    platform/net/ZkSessionSend.h
    platform/net/zksDatabuf.h
    platform/settings/Settings.h
    platform/db/ZKDBFamily.h
    platform/db/ZKDBFamilyDesc.h)

# Adds to the variable named by out every project header that header (a path
# from the project root) includes, directly or not. The generated families
# (Db/, HistoryDB/) are installed as a whole and not followed.
function(archmgr_add_included_headers out header)
  set(found ${${out}})
  if(header IN_LIST found)
    return()
  endif()
  list(APPEND found ${header})
  file(STRINGS ${PROJECT_SOURCE_DIR}/${header} includes REGEX "^#include \"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" included "${line}")
    if(NOT included MATCHES "^(Db|HistoryDB)/")
      if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${included})
        message(FATAL_ERROR "${header} includes ${included}, which is not a path from the project root")
      endif()
      archmgr_add_included_headers(found ${included})
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Installs the public headers and all they include, each in its source folder.
function(archmgr_install_public_headers)
  set(public)
  foreach(glob IN LISTS ARCHMGR_PUBLIC_HEADER_GLOBS)
    file(GLOB headers CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/${glob})
    if(NOT headers)
      message(FATAL_ERROR "no public header matches ${glob}")
    endif()
    foreach(header IN LISTS headers)
      archmgr_add_included_headers(public ${header})
    endforeach()
  endforeach()
  # A header's includes are read when configuring: an edit configures again.
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${public})

  set(folders)
  foreach(header IN LISTS public)
    get_filename_component(folder ${header} DIRECTORY)
    list(APPEND folders ${folder})
    list(APPEND headers_in_${folder} ${header})
  endforeach()
  list(REMOVE_DUPLICATES folders)
  foreach(folder IN LISTS folders)
    install(FILES ${headers_in_${folder}} DESTINATION ${ARCHMGR_INSTALL_INCLUDEDIR}/${folder} COMPONENT Development)
  endforeach()
endfunction()

archmgr_install_public_headers()
# The generated families, from the include folder the catalogue hands on.
get_target_property(family_include_dir archmgr_catalog INTERFACE_INCLUDE_DIRECTORIES)
install(DIRECTORY ${family_include_dir}/Db ${family_include_dir}/HistoryDB DESTINATION ${ARCHMGR_INSTALL_INCLUDEDIR}
        COMPONENT Development)

# The library loads libzkplatform from its own folder wherever the pair is installed.
set_target_properties(archmgr zkplatform PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
                      INSTALL_RPATH "$ORIGIN")
target_include_directories(archmgr INTERFACE $<INSTALL_INTERFACE:${ARCHMGR_INSTALL_INCLUDEDIR}>)
target_compile_features(archmgr INTERFACE cxx_std_20)
# A library built with the sanitizers needs their runtime in the program that loads it.
if(ARCHMGR_SANITIZE)
  set(ARCHMGR_CONSUMER_LINK_OPTIONS -fsanitize=address -fsanitize=undefined)
  target_link_options(archmgr INTERFACE $<INSTALL_INTERFACE:${ARCHMGR_CONSUMER_LINK_OPTIONS}>)
endif()

install(TARGETS archmgr zkplatform EXPORT ArchMgrTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development)
install(EXPORT ArchMgrTargets NAMESPACE ArchMgr:: DESTINATION ${ARCHMGR_INSTALL_CMAKEDIR} COMPONENT Development)

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/ArchMgrConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/ArchMgrConfig.cmake INSTALL_DESTINATION ${ARCHMGR_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ArchMgrConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ArchMgrConfig.cmake ${PROJECT_BINARY_DIR}/ArchMgrConfigVersion.cmake
        DESTINATION ${ARCHMGR_INSTALL_CMAKEDIR} COMPONENT Development)

list(JOIN ARCHMGR_CONSUMER_LINK_OPTIONS " " ARCHMGR_PC_LINK_OPTIONS)
# The file names its prefix from where it lies, so that an install moved or
# staged elsewhere (cmake --install --prefix) is found where it is.
file(RELATIVE_PATH ARCHMGR_PC_PREFIX_FROM_FILE /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" ARCHMGR_PC_PREFIX_FROM_FILE "${ARCHMGR_PC_PREFIX_FROM_FILE}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/archmgr.pc.in ${PROJECT_BINARY_DIR}/archmgr.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/archmgr.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT Development)
