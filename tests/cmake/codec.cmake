# The resampler is compared with libsoxr (Debian's libsoxr-dev) in a native-only test.
if(NOT WIN32 AND TARGET srate_soxr_posix_test)
  target_link_libraries(srate_soxr_posix_test PRIVATE soxr)
endif()
