# The Windows front end (source/win32): its platform-free units build everywhere, the window
# framework stand-in and the controls only in the Windows build.
add_subdirectory(${PROJECT_SOURCE_DIR}/source/win32 ${CMAKE_BINARY_DIR}/source/win32)

# The Windows front end's benchmarks (bench/*_win_bench.cpp), built with -DKIV_BENCH=ON in the
# Windows build and run under Wine (README).
if(KIV_BENCH AND WIN32)
  file(GLOB KIV_WIN_BENCHES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/*_win_bench.cpp)
  foreach(src ${KIV_WIN_BENCHES})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    # The disk table is filled by the tests' loader-like helper (tests/support).
    target_link_libraries(${name} PRIVATE kivcontrols "$<LINK_GROUP:RESCAN,kivengine,kivtestsupport>")
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  endforeach()
endif()
