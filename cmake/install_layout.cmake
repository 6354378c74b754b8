# Where Kurvolino installs its files: on Linux the way Debian lays out games, in the Windows zip
# everything in one folder beside the programs. The programs' folders install themselves with
# these; dist/ adds the package's own files.
if(WIN32)
    set(KURVOLINO_GAMES_DIR .)
    set(KURVOLINO_PROGRAM_DIR .)
    return()
endif()

set(KURVOLINO_GAMES_DIR games)
set(KURVOLINO_PROGRAM_DIR ${CMAKE_INSTALL_BINDIR})
set(KURVOLINO_ASSET_DIR ${CMAKE_INSTALL_DATADIR}/games/kurvolino)
set(KURVOLINO_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/kurvolino)
# The programs, their man pages, the recorder and the desktop entry name the install prefix of the build.
set(KURVOLINO_FULL_GAMES_DIR ${CMAKE_INSTALL_PREFIX}/${KURVOLINO_GAMES_DIR})
set(KURVOLINO_FULL_PROGRAM_DIR ${CMAKE_INSTALL_PREFIX}/${KURVOLINO_PROGRAM_DIR})
set(KURVOLINO_FULL_ASSET_DIR ${CMAKE_INSTALL_PREFIX}/${KURVOLINO_ASSET_DIR})

# kurvolino_install_compressed(NAME DESTINATION): NAME.in with the version and the folders
# filled in, compressed as Debian ships man pages and changelogs (-n: no name or time stamp in
# the file), installed into DESTINATION.
function(kurvolino_install_compressed name destination)
    configure_file(${name}.in ${CMAKE_CURRENT_BINARY_DIR}/${name} @ONLY)
    set(compressed ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
    add_custom_command(OUTPUT ${compressed}
        COMMAND gzip -9n -c ${CMAKE_CURRENT_BINARY_DIR}/${name} > ${compressed}
        DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/${name}
        VERBATIM)
    add_custom_target(compressed_${name} ALL DEPENDS ${compressed})
    install(FILES ${compressed} DESTINATION ${destination})
endfunction()
