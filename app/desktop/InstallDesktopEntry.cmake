# Writes the desktop entry at install time, its Exec naming the installed program by its
# absolute path. Run by `cmake --install`, with QUILL_DESKTOP_TEMPLATE, QUILL_INSTALL_BINDIR and
# QUILL_INSTALL_DATADIR set.
set(program "${CMAKE_INSTALL_PREFIX}/${QUILL_INSTALL_BINDIR}/Quillmere")
if(IS_ABSOLUTE "${QUILL_INSTALL_BINDIR}")
    set(program "${QUILL_INSTALL_BINDIR}/Quillmere")
endif()
# The entry format takes a path with other characters only quoted; inside the quotes '"', '`'
# and '$' take a backslash and '\' another, and the file's own string escapes double each
# backslash again. '%' is doubled.
set(QUILL_EXEC "${program}")
if(QUILL_EXEC MATCHES "[^A-Za-z0-9/._+-]")
    string(REPLACE "\\" "\\\\\\\\" QUILL_EXEC "${QUILL_EXEC}")
    string(REGEX REPLACE "([\"`$])" "\\\\\\\\\\1" QUILL_EXEC "${QUILL_EXEC}")
    string(REPLACE "%" "%%" QUILL_EXEC "${QUILL_EXEC}")
    set(QUILL_EXEC "\"${QUILL_EXEC}\"")
endif()
set(entry "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${QUILL_INSTALL_DATADIR}/applications/quillmere.desktop")
message(STATUS "Installing: ${entry}")
configure_file("${QUILL_DESKTOP_TEMPLATE}" "${entry}" @ONLY)
