# Helpers shared by every folder's CMakeLists.txt.

# Everything includes from the project root: #include "toolkit/text/TextProcessor.h".
add_library(quill_base INTERFACE)
target_include_directories(quill_base INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
target_link_libraries(quill_base INTERFACE Qt6::Core)
# Some libraries bring -pthread (which defines _REENTRANT); every target has it, so that the
# shared precompiled headers fit all of them.
target_compile_options(quill_base INTERFACE -pthread)
target_link_options(quill_base INTERFACE -pthread)
target_compile_definitions(quill_base INTERFACE QT_NO_KEYWORDS QT_NO_CAST_FROM_BYTEARRAY)

set(QUILL_PCH_HEADERS <QtCore/QString> <QtCore/QStringList> <QtCore/QVariant>
    <QtCore/QByteArray> <QtCore/QList> <QtCore/QMap> <QtCore/QHash> <QtCore/QDateTime>
    <memory> <functional> <vector>)

# One precompiled header for every library and one for every test, instead of one per target:
# each is about 150 MB under the sanitizers and costs seconds to make.
# It keeps the default visibility even for the core's hidden parts: Qt's types made hidden in
# it would be hidden in the window code too, whose classes hold them.
add_library(quill_pch STATIC ${PROJECT_SOURCE_DIR}/cmake/PrecompiledHeader.cpp)
target_link_libraries(quill_pch PUBLIC quill_base)
target_precompile_headers(quill_pch PRIVATE ${QUILL_PCH_HEADERS})

# The widget code's precompiled header: the shared one and the widgets most of it uses (and
# the generated forms include). Libraries made with WIDGETS reuse it.
set(QUILL_WIDGET_PCH_HEADERS <QtCore/QPointer> <QtCore/QTimer> <QtCore/QUrl>
    <QtGui/QAction> <QtGui/QPainter> <QtWidgets/QApplication> <QtWidgets/QCheckBox>
    <QtWidgets/QComboBox> <QtWidgets/QHeaderView> <QtWidgets/QLabel> <QtWidgets/QLineEdit>
    <QtWidgets/QPlainTextEdit> <QtWidgets/QPushButton> <QtWidgets/QTableView>
    <QtWidgets/QTextEdit> <QtWidgets/QVBoxLayout> <QtWidgets/QWidget>)
add_library(quill_widget_pch STATIC ${PROJECT_SOURCE_DIR}/cmake/PrecompiledHeader.cpp)
target_link_libraries(quill_widget_pch PUBLIC quill_base Qt6::Widgets)
target_precompile_headers(quill_widget_pch PRIVATE ${QUILL_PCH_HEADERS} ${QUILL_WIDGET_PCH_HEADERS})

# The core (toolkit, engine, document model, app/launch) is one shared library,
# libquillmere-core.so (target quillmere_core, made in app/), so that the program, its desktop
# module and the plug-ins share one copy of every singleton. It shows only what is marked
# QUILL_CORE_EXPORT (core/CoreExport.h, made here).
#
# A target takes the core in one of three ways, by its QUILL_CORE_LINK property:
# - SHARED, the core library: the program (Quillmere), the desktop module, the plug-in bundles
#   and every test or benchmark that loads one of them, since a process must hold one core.
#   The program and the loaded modules and bundles set it through quill_core_rpath, which also
#   makes them find the library beside themselves and refuse a symbol it does not show.
# - INSIDE, the whole archive of each part: only quillmere_core itself, which is made of them.
# - unset, the static part libraries: the tests, so a test links no more than what it tests and
#   reaches the core's hidden symbols.
include(GenerateExportHeader)
add_library(quillmere_core SHARED ${PROJECT_SOURCE_DIR}/cmake/PrecompiledHeader.cpp)
generate_export_header(quillmere_core BASE_NAME QUILL_CORE
    EXPORT_FILE_NAME ${PROJECT_BINARY_DIR}/generated/core/CoreExport.h)

# Each part of the core is a static library NAME_static behind an interface library NAME that
# every other target links; NAME gives what the linked target's QUILL_CORE_LINK asks for.
function(quill_core_part name)
    set(link "$<TARGET_PROPERTY:QUILL_CORE_LINK>")
    set(shared "$<STREQUAL:${link},SHARED>")
    set(inside "$<STREQUAL:${link},INSIDE>")
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE
        "$<${shared}:quillmere_core>"
        "$<${inside}:$<LINK_LIBRARY:WHOLE_ARCHIVE,${name}_static>>"
        "$<$<NOT:$<OR:${shared},${inside}>>:${name}_static>")
endfunction()

# quill_core_rpath(TARGET FOLDER): TARGET links the core library and lies in FOLDER (relative
# to the prefix) when installed and, with the same layout, in the build tree; it finds the
# core library from where it lies, with no search path from the environment. A symbol it uses
# that the core library does not show fails its link.
include(GNUInstallDirs)
function(quill_core_rpath target folder)
    file(RELATIVE_PATH path ${CMAKE_INSTALL_PREFIX}/${folder}
        ${CMAKE_INSTALL_FULL_LIBDIR}/quillmere)
    set(origin "$ORIGIN")
    if(path)
        set(origin "$ORIGIN/${path}")
    endif()
    set_target_properties(${target} PROPERTIES
        QUILL_CORE_LINK SHARED BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "${origin}")
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
endfunction()

# quill_library(NAME [CORE] [WIDGETS] SOURCES a.cpp b.cpp DEPS lib1 lib2); CORE makes a part of
# the core, WIDGETS a library of widget code (it takes the widget precompiled header).
function(quill_library name)
    cmake_parse_arguments(ARG "CORE;WIDGETS" "" "SOURCES;DEPS" ${ARGN})
    set(target ${name})
    if(ARG_CORE)
        set(target ${name}_static)
        quill_core_part(${name})
    endif()
    add_library(${target} STATIC ${ARG_SOURCES})
    target_link_libraries(${target} PUBLIC quill_base ${ARG_DEPS})
    if(ARG_WIDGETS)
        target_precompile_headers(${target} REUSE_FROM quill_widget_pch)
    else()
        target_precompile_headers(${target} REUSE_FROM quill_pch)
    endif()
    if(ARG_CORE)
        set_target_properties(${target} PROPERTIES
            CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    endif()
endfunction()

# quill_suite_tests(TARGET TIMEOUT PROPERTIES): each test suite of the GoogleTest executable
# becomes a CTest test, found when CTest starts (cmake/SuiteTests.cmake); TIMEOUT is for one
# case, PROPERTIES the other properties every suite takes.
function(quill_suite_tests target timeout properties)
    set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
    set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
    file(GENERATE OUTPUT "${include_file}" CONTENT
"set(exe [==[$<TARGET_FILE:${target}>]==])
set(dir [==[${CMAKE_CURRENT_BINARY_DIR}]==])
set(out [==[${out}]==])
if(NOT EXISTS \"\${exe}\")
    add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)
    return()
endif()
if(NOT EXISTS \"\${out}\" OR NOT \"\${out}\" IS_NEWER_THAN \"\${exe}\"
   OR NOT \"\${out}\" IS_NEWER_THAN \"\${CMAKE_CURRENT_LIST_FILE}\")
    set(timeout ${timeout})
    set(properties [==[${properties}]==])
    include([==[${PROJECT_SOURCE_DIR}/cmake/SuiteTests.cmake]==])
endif()
include(\"\${out}\")
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# quill_test(NAME SOURCES a_test.cpp DEPS lib1 [TIMEOUT seconds] [LEAK_CHECK])
# One GoogleTest executable per folder; each suite becomes a CTest test. LEAK_CHECK turns the
# sanitizer's leak detection on for its cases, whatever the environment says.
function(quill_test name)
    cmake_parse_arguments(ARG "LEAK_CHECK" "TIMEOUT;RESOURCE_LOCK" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE quill_test_support ${ARG_DEPS} GTest::gtest GTest::gmock)
    # In a batch each file is an included one to the compiler, which then takes a test of a
    # fixture in the file's anonymous namespace for a header's fault.
    if(QUILL_UNITY_BUILD)
        target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    endif()
    # A test of widgets (it links quill_widget_test_main) takes the widget test header.
    if(quill_widget_test_main IN_LIST ARG_DEPS)
        target_precompile_headers(${name} REUSE_FROM quill_widget_test_pch)
    else()
        target_precompile_headers(${name} REUSE_FROM quill_test_pch)
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    # Tests sharing one outside service (the keyring) name it as a lock so they never overlap.
    set(properties)
    if(ARG_RESOURCE_LOCK)
        list(APPEND properties RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
    endif()
    if(ARG_LEAK_CHECK AND QUILL_SANITIZE)
        # The last setting of a sanitizer option wins.
        list(APPEND properties ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::detect_leaks=1")
    endif()
    quill_suite_tests(${name} ${ARG_TIMEOUT} "${properties}")
endfunction()

# quill_folder_library(NAME [CORE] [WIDGETS] [SUBFOLDERS a b] DEPS ...): a library of every .cpp
# in the calling folder and in the SUBFOLDERS named. A folder without sources yet gives an
# interface library, so the tree always configures.
function(quill_folder_library name)
    cmake_parse_arguments(ARG "CORE;WIDGETS" "" "SUBFOLDERS;DEPS" ${ARGN})
    set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    foreach(folder ${ARG_SUBFOLDERS})
        list(APPEND globs ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
    endforeach()
    file(GLOB sources CONFIGURE_DEPENDS ${globs})
    set(kind)
    if(ARG_CORE)
        list(APPEND kind CORE)
    endif()
    if(ARG_WIDGETS)
        list(APPEND kind WIDGETS)
    endif()
    if(sources)
        quill_library(${name} ${kind} SOURCES ${sources} DEPS ${ARG_DEPS})
    else()
        add_library(${name} INTERFACE)
        target_link_libraries(${name} INTERFACE quill_base ${ARG_DEPS})
    endif()
endfunction()

# quill_folder_test(NAME DEPS ... [TIMEOUT s] [LEAK_CHECK]): one test executable of every .cpp
# in the calling folder; nothing while the folder has none.
function(quill_folder_test name)
    cmake_parse_arguments(ARG "LEAK_CHECK" "TIMEOUT;RESOURCE_LOCK" "DEPS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    if(sources)
        set(leak_check)
        if(ARG_LEAK_CHECK)
            set(leak_check LEAK_CHECK)
        endif()
        quill_test(${name} SOURCES ${sources} DEPS ${ARG_DEPS} TIMEOUT ${ARG_TIMEOUT}
            RESOURCE_LOCK "${ARG_RESOURCE_LOCK}" ${leak_check})
    endif()
endfunction()
