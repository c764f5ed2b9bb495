// Runs one BRIX program in brix's WebAssembly module (brix.js, brix.wasm)
// on a thread of its own, so that the page stays responsive while it
// computes. The page starts a worker, sends "prepare" at once (the module is
// fetched and compiled ahead) and "run" when the user runs the program; a
// worker runs one program and is then thrown away. Stop ends the worker.
//
// brix reads its input synchronously, as from a terminal: when it wants a
// line or a key, the worker tells the page and blocks on Atomics.wait until
// the page has written the answer into the shared `control` and `data`
// buffers (this is why the page must be cross-origin isolated). Key presses
// in the window go into the shared ring `windowKeys`, which brix reads at
// each window update.
//
// Messages from the page:
//   {type: 'prepare'}
//   {type: 'run', files: {path: Uint8Array}, folder, arguments, shared}
// Messages to the page:
//   {type: 'ready'}               the module is compiled
//   {type: 'stdout' | 'stderr', bytes}
//   {type: 'wantLine'} / {type: 'wantKey'}   answer through `shared`
//   {type: 'windowOpen', width, height, title} / {type: 'windowClose'}
//   {type: 'frame', width, height, pixels}  RGBA bytes
//   {type: 'exit', status, files, error}
'use strict';

importScripts('brix.js');

let compiled = null;
let shared = null;
// Codes of a key that getchar has not taken yet (224 and a cursor key's code).
const keys = [];
let brix = null;
let folder = '/';
let finished = false;

// The answers of the page, as web/page.js writes them: control[0] becomes 1
// when an answer is there, control[1] is its kind, control[2] its length in
// `data`.
const answerLine = 1;
const answerKey = 2;
const answerEnd = 3;

function ask(type) {
    const control = shared.control;
    Atomics.store(control, 0, 0);
    postMessage({type});
    Atomics.wait(control, 0, 0);
    const kind = control[1];
    const bytes = shared.data.slice(0, control[2]);
    return {kind, bytes};
}

// --- The window --------------------------------------------------------

let lastFrameTime = 0;
const frameInterval = 1000 / 60;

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

const brixHost = {
    typed: true,
    readLine() {
        const answer = ask('wantLine');
        if (answer.kind !== answerLine)
            return null;
        return new TextDecoder().decode(answer.bytes);
    },
    readKey() {
        if (!keys.length) {
            const answer = ask('wantKey');
            if (answer.kind !== answerKey)
                return -1;
            keys.push(...answer.bytes);
        }
        return keys.shift();
    },
    windowOpen(width, height, title) {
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
    // The ring: [presses written, presses read, codes...].
    nextWindowKey() {
        const ring = shared.windowKeys;
        const read = ring[1];
        if (read === Atomics.load(ring, 0))
            return 0;
        const code = ring[2 + (read % (ring.length - 2))];
        Atomics.store(ring, 1, read + 1);
        return code;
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
    shared = {
        control: new Int32Array(message.shared.control),
        data: new Uint8Array(message.shared.data),
        windowKeys: new Int32Array(message.shared.windowKeys),
    };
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
