# MP3 encoder tests (tests/lame_*). Both back ends load the LAME library at run time.
#
# POSIX: the test programs of this folder find the library in their "bundle", the folder
# itself (kiv_lame_bundle_link, cmake/parts/lame.cmake). The load test changes the library
# of its bundle and therefore runs from a folder of its own, with stand-in libraries that
# each lack one of the functions the encoder binds.
#
# Windows: lame_enc.dll is built from Debian's LAME source by scripts/build-lame-dll (cached
# in <build>/lame) and copied beside the test programs; the load test runs from a folder
# without it, with a stand-in DLL that lacks one required function. The MP3 files the
# Windows test writes are checked afterwards by the native tools (lame_win_check.sh).

# The functions the POSIX back end binds, in its order; the stand-ins leave one out.
set(KIV_LAME_FUNCTIONS
  get_lame_version lame_init lame_close lame_set_in_samplerate lame_get_num_channels
  lame_set_num_channels id3tag_init id3tag_set_title id3tag_set_artist id3tag_set_album
  lame_init_params lame_encode_buffer lame_encode_buffer_interleaved lame_encode_buffer_long2
  lame_encode_flush lame_mp3_tags_fid lame_print_config lame_print_internals lame_set_errorf
  lame_set_debugf lame_set_msgf lame_get_out_samplerate lame_get_brate lame_get_force_ms
  lame_get_mode lame_get_version lame_get_compression_ratio lame_get_quality)
set(KIV_LAME_DLL_FUNCTIONS
  beInitStream beEncodeChunk beDeinitStream beCloseStream beVersion beWriteVBRHeader beWriteInfoTag)

# Writes the source of a stand-in library that has every function of the list but one.
function(kiv_lame_stub_source out omit prefix)
  set(code "/* An encoder library stand-in without ${omit}; nothing calls its functions. */\n")
  foreach(fn ${ARGN})
    if(NOT fn STREQUAL omit)
      string(APPEND code "${prefix} int ${fn}(void) { return 0; }\n")
    endif()
  endforeach()
  file(CONFIGURE OUTPUT ${out} CONTENT "${code}")
endfunction()

set(KIV_LAME_STUB_DIR ${CMAKE_CURRENT_BINARY_DIR}/lame_stubs)

if(NOT WIN32)
  kiv_lame_bundle_link(${CMAKE_CURRENT_BINARY_DIR})

  set_target_properties(lame_load_posix_test PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/lame_bundle)
  set(stubs "")
  foreach(omit get_lame_version lame_encode_flush lame_get_quality)
    kiv_lame_stub_source(${KIV_LAME_STUB_DIR}/lamestub_${omit}.c ${omit} "" ${KIV_LAME_FUNCTIONS})
    add_library(lamestub_${omit} SHARED ${KIV_LAME_STUB_DIR}/lamestub_${omit}.c)
    set_target_properties(lamestub_${omit} PROPERTIES
      PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${KIV_LAME_STUB_DIR})
    add_dependencies(lame_load_posix_test lamestub_${omit})
    list(APPEND stubs "${omit}")
  endforeach()
  string(REPLACE ";" "," stubs "${stubs}")
  target_compile_definitions(lame_load_posix_test PRIVATE
    KIV_LIBMP3LAME="$<$<BOOL:${KIV_LIBMP3LAME}>:${KIV_LIBMP3LAME}>" KIV_LAME_STUB_DIR="${KIV_LAME_STUB_DIR}"
    KIV_LAME_STUBS="${stubs}")
endif()

if(WIN32)
  set(KIV_LAME_DLL_CACHE ${CMAKE_BINARY_DIR}/lame)
  add_custom_target(lame_enc_dll ALL
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/build-lame-dll ${KIV_LAME_DLL_CACHE} ${CMAKE_C_COMPILER}
            ${CMAKE_CURRENT_BINARY_DIR}
    COMMENT "lame_enc.dll from Debian's LAME source (kept in ${KIV_LAME_DLL_CACHE})"
    VERBATIM)
  add_dependencies(lame_test lame_enc_dll)
  add_dependencies(lame_win_test lame_enc_dll)
  add_dependencies(lame_load_win_test lame_enc_dll)

  kiv_lame_stub_source(${KIV_LAME_STUB_DIR}/bestub.c beWriteVBRHeader "__declspec(dllexport)"
                       ${KIV_LAME_DLL_FUNCTIONS})
  add_library(lame_enc_stub SHARED ${KIV_LAME_STUB_DIR}/bestub.c)
  set_target_properties(lame_enc_stub PROPERTIES
    PREFIX "" OUTPUT_NAME lame_enc RUNTIME_OUTPUT_DIRECTORY ${KIV_LAME_STUB_DIR})
  add_dependencies(lame_load_win_test lame_enc_stub)
  set_target_properties(lame_load_win_test PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/lame_nodll)
  target_compile_definitions(lame_load_win_test PRIVATE
    KIV_LAME_DLL="${KIV_LAME_DLL_CACHE}/lame_enc.dll"
    KIV_LAME_STUB_DLL="${KIV_LAME_STUB_DIR}/lame_enc.dll")

  # Without the DLL these programs skip every test: show them as skipped.
  set_tests_properties(lame_test lame_win_test lame_load_win_test PROPERTIES
    SKIP_REGULAR_EXPRESSION "lame_enc.dll was not built")

  # The files the Windows encoder wrote, checked by the native tools once it has run.
  add_test(NAME lame_win_tools
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/lame_win_check.sh
                   ${CMAKE_CURRENT_BINARY_DIR}/work/lame_win_test)
  set_tests_properties(lame_win_test PROPERTIES FIXTURES_SETUP lame_win_files)
  set_tests_properties(lame_win_tools PROPERTIES FIXTURES_REQUIRED lame_win_files SKIP_RETURN_CODE 77)
endif()
