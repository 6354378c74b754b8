# Run by CPack on the staged files before it packs them: the programs lose the compilers'
# .comment sections, which CPack's strip keeps and Debian's packages go without.
file(GLOB programs ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/bin/*
    ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/games/*)
foreach(program IN LISTS programs)
    execute_process(COMMAND ${CPACK_KURVOLINO_OBJCOPY} --remove-section=.comment ${program}
        RESULT_VARIABLE status ERROR_VARIABLE errors)
    # The recorder is a script: objcopy refuses it, and it has nothing to remove.
    if(NOT status EQUAL 0 AND NOT errors MATCHES "file format not recognized")
        message(FATAL_ERROR "objcopy on ${program}: ${errors}")
    endif()
endforeach()
