# Included by tests/app/CMakeLists.txt (a file of another name, so the test tree's search for
# CMakeLists.txt files does not add it twice). The test plug-in library is assembled into one
# bundle per case under plugins/bundles/: good ones and deliberately broken ones. It is built
# with the same flags (sanitizers included) as the tests.
add_library(quil_test_plugin MODULE ${CMAKE_CURRENT_LIST_DIR}/TestPlugin.cpp)
target_link_libraries(quil_test_plugin PRIVATE quill_base)
# GCC marks the template statics that moc's code uses as unique symbols, and glibc never
# unloads a library that has one; without them the host's dlclose really closes it.
target_compile_options(quil_test_plugin PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)

set(QUIL_TEST_BUNDLES_DIR ${CMAKE_CURRENT_BINARY_DIR}/plugins/bundles)
set(bundles ${QUIL_TEST_BUNDLES_DIR})
set_target_properties(quil_test_plugin PROPERTIES OUTPUT_NAME quil_test_plugin PREFIX lib SUFFIX .so)

# test_bundle(NAME PRINCIPAL [NO_INFO] [NO_PRINCIPAL] [BAD_LIBRARY] [MISSING_LIBRARY])
function(test_bundle name principal)
    cmake_parse_arguments(ARG "NO_INFO;NO_PRINCIPAL;BAD_LIBRARY;MISSING_LIBRARY" "" "" ${ARGN})
    set(contents ${bundles}/${name}.plugin/Contents)
    set(executable libquil_test_plugin.so)
    if(ARG_MISSING_LIBRARY)
        set(executable libquil_absent.so)
    endif()
    set(principal_entry "\t<key>NSPrincipalClass</key>\n\t<string>${principal}</string>\n")
    if(ARG_NO_PRINCIPAL)
        set(principal_entry "")
    endif()
    if(NOT ARG_NO_INFO)
        file(WRITE ${contents}/Info.plist
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
            "<plist version=\"1.0\">\n<dict>\n"
            "\t<key>CFBundleIdentifier</key>\n\t<string>org.quillmere.test.${name}</string>\n"
            "\t<key>CFBundleExecutable</key>\n\t<string>${executable}</string>\n"
            "${principal_entry}</dict>\n</plist>\n")
    endif()
    if(ARG_BAD_LIBRARY)
        file(WRITE ${contents}/Linux/libquil_test_plugin.so "this is not a shared library\n")
    else()
        set(copy ${contents}/Linux/libquil_test_plugin.so)
        add_custom_command(OUTPUT ${copy}
            COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:quil_test_plugin> ${copy}
            DEPENDS quil_test_plugin VERBATIM)
        set_property(GLOBAL APPEND PROPERTY QUIL_TEST_BUNDLE_LIBRARIES ${copy})
    endif()
endfunction()

test_bundle(Good QUILTestPlugin)
test_bundle(Second QUILSecondTestPlugin)
test_bundle(Postgres QUILPostgresPlugin)
test_bundle(WrongVersion WrongVersionPlugin)
test_bundle(NotAdopting NotAdoptingPlugin)
test_bundle(NotAClass NotAClassPlugin)
test_bundle(RefusesInit RefusesInitPlugin)
test_bundle(InitOnceNil InitOnceNilPlugin)
test_bundle(NilInstance NilInstancePlugin)
test_bundle(UnknownClass NoSuchClass)
test_bundle(NoPrincipal "" NO_PRINCIPAL)
test_bundle(NoInfo QUILTestPlugin NO_INFO)
test_bundle(BadLibrary QUILTestPlugin BAD_LIBRARY)
test_bundle(MissingLibrary QUILTestPlugin MISSING_LIBRARY)

get_property(bundle_libraries GLOBAL PROPERTY QUIL_TEST_BUNDLE_LIBRARIES)
add_custom_target(quil_test_bundles ALL DEPENDS ${bundle_libraries})
