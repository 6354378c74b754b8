# Writes the page's key table, set1_keys.js, from the window's (platform/window/keymap.cpp), so
# that which key sends which PC set-1 scan code is written down once. The window names keys by
# SDL's scancodes and the page by KeyboardEvent.code; below is how the one name becomes the other.
#
#   cmake -DKEYMAP=platform/window/keymap.cpp -DOUT=set1_keys.js -P programs/web/set1_keys.cmake

# SDL's names that do not follow the patterns in code_of, as KeyboardEvent.code names them.
set(named_keys
    ESCAPE=Escape MINUS=Minus EQUALS=Equal BACKSPACE=Backspace TAB=Tab
    LEFTBRACKET=BracketLeft RIGHTBRACKET=BracketRight RETURN=Enter LCTRL=ControlLeft
    SEMICOLON=Semicolon APOSTROPHE=Quote GRAVE=Backquote LSHIFT=ShiftLeft BACKSLASH=Backslash
    COMMA=Comma PERIOD=Period SLASH=Slash RSHIFT=ShiftRight LALT=AltLeft SPACE=Space
    CAPSLOCK=CapsLock NUMLOCKCLEAR=NumLock SCROLLLOCK=ScrollLock KP_MULTIPLY=NumpadMultiply
    KP_MINUS=NumpadSubtract KP_PLUS=NumpadAdd KP_PERIOD=NumpadDecimal KP_EQUALS=NumpadEqual
    KP_COMMA=NumpadComma NONUSBACKSLASH=IntlBackslash INTERNATIONAL1=IntlRo
    INTERNATIONAL2=KanaMode INTERNATIONAL3=IntlYen INTERNATIONAL4=Convert
    INTERNATIONAL5=NonConvert)

# Sets `code` to the KeyboardEvent.code of SDL's scancode `sdl_name`; empty for a key that the
# browser does not name (such as SysRq, which browsers report as PrintScreen with no set-1 code
# of its own).
function(code_of sdl_name)
    if(sdl_name MATCHES "^[A-Z]$")
        set(code "Key${sdl_name}" PARENT_SCOPE)
    elseif(sdl_name MATCHES "^[0-9]$")
        set(code "Digit${sdl_name}" PARENT_SCOPE)
    elseif(sdl_name MATCHES "^F[0-9]+$")
        set(code "${sdl_name}" PARENT_SCOPE)
    elseif(sdl_name MATCHES "^KP_([0-9])$")
        set(code "Numpad${CMAKE_MATCH_1}" PARENT_SCOPE)
    else()
        set(code "" PARENT_SCOPE)
        foreach(pair IN LISTS named_keys)
            if(pair MATCHES "^${sdl_name}=(.+)$")
                set(code "${CMAKE_MATCH_1}" PARENT_SCOPE)
            endif()
        endforeach()
    endif()
endfunction()

file(STRINGS "${KEYMAP}" lines REGEX "keys\\[0x[0-9A-F]+\\] = SDL_SCANCODE_[A-Z0-9_]+;")
if(NOT lines)
    message(FATAL_ERROR "no key table found in ${KEYMAP}")
endif()
set(entries "")
foreach(line IN LISTS lines)
    string(REGEX MATCH "keys\\[0x([0-9A-F]+)\\] = SDL_SCANCODE_([A-Z0-9_]+);" _ "${line}")
    set(hex "${CMAKE_MATCH_1}")
    code_of("${CMAKE_MATCH_2}")
    if(code)
        math(EXPR scan_code "0x${hex}")
        string(APPEND entries "    [\"${code}\", ${scan_code}],\n")
    endif()
endforeach()

file(WRITE "${OUT}.new"
    "// Written by programs/web/set1_keys.cmake from platform/window/keymap.cpp; do not edit.\n"
    "// The PC set-1 scan code (without the E0 prefix) that each key sends, by KeyboardEvent.code.\n"
    "export const scanCodeOf = new Map([\n${entries}]);\n")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
