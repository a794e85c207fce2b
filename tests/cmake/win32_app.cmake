# Tests of the Windows converter. frontend_test (the window-free pieces) runs in both builds.
target_link_libraries(frontend_test PRIVATE kivfrontend)

# sample_card [--transmitter] <folder>: a small card for trying the converters (scripts/sample-card).
if(NOT WIN32)
  add_executable(sample_card ${CMAKE_CURRENT_SOURCE_DIR}/samplecard/sample_card.cpp)
  target_link_libraries(sample_card PRIVATE kivtestsupport kivengine kivtestsupport)
endif()

# The windows of kivconvert driven in-process under Wine. Not one of the globbed test
# programs: it takes the engine callbacks from the window code, not from the recording
# ones of the test support, so it links only the fixture writers it needs.
if(WIN32)
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  add_executable(kivconvert_win_test
    ${dir}/kivconvert/kivconvert_win_test.cpp
    ${dir}/kivconvert/winui.cpp
    ${dir}/support/cardfolder.cpp
    ${dir}/support/cardaudio.cpp
    ${dir}/support/mirrorcard.cpp
    ${dir}/support/scratch.cpp
    ${dir}/support/ulkcard.cpp
    ${dir}/support/ulk_test_encoder.cpp
    ${KIV_CONVERT_RC})
  target_include_directories(kivconvert_win_test PRIVATE ${dir}/support ${dir}/kivconvert ${PROJECT_SOURCE_DIR}/source/win32)
  target_link_libraries(kivconvert_win_test PRIVATE kivconvertui kivuidrive GTest::gtest_main)
  set(work ${CMAKE_CURRENT_BINARY_DIR}/work/kivconvert_win_test)
  file(MAKE_DIRECTORY ${work})
  add_test(NAME kivconvert_win_test COMMAND kivconvert_win_test WORKING_DIRECTORY ${work})

  # The files it converted, checked by the native tools once it has run.
  add_test(NAME kivconvert_wav_tools COMMAND bash ${dir}/kivconvert/wav_check.sh ${work})
  set_tests_properties(kivconvert_win_test PROPERTIES FIXTURES_SETUP kivconvert_wavs)
  set_tests_properties(kivconvert_wav_tools PROPERTIES FIXTURES_REQUIRED kivconvert_wavs SKIP_RETURN_CODE 77)
  # It shows windows on Wine's one desktop, which the other window tests share: one at a
  # time. It also shows the system's pickers: should answering them ever fail, it ends
  # instead of hanging.
  set_tests_properties(kivconvert_win_test PROPERTIES RESOURCE_LOCK wine_desktop TIMEOUT 120)

  # The program as a user starts it: scripts/run on a (private Xvfb) display; the encoder DLL
  # beside it must export what the MP3 back end binds (tests/cmake/lame.cmake).
  add_test(NAME kivconvert_run_display COMMAND bash ${dir}/kivconvert/run_check.sh ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}
                                               ${CMAKE_OBJDUMP} ${KIV_LAME_DLL_FUNCTIONS})
  set_tests_properties(kivconvert_run_display PROPERTIES TIMEOUT 300)
endif()
