// Runs one BRIX program in brix's WebAssembly module (brix.js, brix.wasm)
// on a thread of its own, so that the page stays responsive while it
// computes. The page starts a worker, sends "prepare" at once (the module is
// fetched and compiled ahead) and "run" when the user runs the program; a
// worker runs one program and is then thrown away. Stop ends the worker.
//
// Messages from the page:
//   {type: 'prepare'}
//   {type: 'run', files: {path: Uint8Array}, folder, arguments}
//   {type: 'line', text}          a line typed in the line field
//   {type: 'key', codes}          a key press for getchar (its codes)
//   {type: 'eof'}                 the end of input (Ctrl-D)
//   {type: 'windowKey', code}     a key press in the window (raylib code)
// Messages to the page:
//   {type: 'ready'}               the module is compiled
//   {type: 'stdout' | 'stderr', bytes}
//   {type: 'wantLine'} / {type: 'wantKey'}
//   {type: 'windowOpen', width, height, title} / {type: 'windowClose'}
//   {type: 'frame', width, height, pixels}  RGBA bytes
//   {type: 'exit', status, files, error}
'use strict';

importScripts('brix.js');

let compiled = null;
const lines = [];
const keys = [];
let inputEnded = false;
let waitingForLine = null;
let waitingForKey = null;
const windowKeys = [];
let brix = null;
let folder = '/';
let finished = false;

// --- The window --------------------------------------------------------

let lastFrameTime = 0;
let lastPauseTime = 0;
const frameInterval = 1000 / 60;
// How long brix may draw without letting the worker's messages in.
const pauseInterval = 20;

function sendFrame(words, width, height) {
    // 0x00RRGGBB words into RGBA bytes for the canvas.
    const pixels = new Uint8ClampedArray(width * height * 4);
    for (let i = 0; i < width * height; i++) {
        const word = words[i];
        pixels[4 * i] = (word >>> 16) & 255;
        pixels[4 * i + 1] = (word >>> 8) & 255;
        pixels[4 * i + 2] = word & 255;
        pixels[4 * i + 3] = 255;
    }
    postMessage({type: 'frame', width, height, pixels}, [pixels.buffer]);
}

// Lets the worker's queued messages (typed lines, key presses) in.
function pauseBriefly() {
    return new Promise((resolve) => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve();
        channel.port2.postMessage(null);
    }).then(() => new Promise((resolve) => setTimeout(resolve, 0)));
}

const brixHost = {
    typed: true,
    readLine() {
        if (lines.length)
            return Promise.resolve(lines.shift());
        if (inputEnded)
            return Promise.resolve(null);
        postMessage({type: 'wantLine'});
        return new Promise((resolve) => (waitingForLine = resolve));
    },
    readKey() {
        if (keys.length)
            return Promise.resolve(keys.shift());
        if (inputEnded)
            return Promise.resolve(-1);
        postMessage({type: 'wantKey'});
        return new Promise((resolve) => (waitingForKey = resolve));
    },
    windowOpen(width, height, title) {
        windowKeys.length = 0;
        postMessage({type: 'windowOpen', width, height, title});
    },
    windowFrame(words, width, height, last) {
        const now = performance.now();
        if (last || now - lastFrameTime >= frameInterval) {
            lastFrameTime = now;
            sendFrame(words, width, height);
        }
    },
    windowClose() {
        postMessage({type: 'windowClose'});
    },
    wantsPause() {
        return performance.now() - lastPauseTime >= pauseInterval;
    },
    pause() {
        return pauseBriefly().then(() => {
            lastPauseTime = performance.now();
        });
    },
    nextWindowKey() {
        return windowKeys.length ? windowKeys.shift() : 0;
    },
};

// --- Files -------------------------------------------------------------

function writeFiles(FS, files) {
    FS.mkdirTree(folder);
    for (const [path, bytes] of Object.entries(files)) {
        const full = folder + '/' + path;
        if (path.endsWith('/')) {
            FS.mkdirTree(full.slice(0, -1));
            continue;
        }
        FS.mkdirTree(full.slice(0, full.lastIndexOf('/')));
        FS.writeFile(full, bytes);
    }
}

// Every file and folder below the program's folder, as the page keeps them:
// paths relative to it, folders with a "/" at the end.
function readFiles(FS) {
    const files = {};
    const walk = (path, relative) => {
        for (const name of FS.readdir(path)) {
            if (name === '.' || name === '..')
                continue;
            const full = path + '/' + name;
            const mode = FS.stat(full).mode;
            if (FS.isDir(mode)) {
                files[relative + name + '/'] = new Uint8Array(0);
                walk(full, relative + name + '/');
            } else if (FS.isFile(mode)) {
                files[relative + name] = FS.readFile(full);
            }
        }
    };
    try {
        walk(folder, '');
    } catch (error) {
        // The folder itself was removed: no files.
    }
    return files;
}

// Standard output and error go to the page write by write, as brix flushes.
function redirectOutput(FS) {
    for (const [descriptor, type] of [[1, 'stdout'], [2, 'stderr']]) {
        const stream = FS.getStream(descriptor);
        stream.stream_ops = Object.assign({}, stream.stream_ops, {
            write(stream, buffer, offset, length) {
                postMessage({type, bytes: new Uint8Array(buffer.buffer, buffer.byteOffset + offset, length).slice()});
                return length;
            },
        });
    }
}

// The engine's stack exhausted by a deep recursion: brix reports it as its
// own error and ends. Anything else ends the run with the error as it is.
function moduleFailed(error) {
    if (finished)
        return;
    if (error instanceof RangeError && brix && brix._brix_stack_exhausted) {
        try {
            brix._brix_stack_exhausted();
        } catch (exit) {
            // The exit itself, after onExit.
        }
    }
    finish(1, error);
}

function finish(status, error) {
    if (finished)
        return;
    finished = true;
    const files = brix ? readFiles(brix.FS) : {};
    postMessage({type: 'exit', status, files, error: error ? String(error) : ''});
}

// --- Messages ----------------------------------------------------------

function prepare() {
    if (!compiled)
        compiled = WebAssembly.compileStreaming(fetch('brix.wasm')).then(
            (module) => module,
            () => fetch('brix.wasm').then((response) => response.arrayBuffer()).then((bytes) => WebAssembly.compile(bytes)));
    return compiled;
}

async function run(message) {
    folder = message.folder;
    const module = await prepare();
    createBrix({
        arguments: message.arguments || [],
        thisProgram: 'brix',
        brixHost,
        instantiateWasm(imports, receive) {
            WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module));
            return {};
        },
        preRun: [
            (Module) => {
                brix = Module;
                const FS = Module.FS;
                FS.init(() => null, null, null);
                writeFiles(FS, message.files);
                FS.chdir(folder);
                redirectOutput(FS);
            },
        ],
        onExit(status) {
            finish(status);
        },
        quit(status, toThrow) {
            if (!(toThrow && toThrow.name === 'ExitStatus'))
                moduleFailed(toThrow);
            throw toThrow;
        },
    }).catch(moduleFailed);
}

self.onmessage = (event) => {
    const message = event.data;
    switch (message.type) {
    case 'prepare':
        prepare().then(() => postMessage({type: 'ready'}));
        break;
    case 'run':
        run(message);
        break;
    case 'line':
        if (waitingForLine) {
            const resolve = waitingForLine;
            waitingForLine = null;
            resolve(message.text);
        } else {
            lines.push(message.text);
        }
        break;
    case 'key':
        keys.push(...message.codes);
        if (waitingForKey) {
            const resolve = waitingForKey;
            waitingForKey = null;
            resolve(keys.shift());
        }
        break;
    case 'eof':
        inputEnded = true;
        if (waitingForLine) {
            waitingForLine(null);
            waitingForLine = null;
        }
        if (waitingForKey) {
            waitingForKey(-1);
            waitingForKey = null;
        }
        break;
    case 'windowKey':
        windowKeys.push(message.code);
        break;
    }
};

// An error of the module itself (the engine's stack exhausted by a deep
// recursion, memory exhausted): brix ends with status 1.
self.addEventListener('error', (event) => {
    event.preventDefault();
    moduleFailed(event.error || event.message);
});
self.addEventListener('unhandledrejection', (event) => {
    event.preventDefault();
    moduleFailed(event.reason);
});
