# Tests of KivFile, the console disk recovery tool. They link the tool's own core and the
# disk-image fixture writer, never the conversion engine, and run the KivFile program of
# the same build as a user would. Under Wine drive X's raw device is a link to one image
# file, made before the run test by wine_drive.sh.
set(KF_TEST_DIR ${CMAKE_CURRENT_SOURCE_DIR}/kivfile)
# The scratch-folder helpers need only the engine's platform header, not its library.
add_library(kftestsupport STATIC ${CMAKE_CURRENT_SOURCE_DIR}/support/kfimage.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/support/scratch.cpp ${CMAKE_CURRENT_SOURCE_DIR}/support/smalldisk.cpp
            ${KF_TEST_DIR}/kftool.cpp)
target_include_directories(kftestsupport PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/support ${KF_TEST_DIR}
                           PRIVATE ${PROJECT_SOURCE_DIR}/source/kivfile)
target_link_libraries(kftestsupport PUBLIC GTest::gtest)
target_compile_definitions(kftestsupport PRIVATE KIVFILE_EXE="$<TARGET_FILE:KivFile>"
                           KIVFILE_FAULTY_EXE="$<TARGET_FILE:KivFileFaulty_509>")

# The programs of every revision again over a disk with bad sectors: the volume's seek and
# read wrapped by the list of kffaults.cpp.
# Their output files can also be given a disk that fills up (kfoutdisk.cpp).
set(KF_FAULTY_LINK -Wl,--wrap=VOL_Seek -Wl,--wrap=VOL_Read)
foreach(rev 505 506 508 509)
  add_executable(KivFileFaulty_${rev} ${PROJECT_SOURCE_DIR}/console/kivfile_main.cpp ${KF_TEST_DIR}/kffaults.cpp
                 ${KF_TEST_DIR}/kfoutdisk.cpp)
  target_compile_definitions(KivFileFaulty_${rev} PRIVATE KIVFILE_REVISION=${rev})
  target_link_libraries(KivFileFaulty_${rev} PRIVATE kivfilecore)
  target_link_options(KivFileFaulty_${rev} PRIVATE ${KF_FAULTY_LINK} -Wl,--wrap=FILE_Write -Wl,--wrap=FILE_Close)
endforeach()

foreach(name kivfile_units_test kivfile_run_test kivfile_revisions_test)
  add_executable(${name} ${KF_TEST_DIR}/${name}.cpp)
  target_link_libraries(${name} PRIVATE kftestsupport kivfilecore GTest::gtest_main)
  add_dependencies(${name} KivFile KivFile_505 KivFile_506 KivFile_508 KivFileFaulty_505 KivFileFaulty_506
                   KivFileFaulty_508 KivFileFaulty_509)
  set(work ${CMAKE_CURRENT_BINARY_DIR}/work/${name})
  file(MAKE_DIRECTORY ${work})
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${work})
endforeach()
# The per-folder run, which no switch reaches, meets its bad sectors in-process.
target_sources(kivfile_units_test PRIVATE ${KF_TEST_DIR}/kffaults.cpp)
target_link_options(kivfile_units_test PRIVATE ${KF_FAULTY_LINK})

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
