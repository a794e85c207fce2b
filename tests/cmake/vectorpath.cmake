# The checks of the decoder, the resampler and the converter run a second time on the
# portable arithmetic, which a processor with AVX2 would otherwise never take: the same test
# sources with a start-up that selects that path.
foreach(name ulkcodec_test srate_test srate_soxr_posix_test ulkconvert_test)
  if(TARGET ${name})
    get_target_property(sources ${name} SOURCES)
    get_target_property(libraries ${name} LINK_LIBRARIES)
    add_executable(${name}_portable ${sources} ${CMAKE_CURRENT_SOURCE_DIR}/portable_path.cpp)
    target_link_libraries(${name}_portable PRIVATE ${libraries})
    set(work ${CMAKE_CURRENT_BINARY_DIR}/work/${name}_portable)
    file(MAKE_DIRECTORY ${work})
    add_test(NAME ${name}_portable COMMAND ${name}_portable WORKING_DIRECTORY ${work})
    set_tests_properties(${name}_portable PROPERTIES
      ENVIRONMENT "KIV_SOURCE_DIR=${PROJECT_SOURCE_DIR};KIV_BINARY_DIR=${PROJECT_BINARY_DIR}")
  endif()
endforeach()
