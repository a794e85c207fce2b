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

foreach(name kivfile_units_test kivfile_run_test kivfile_revisions_test)
  add_executable(${name} ${KF_TEST_DIR}/${name}.cpp)
  target_link_libraries(${name} PRIVATE kftestsupport kivfilecore GTest::gtest_main)
  add_dependencies(${name} KivFile KivFile_505 KivFile_506 KivFile_508)
  set(work ${CMAKE_CURRENT_BINARY_DIR}/work/${name})
  file(MAKE_DIRECTORY ${work})
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${work})
endforeach()

# Each run test has a drive of its own (X and Y), so that they can run at the same time.
if(WIN32)
  foreach(pair "kivfile_run_test;x" "kivfile_revisions_test;y")
    list(GET pair 0 name)
    list(GET pair 1 letter)
    set(image ${CMAKE_CURRENT_BINARY_DIR}/work/${name}/drive_${letter}.img)
    add_test(NAME ${name}_drive COMMAND bash ${KF_TEST_DIR}/wine_drive.sh ${letter} ${image})
    set_tests_properties(${name}_drive PROPERTIES FIXTURES_SETUP ${name}_drive)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED ${name}_drive
                         ENVIRONMENT "KIVFILE_WINE_IMAGE=Z:${image}")
  endforeach()
endif()
