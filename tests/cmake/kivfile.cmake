# Tests of KivFile, the console disk recovery tool. They link the tool's own core and the
# disk-image fixture writer, never the conversion engine, and run the KivFile program of
# the same build as a user would. Under Wine drive X's raw device is a link to one image
# file, made before the run test by wine_drive.sh.
set(KF_TEST_DIR ${CMAKE_CURRENT_SOURCE_DIR}/kivfile)
# The scratch-folder helpers need only the engine's platform header, not its library.
add_library(kftestsupport STATIC ${CMAKE_CURRENT_SOURCE_DIR}/support/kfimage.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/support/scratch.cpp ${KF_TEST_DIR}/kftool.cpp)
target_include_directories(kftestsupport PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/support ${KF_TEST_DIR}
                           PRIVATE ${PROJECT_SOURCE_DIR}/source/kivfile)
target_link_libraries(kftestsupport PUBLIC GTest::gtest)
target_compile_definitions(kftestsupport PRIVATE KIVFILE_EXE="$<TARGET_FILE:KivFile>")

foreach(name kivfile_units_test kivfile_run_test)
  add_executable(${name} ${KF_TEST_DIR}/${name}.cpp)
  target_link_libraries(${name} PRIVATE kftestsupport kivfilecore GTest::gtest_main)
  add_dependencies(${name} KivFile)
  set(work ${CMAKE_CURRENT_BINARY_DIR}/work/${name})
  file(MAKE_DIRECTORY ${work})
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${work})
endforeach()

if(WIN32)
  set(image ${CMAKE_CURRENT_BINARY_DIR}/work/kivfile_run_test/drive_x.img)
  add_test(NAME kivfile_wine_drive COMMAND bash ${KF_TEST_DIR}/wine_drive.sh x ${image})
  set_tests_properties(kivfile_wine_drive PROPERTIES FIXTURES_SETUP kivfile_drive)
  set_tests_properties(kivfile_run_test PROPERTIES FIXTURES_REQUIRED kivfile_drive
                       ENVIRONMENT "KIVFILE_WINE_IMAGE=Z:${image}")
endif()
