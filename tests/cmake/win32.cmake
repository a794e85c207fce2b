# Windows front-end tests: the framework stand-in, the tree list and the edit fields, driven
# in-process inside the test dialogs of win32/testdlg.rc (compiled by windres with the test
# programs). The platform-free units' tests need only the front end's own library.
target_link_libraries(kivtestsupport PUBLIC kivfrontend)

# The tree tests' check callback, over a table of "Selected" texts (both builds).
add_library(kivtreeselected STATIC ${CMAKE_CURRENT_SOURCE_DIR}/win32/tree_selected.cpp)
target_include_directories(kivtreeselected PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/win32)
target_link_libraries(kivtreeselected PUBLIC kivfrontend)
target_link_libraries(treemodel_test PRIVATE kivtreeselected)

if(WIN32)
  add_library(kivuidrive STATIC ${CMAKE_CURRENT_SOURCE_DIR}/win32/uidrive.cpp)
  target_include_directories(kivuidrive PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/win32)
  target_link_libraries(kivuidrive PUBLIC kivatl GTest::gtest)
  foreach(test atl_win_test treelist_win_test editfields_win_test)
    target_sources(${test} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/win32/testdlg.rc)
    # The engine parts the controls pull in call the window callbacks, which the support
    # library defines: the linker goes over both until nothing is missing.
    target_link_libraries(${test} PRIVATE kivuidrive kivcontrols
                          "$<LINK_GROUP:RESCAN,kivengine,kivtestsupport>")
  endforeach()
  target_link_libraries(treelist_win_test PRIVATE kivtreeselected)
  # It shows the system's pickers: should their cancelling ever fail, it ends instead of hanging.
  set_tests_properties(atl_win_test PROPERTIES TIMEOUT 60)

  # Tests that show windows share Wine's one desktop: a window another test program
  # activates takes the focus from the field being typed into. So the Windows tests (every
  # *_win_test defined so far, this file coming after the other topics' files) run one at a
  # time; a test added later that shows windows takes the lock "wine_desktop" itself.
  get_property(tests DIRECTORY PROPERTY TESTS)
  list(FILTER tests INCLUDE REGEX "_win_test$")
  set_tests_properties(${tests} PROPERTIES RESOURCE_LOCK wine_desktop)
endif()
