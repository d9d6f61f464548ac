# The install trees of these tests are built with the fpk, kg, profile and tables tools.
set(TEST_DEPS app)
cmake_language(DEFER CALL add_dependencies test_app fpk kg profile tables)

# The stand-in share library, with and without its dialog function, loaded by absolute path.
add_library(share_double MODULE ${CMAKE_CURRENT_LIST_DIR}/share_double/share_double.cpp)
add_library(share_double_without_dialog MODULE
            ${CMAKE_CURRENT_LIST_DIR}/share_double/share_double.cpp)
target_compile_definitions(share_double_without_dialog PRIVATE SHARE_DOUBLE_WITHOUT_DIALOG)
cmake_language(DEFER CALL add_dependencies test_app share_double share_double_without_dialog)
cmake_language(DEFER CALL target_compile_definitions test_app PRIVATE
               "SHARE_DOUBLE=\"$<TARGET_FILE:share_double>\""
               "SHARE_DOUBLE_WITHOUT_DIALOG=\"$<TARGET_FILE:share_double_without_dialog>\"")
