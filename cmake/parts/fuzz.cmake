# Fuzz target of the card loader (libFuzzer, so clang only), built with -DKIV_FUZZ=ON:
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -DKIV_FUZZ=ON -DKIV_SANITIZE=ON -DKIV_TESTS=OFF
#   cmake --build build-fuzz -j8 --target kdir_fuzz
#   build-fuzz/kdir_fuzz -max_total_time=600 -max_len=65536 -close_fd_mask=3 <new corpus folder> fuzz/corpus
# kdir_fuzz_seeds <folder> writes the seed corpus of fuzz/corpus again.
if(KIV_FUZZ AND NOT WIN32)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KIV_FUZZ needs clang++ (libFuzzer)")
  endif()
  # Coverage of the engine guides the fuzzer, not only of the target.
  target_compile_options(kivengine PRIVATE -fsanitize=fuzzer-no-link)
  # The fixture writers of both card families, without the test framework.
  set(KIV_FUZZ_CARDS ${PROJECT_SOURCE_DIR}/tests/support/cardfolder.cpp
                     ${PROJECT_SOURCE_DIR}/tests/support/ulkcard.cpp
                     ${PROJECT_SOURCE_DIR}/tests/support/ulk_test_encoder.cpp
                     ${PROJECT_SOURCE_DIR}/tests/support/scratch.cpp)
  add_executable(kdir_fuzz ${PROJECT_SOURCE_DIR}/fuzz/kdir_fuzz.cpp ${KIV_FUZZ_CARDS})
  target_compile_options(kdir_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_options(kdir_fuzz PRIVATE -fsanitize=fuzzer)
  target_link_libraries(kdir_fuzz PRIVATE kivengine)
  target_include_directories(kdir_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)

  add_executable(kdir_fuzz_seeds ${PROJECT_SOURCE_DIR}/fuzz/make_seeds.cpp ${KIV_FUZZ_CARDS})
  target_include_directories(kdir_fuzz_seeds PRIVATE ${PROJECT_SOURCE_DIR}/tests/support
                                                     ${PROJECT_SOURCE_DIR}/source/kivfile)
endif()
