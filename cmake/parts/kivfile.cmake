# The console disk recovery tool (console/), in both builds.
add_subdirectory(${PROJECT_SOURCE_DIR}/console ${CMAKE_BINARY_DIR}/console)

# Fuzz target of the disk-structure parsers (libFuzzer, clang), built with -DKIV_FUZZ=ON
# like the card loader's (fuzz/README.md).
if(KIV_FUZZ AND NOT WIN32)
  target_compile_options(kivfilecore PRIVATE -fsanitize=fuzzer-no-link)
  add_executable(kivfile_fuzz ${PROJECT_SOURCE_DIR}/fuzz/kivfile_fuzz.cpp)
  target_compile_options(kivfile_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_options(kivfile_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_libraries(kivfile_fuzz PRIVATE kivfilecore)
endif()
