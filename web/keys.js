// Browser key events as brix needs them: raylib 5.0 key codes for the
// window's __getkey, and the codes getchar gives for a key at a console.
'use strict';

const raylibKeys = (() => {
    const keys = {
        Space: 32, Quote: 39, Comma: 44, Minus: 45, Period: 46, Slash: 47, Semicolon: 59, Equal: 61,
        BracketLeft: 91, Backslash: 92, BracketRight: 93, Backquote: 96,
        Escape: 256, Enter: 257, Tab: 258, Backspace: 259, Insert: 260, Delete: 261,
        ArrowRight: 262, ArrowLeft: 263, ArrowDown: 264, ArrowUp: 265, PageUp: 266, PageDown: 267,
        Home: 268, End: 269, CapsLock: 280, ScrollLock: 281, NumLock: 282, PrintScreen: 283, Pause: 284,
        NumpadDecimal: 330, NumpadDivide: 331, NumpadMultiply: 332, NumpadSubtract: 333, NumpadAdd: 334,
        NumpadEnter: 335, NumpadEqual: 336,
        ShiftLeft: 340, ControlLeft: 341, AltLeft: 342, MetaLeft: 343,
        ShiftRight: 344, ControlRight: 345, AltRight: 346, MetaRight: 347, ContextMenu: 348,
    };
    for (let i = 0; i < 26; i++)
        keys['Key' + String.fromCharCode(65 + i)] = 65 + i;
    for (let i = 0; i < 10; i++) {
        keys['Digit' + i] = 48 + i;
        keys['Numpad' + i] = 320 + i;
    }
    for (let i = 1; i <= 12; i++)
        keys['F' + i] = 289 + i;
    return keys;
})();

// The raylib code of a key event (by the key's place on the keyboard, as
// raylib reports it whatever the layout or shift state), or 0.
function raylibKeyCode(event) {
    return raylibKeys[event.code] || 0;
}

// The codes getchar gives for a key event, as the Windows console reports
// them: a character's bytes, Enter 13, Backspace 8, and cursor and editing
// keys as 224 and a second code (F1 to F10: 0 and a second code). Empty for
// keys that give nothing (Shift alone, ...).
function consoleKeyCodes(event) {
    const twoCodes = {
        ArrowUp: [224, 72], ArrowDown: [224, 80], ArrowRight: [224, 77], ArrowLeft: [224, 75],
        Home: [224, 71], End: [224, 79], Insert: [224, 82], Delete: [224, 83],
        PageUp: [224, 73], PageDown: [224, 81], F11: [224, 133], F12: [224, 134],
    };
    for (let i = 1; i <= 10; i++)
        twoCodes['F' + i] = [0, 58 + i];
    if (twoCodes[event.key])
        return twoCodes[event.key];
    const single = {Enter: 13, Backspace: 8, Tab: 9, Escape: 27};
    if (single[event.key] !== undefined)
        return [single[event.key]];
    if (event.key.length >= 1 && [...event.key].length === 1) {
        if (event.ctrlKey && /^[a-z]$/i.test(event.key))
            return [event.key.toUpperCase().charCodeAt(0) - 64];
        return [...new TextEncoder().encode(event.key)];
    }
    return [];
}
