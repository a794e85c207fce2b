# The transmitter MP3 test needs the encoder library: on POSIX the bundle link of this
# folder (tests/cmake/lame.cmake), on Windows lame_enc.dll beside the programs. The files
# the Windows test writes are checked afterwards by the native tools (lame_win_check.sh).
if(WIN32)
  add_dependencies(ulkconvert_mp3_test lame_enc_dll)
  set_tests_properties(ulkconvert_mp3_test PROPERTIES SKIP_REGULAR_EXPRESSION "lame_enc.dll was not built"
                       FIXTURES_SETUP ulk_mp3_files)
  add_test(NAME ulkconvert_mp3_tools
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/lame_win_check.sh
                   ${CMAKE_CURRENT_BINARY_DIR}/work/ulkconvert_mp3_test/scratch_Mp3MonoMixedAndStereo)
  set_tests_properties(ulkconvert_mp3_tools PROPERTIES FIXTURES_REQUIRED ulk_mp3_files SKIP_RETURN_CODE 77)
endif()
