/*
 * Turns the position of a key, as SDL numbers it, into the code raylib gives the same key.
 * Letters, digits, function keys and keypad 1 to 9 run in step in both numberings, so an offset
 * converts them; the remaining keys are looked up in a table. The conversion keeps no state.
 */
#include "window/sdl/sdl_keys.h"

namespace brix::window {

namespace {

struct KeyPair {
    SDL_Scancode scancode;
    int32_t code;
};

// Everything but letters, digits and function keys, which follow below as
// ranges.
constexpr KeyPair otherKeys[] = {
    {SDL_SCANCODE_SPACE, 32},
    {SDL_SCANCODE_APOSTROPHE, 39},
    {SDL_SCANCODE_COMMA, 44},
    {SDL_SCANCODE_MINUS, 45},
    {SDL_SCANCODE_PERIOD, 46},
    {SDL_SCANCODE_SLASH, 47},
    {SDL_SCANCODE_SEMICOLON, 59},
    {SDL_SCANCODE_EQUALS, 61},
    {SDL_SCANCODE_LEFTBRACKET, 91},
    {SDL_SCANCODE_BACKSLASH, 92},
    {SDL_SCANCODE_RIGHTBRACKET, 93},
    {SDL_SCANCODE_GRAVE, 96},
    {SDL_SCANCODE_ESCAPE, 256},
    {SDL_SCANCODE_RETURN, 257},
    {SDL_SCANCODE_TAB, 258},
    {SDL_SCANCODE_BACKSPACE, 259},
    {SDL_SCANCODE_INSERT, 260},
    {SDL_SCANCODE_DELETE, 261},
    {SDL_SCANCODE_RIGHT, 262},
    {SDL_SCANCODE_LEFT, 263},
    {SDL_SCANCODE_DOWN, 264},
    {SDL_SCANCODE_UP, 265},
    {SDL_SCANCODE_PAGEUP, 266},
    {SDL_SCANCODE_PAGEDOWN, 267},
    {SDL_SCANCODE_HOME, 268},
    {SDL_SCANCODE_END, 269},
    {SDL_SCANCODE_CAPSLOCK, 280},
    {SDL_SCANCODE_SCROLLLOCK, 281},
    {SDL_SCANCODE_NUMLOCKCLEAR, 282},
    {SDL_SCANCODE_PRINTSCREEN, 283},
    {SDL_SCANCODE_PAUSE, 284},
    {SDL_SCANCODE_KP_0, 320},
    {SDL_SCANCODE_KP_PERIOD, 330},
    {SDL_SCANCODE_KP_DIVIDE, 331},
    {SDL_SCANCODE_KP_MULTIPLY, 332},
    {SDL_SCANCODE_KP_MINUS, 333},
    {SDL_SCANCODE_KP_PLUS, 334},
    {SDL_SCANCODE_KP_ENTER, 335},
    {SDL_SCANCODE_KP_EQUALS, 336},
    {SDL_SCANCODE_LSHIFT, 340},
    {SDL_SCANCODE_LCTRL, 341},
    {SDL_SCANCODE_LALT, 342},
    {SDL_SCANCODE_LGUI, 343},
    {SDL_SCANCODE_RSHIFT, 344},
    {SDL_SCANCODE_RCTRL, 345},
    {SDL_SCANCODE_RALT, 346},
    {SDL_SCANCODE_RGUI, 347},
    // The menu key: X11 reports it as the application key.
    {SDL_SCANCODE_APPLICATION, 348},
    {SDL_SCANCODE_MENU, 348},
};

} // namespace

int32_t raylibKeyCode(SDL_Scancode scancode) {
    // SDL numbers these ranges in order: A to Z, 1 to 9 then 0, F1 to F12,
    // keypad 1 to 9 then keypad 0.
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return 65 + (scancode - SDL_SCANCODE_A);
    // The digit 0 needs its own test below: SDL puts it after 9, while its code 48 comes before
    // that of 1. For the key 3 the offset is 2, giving 51.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return 49 + (scancode - SDL_SCANCODE_1);
    if (scancode == SDL_SCANCODE_0)
        return 48;
    // F1 to F12 give 290 to 301; F13 and later are outside this range and end as 0.
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return 290 + (scancode - SDL_SCANCODE_F1);
    // Keypad 5 gives 321 + 4 = 325. Keypad 0 follows 9 in SDL but has the lower code 320, so the
    // table holds it.
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9)
        return 321 + (scancode - SDL_SCANCODE_KP_1);
    for (const KeyPair& pair : otherKeys)
        if (pair.scancode == scancode)
            return pair.code;
    // 0 is also what an empty key queue reads, so no real key may map to it.
    return 0;
}

} // namespace brix::window
