/*
 * Translates PC set-1 scan codes into SDL scancodes through a table built at compile time, so a
 * lookup is a range check and an index. Both sides name physical keys, not the characters they
 * type, so the keyboard layout chosen by the user makes no difference. read_keys_down looks up
 * each of the Screen's codes here on every pass.
 */
#include "platform/window/keymap.h"

#include <array>

namespace {

// Indexed by set-1 scan code. The keys that share a code with an E0-prefixed one (the arrows
// with the keypad, Right Ctrl with Left Ctrl) are the keys that send it without the prefix.
constexpr std::array<SDL_Scancode, 128> set1_keys = [] {
    std::array<SDL_Scancode, 128> keys{};
    // Codes given no key below, such as 0x55, keep this value, which callers must test for.
    keys.fill(SDL_SCANCODE_UNKNOWN);
    keys[0x01] = SDL_SCANCODE_ESCAPE;
    // The digits 1 to 9 sit at their value plus one, so 9 is 0x0A; 0 follows it at 0x0B, as on the
    // keyboard's row.
    keys[0x02] = SDL_SCANCODE_1;
    keys[0x03] = SDL_SCANCODE_2;
    keys[0x04] = SDL_SCANCODE_3;
    keys[0x05] = SDL_SCANCODE_4;
    keys[0x06] = SDL_SCANCODE_5;
    keys[0x07] = SDL_SCANCODE_6;
    keys[0x08] = SDL_SCANCODE_7;
    keys[0x09] = SDL_SCANCODE_8;
    keys[0x0A] = SDL_SCANCODE_9;
    keys[0x0B] = SDL_SCANCODE_0;
    keys[0x0C] = SDL_SCANCODE_MINUS;
    keys[0x0D] = SDL_SCANCODE_EQUALS;
    keys[0x0E] = SDL_SCANCODE_BACKSPACE;
    keys[0x0F] = SDL_SCANCODE_TAB;
    // Letters run along the keyboard's rows, not the alphabet: Q to P from 0x10, A to L from 0x1E,
    // Z to M from 0x2C. On a French layout 0x10 is therefore the key marked A.
    keys[0x10] = SDL_SCANCODE_Q;
    keys[0x11] = SDL_SCANCODE_W;
    keys[0x12] = SDL_SCANCODE_E;
    keys[0x13] = SDL_SCANCODE_R;
    keys[0x14] = SDL_SCANCODE_T;
    keys[0x15] = SDL_SCANCODE_Y;
    keys[0x16] = SDL_SCANCODE_U;
    keys[0x17] = SDL_SCANCODE_I;
    keys[0x18] = SDL_SCANCODE_O;
    keys[0x19] = SDL_SCANCODE_P;
    keys[0x1A] = SDL_SCANCODE_LEFTBRACKET;
    keys[0x1B] = SDL_SCANCODE_RIGHTBRACKET;
    // The main Enter; the keypad's sends this code after E0, so it has no entry.
    keys[0x1C] = SDL_SCANCODE_RETURN;
    keys[0x1D] = SDL_SCANCODE_LCTRL;
    keys[0x1E] = SDL_SCANCODE_A;
    keys[0x1F] = SDL_SCANCODE_S;
    keys[0x20] = SDL_SCANCODE_D;
    keys[0x21] = SDL_SCANCODE_F;
    keys[0x22] = SDL_SCANCODE_G;
    keys[0x23] = SDL_SCANCODE_H;
    keys[0x24] = SDL_SCANCODE_J;
    keys[0x25] = SDL_SCANCODE_K;
    keys[0x26] = SDL_SCANCODE_L;
    keys[0x27] = SDL_SCANCODE_SEMICOLON;
    keys[0x28] = SDL_SCANCODE_APOSTROPHE;
    keys[0x29] = SDL_SCANCODE_GRAVE;
    keys[0x2A] = SDL_SCANCODE_LSHIFT;
    keys[0x2B] = SDL_SCANCODE_BACKSLASH;
    keys[0x2C] = SDL_SCANCODE_Z;
    keys[0x2D] = SDL_SCANCODE_X;
    keys[0x2E] = SDL_SCANCODE_C;
    keys[0x2F] = SDL_SCANCODE_V;
    keys[0x30] = SDL_SCANCODE_B;
    keys[0x31] = SDL_SCANCODE_N;
    keys[0x32] = SDL_SCANCODE_M;
    keys[0x33] = SDL_SCANCODE_COMMA;
    keys[0x34] = SDL_SCANCODE_PERIOD;
    keys[0x35] = SDL_SCANCODE_SLASH;
    keys[0x36] = SDL_SCANCODE_RSHIFT;
    keys[0x37] = SDL_SCANCODE_KP_MULTIPLY;
    keys[0x38] = SDL_SCANCODE_LALT;
    keys[0x39] = SDL_SCANCODE_SPACE;
    keys[0x3A] = SDL_SCANCODE_CAPSLOCK;
    keys[0x3B] = SDL_SCANCODE_F1;
    keys[0x3C] = SDL_SCANCODE_F2;
    keys[0x3D] = SDL_SCANCODE_F3;
    keys[0x3E] = SDL_SCANCODE_F4;
    keys[0x3F] = SDL_SCANCODE_F5;
    keys[0x40] = SDL_SCANCODE_F6;
    keys[0x41] = SDL_SCANCODE_F7;
    keys[0x42] = SDL_SCANCODE_F8;
    keys[0x43] = SDL_SCANCODE_F9;
    keys[0x44] = SDL_SCANCODE_F10;
    keys[0x45] = SDL_SCANCODE_NUMLOCKCLEAR;
    keys[0x46] = SDL_SCANCODE_SCROLLLOCK;
    // The keypad from its top row down, with minus and plus at the row ends: 7 8 9 -, 4 5 6 +, 1 2
    // 3, then 0 and the point.
    keys[0x47] = SDL_SCANCODE_KP_7;
    keys[0x48] = SDL_SCANCODE_KP_8;
    keys[0x49] = SDL_SCANCODE_KP_9;
    keys[0x4A] = SDL_SCANCODE_KP_MINUS;
    keys[0x4B] = SDL_SCANCODE_KP_4;
    keys[0x4C] = SDL_SCANCODE_KP_5;
    keys[0x4D] = SDL_SCANCODE_KP_6;
    keys[0x4E] = SDL_SCANCODE_KP_PLUS;
    keys[0x4F] = SDL_SCANCODE_KP_1;
    keys[0x50] = SDL_SCANCODE_KP_2;
    keys[0x51] = SDL_SCANCODE_KP_3;
    keys[0x52] = SDL_SCANCODE_KP_0;
    keys[0x53] = SDL_SCANCODE_KP_PERIOD;
    keys[0x54] = SDL_SCANCODE_SYSREQ;
    keys[0x56] = SDL_SCANCODE_NONUSBACKSLASH;
    // F11 and F12 do not follow F10 at 0x44, as Num Lock and the keypad take the codes after it.
    keys[0x57] = SDL_SCANCODE_F11;
    keys[0x58] = SDL_SCANCODE_F12;
    keys[0x59] = SDL_SCANCODE_KP_EQUALS;
    keys[0x5C] = SDL_SCANCODE_INTERNATIONAL6;
    // F13 to F23 are consecutive up to 0x6E, but F24 stands apart at 0x76.
    keys[0x64] = SDL_SCANCODE_F13;
    keys[0x65] = SDL_SCANCODE_F14;
    keys[0x66] = SDL_SCANCODE_F15;
    keys[0x67] = SDL_SCANCODE_F16;
    keys[0x68] = SDL_SCANCODE_F17;
    keys[0x69] = SDL_SCANCODE_F18;
    keys[0x6A] = SDL_SCANCODE_F19;
    keys[0x6B] = SDL_SCANCODE_F20;
    keys[0x6C] = SDL_SCANCODE_F21;
    keys[0x6D] = SDL_SCANCODE_F22;
    keys[0x6E] = SDL_SCANCODE_F23;
    keys[0x70] = SDL_SCANCODE_INTERNATIONAL2;
    keys[0x73] = SDL_SCANCODE_INTERNATIONAL1;
    keys[0x76] = SDL_SCANCODE_F24;
    keys[0x79] = SDL_SCANCODE_INTERNATIONAL4;
    keys[0x7B] = SDL_SCANCODE_INTERNATIONAL5;
    keys[0x7D] = SDL_SCANCODE_INTERNATIONAL3;
    keys[0x7E] = SDL_SCANCODE_KP_COMMA;
    return keys;
}();

}  // namespace

SDL_Scancode sdl_scancode_of_set1(int scan_code) {
    // Keeps the index inside the table: a release code such as 0x9E, which is 0x1E with the high
    // bit set, is 158 and gives the unknown key, not A.
    if (scan_code < 0 || scan_code >= static_cast<int>(set1_keys.size())) {
        return SDL_SCANCODE_UNKNOWN;
    }
    return set1_keys[static_cast<std::size_t>(scan_code)];
}
