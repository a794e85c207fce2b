# The recorder-to-MP3 run test needs the encoder library: on POSIX the bundle link of this
# folder (tests/cmake/lame.cmake), on Windows lame_enc.dll beside the programs; without the
# DLL it shows as skipped.
if(WIN32)
  set_tests_properties(sarnmirror_mp3_test PROPERTIES SKIP_REGULAR_EXPRESSION "lame_enc.dll was not built")
endif()
