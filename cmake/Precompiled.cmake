# Precompiled headers: the headers that most units of a target parse
# (cmake/pch/*.h) are compiled once per target. The library's targets each
# build their own; the test programs share one, built by archmgr_test_headers.
function(archmgr_precompile target header)
  target_precompile_headers(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/pch/${header})
endfunction()

# A compiler cache can only reuse what was compiled with a precompiled header
# when the header carries no time stamp.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
endif()
