# Tests of the Windows converter. frontend_test (the window-free pieces) runs in both builds.
target_link_libraries(frontend_test PRIVATE kivfrontend)

# sample_card <folder>: a small recorder card for trying the converters (scripts/sample-card).
if(NOT WIN32)
  add_executable(sample_card ${CMAKE_CURRENT_SOURCE_DIR}/samplecard/sample_card.cpp)
  target_link_libraries(sample_card PRIVATE kivtestsupport kivengine kivtestsupport)
endif()
