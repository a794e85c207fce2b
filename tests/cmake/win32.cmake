# Windows front-end tests: the framework stand-in, the tree list and the edit fields, driven
# in-process inside the test dialogs of win32/testdlg.rc (compiled by windres with the test
# programs). The platform-free units' tests need only the front end's own library.
target_link_libraries(kivtestsupport PUBLIC kivfrontend)

if(WIN32)
  add_library(kivuidrive STATIC ${CMAKE_CURRENT_SOURCE_DIR}/win32/uidrive.cpp)
  target_include_directories(kivuidrive PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/win32)
  target_link_libraries(kivuidrive PUBLIC kivatl GTest::gtest)
  # Tests that show windows share Wine's one desktop: a window another test activates takes
  # the focus from the field being typed into. They run one at a time (resource lock
  # "wine_desktop"; any later test that shows windows takes the same lock).
  foreach(test atl_win_test treelist_win_test editfields_win_test)
    set_tests_properties(${test} PROPERTIES RESOURCE_LOCK wine_desktop)
    target_sources(${test} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/win32/testdlg.rc)
    # The engine parts the controls pull in call the window callbacks, which the support
    # library defines: the linker goes over both until nothing is missing.
    target_link_libraries(${test} PRIVATE kivuidrive kivcontrols
                          "$<LINK_GROUP:RESCAN,kivengine,kivtestsupport>")
  endforeach()
endif()
