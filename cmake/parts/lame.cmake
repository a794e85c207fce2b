# MP3 encoder. The Windows back end (source/kivfile/lameencoder_win.cpp) comes with the
# engine's own sources; the POSIX back end, which is the macOS converter's, lives with the
# macOS layer together with the small stand-ins for Windows calls and the bundle location.
if(NOT WIN32)
  target_sources(kivengine PRIVATE
    ${PROJECT_SOURCE_DIR}/source/mac/lameencoder_posix.cpp
    ${PROJECT_SOURCE_DIR}/source/mac/macshims.cpp)
  target_include_directories(kivengine PUBLIC ${PROJECT_SOURCE_DIR}/source/mac)
endif()
