# MP3 encoder. The Windows back end (source/kivfile/lameencoder_win.cpp) comes with the
# engine's own sources; the POSIX back end, which is the macOS converter's, lives with the
# macOS layer together with the small stand-ins for Windows calls and the bundle location.
if(NOT WIN32)
  target_sources(kivengine PRIVATE
    ${PROJECT_SOURCE_DIR}/source/mac/lameencoder_posix.cpp
    ${PROJECT_SOURCE_DIR}/source/mac/macshims.cpp)
  target_include_directories(kivengine PUBLIC ${PROJECT_SOURCE_DIR}/source/mac)

  find_library(KIV_LIBMP3LAME NAMES libmp3lame.so.0)
endif()

# The plain POSIX build takes a program's folder for its application bundle: this puts the
# encoder library where the bundle carries it, <folder>/Contents/Frameworks/
# libmp3lame64bit.dylib, as a link to Debian's libmp3lame.
function(kiv_lame_bundle_link folder)
  if(NOT KIV_LIBMP3LAME)
    message(WARNING "libmp3lame.so.0 not found (Debian package libmp3lame0): MP3 output will fail in ${folder}")
    return()
  endif()
  file(MAKE_DIRECTORY ${folder}/Contents/Frameworks)
  file(CREATE_LINK ${KIV_LIBMP3LAME} ${folder}/Contents/Frameworks/libmp3lame64bit.dylib SYMBOLIC)
endfunction()
