// The page: an editor for main.BRIX, Run and Stop, the program's output as a
// terminal shows it, a line field for its input, the canvas of its window,
// the examples, and the program's files (kept in memory, downloadable as a
// zip, reset to the example's own).
'use strict';

const folder = '/home/you';
const encoder = new TextEncoder();
const decoder = new TextDecoder();

const elements = {
    examples: document.getElementById('examples'),
    run: document.getElementById('run'),
    stop: document.getElementById('stop'),
    share: document.getElementById('share'),
    download: document.getElementById('download'),
    reset: document.getElementById('reset'),
    editor: document.getElementById('editor'),
    files: document.getElementById('files'),
    terminal: document.getElementById('terminal'),
    line: document.getElementById('line'),
    status: document.getElementById('status'),
    windowArea: document.getElementById('window'),
    windowTitle: document.getElementById('window-title'),
    canvas: document.getElementById('canvas'),
};

const terminal = new BrixTerminal(elements.terminal);

// What the page knows, also read by the browser test.
const page = {
    example: '',
    files: {},
    originalFiles: {},
    worker: null,
    spare: null,
    running: false,
    // What brix waits for ('line', 'key' or ''), the lines and key presses
    // it has not asked for yet, and whether the input has ended (Ctrl-D).
    waitingFor: '',
    lines: [],
    keyPresses: [],
    inputEnded: false,
    shared: null,
    // The program's output of the last run, byte for byte, and its status.
    stdout: [],
    stderr: [],
    status: null,
    readyTime: null,
};
window.brixPage = page;

function base64ToBytes(text) {
    const binary = atob(text);
    return Uint8Array.from(binary, (character) => character.charCodeAt(0));
}

function bytesToBase64(bytes) {
    let binary = '';
    for (const byte of bytes)
        binary += String.fromCharCode(byte);
    return btoa(binary);
}

function outputText(chunks) {
    const total = chunks.reduce((sum, chunk) => sum + chunk.length, 0);
    const all = new Uint8Array(total);
    let at = 0;
    for (const chunk of chunks) {
        all.set(chunk, at);
        at += chunk.length;
    }
    return all;
}
page.outputBytes = () => bytesToBase64(outputText(page.stdout));
page.errorBytes = () => bytesToBase64(outputText(page.stderr));
page.screenText = () => terminal.text();

// --- Files and examples -------------------------------------------------

function copyFiles(files) {
    const copy = {};
    for (const [path, bytes] of Object.entries(files))
        copy[path] = bytes.slice();
    return copy;
}

function showFiles() {
    elements.files.replaceChildren();
    for (const path of Object.keys(page.files).sort()) {
        const item = document.createElement('li');
        item.textContent = path.endsWith('/') ? path : `${path} (${page.files[path].length} bytes)`;
        elements.files.appendChild(item);
    }
}

function programText() {
    const bytes = page.files['main.BRIX'];
    return bytes ? decoder.decode(bytes) : '';
}

function loadExample(name, program) {
    page.example = name;
    const example = BRIX_EXAMPLES[name];
    const files = {};
    if (example)
        for (const [path, text] of Object.entries(example.files))
            files[path] = base64ToBytes(text);
    page.originalFiles = copyFiles(files);
    if (program !== undefined)
        files['main.BRIX'] = encoder.encode(program);
    page.files = files;
    elements.examples.value = example ? name : '';
    elements.editor.value = programText();
    showFiles();
}

// The editor's text is main.BRIX, except that an empty editor in a folder
// without main.BRIX leaves it missing (brix then writes its shell there).
function keepEditorText() {
    if (elements.editor.value === '' && !page.files['main.BRIX'])
        return;
    page.files['main.BRIX'] = encoder.encode(elements.editor.value);
}

// --- The worker that runs brix ------------------------------------------

// A worker for the next run, compiling brix ahead (the page's first one was
// started in index.html).
function prepareWorker() {
    let worker = window.brixFirstWorker;
    window.brixFirstWorker = null;
    if (!worker) {
        worker = new Worker('brix-worker.js');
        worker.postMessage({type: 'prepare'});
    }
    worker.ready = new Promise((resolve) => {
        if (worker.isReady)
            resolve();
        worker.addEventListener('message', function onReady(event) {
            if (event.data.type === 'ready') {
                worker.removeEventListener('message', onReady);
                resolve();
            }
        });
    });
    return worker;
}

function setStatus(text) {
    elements.status.textContent = text;
}

function setRunning(running) {
    page.running = running;
    elements.run.disabled = running;
    elements.stop.disabled = !running;
    elements.reset.disabled = running;
    elements.examples.disabled = running;
    elements.line.disabled = !running;
    if (!running) {
        page.waitingFor = '';
        elements.line.placeholder = '';
    }
}

function run() {
    if (page.running)
        return;
    keepEditorText();
    terminal.clear();
    elements.windowArea.hidden = true;
    page.stdout = [];
    page.stderr = [];
    page.status = null;
    page.runTime = performance.now();
    page.firstOutputTime = null;
    const worker = page.spare || prepareWorker();
    page.spare = null;
    page.worker = worker;
    worker.onmessage = (event) => handle(worker, event.data);
    page.lines = [];
    page.keyPresses = [];
    page.inputEnded = false;
    page.shared = {
        control: new SharedArrayBuffer(12),
        data: new SharedArrayBuffer(1 << 20),
        windowKeys: new SharedArrayBuffer(4 * (2 + 256)),
    };
    setRunning(true);
    setStatus('running');
    worker.postMessage({type: 'run', files: copyFiles(page.files), folder, arguments: [], shared: page.shared});
    elements.line.focus();
}

function stop() {
    if (!page.running)
        return;
    page.worker.terminate();
    page.worker = null;
    terminal.echo('\n[stopped]\n', 'note');
    page.status = 'stopped';
    setStatus('stopped (files changed by this run are not kept)');
    setRunning(false);
    page.spare = prepareWorker();
}

function handle(worker, message) {
    if (worker !== page.worker)
        return;
    switch (message.type) {
    case 'stdout':
        if (page.firstOutputTime === null)
            page.firstOutputTime = performance.now();
        page.stdout.push(message.bytes);
        terminal.write(message.bytes);
        break;
    case 'stderr':
        page.stderr.push(message.bytes);
        terminal.write(message.bytes);
        break;
    case 'wantLine':
        page.waitingFor = 'line';
        elements.line.placeholder = 'type a line and press Enter (Ctrl-D: end of input)';
        answer();
        break;
    case 'wantKey':
        page.waitingFor = 'key';
        elements.line.placeholder = 'press a key';
        answer();
        break;
    case 'windowOpen':
        openWindow(message.width, message.height, message.title);
        break;
    case 'frame':
        drawFrame(message.width, message.height, message.pixels);
        break;
    case 'windowClose':
        elements.windowTitle.textContent += ' (closed)';
        break;
    case 'exit':
        finishRun(message);
        break;
    }
}

function finishRun(message) {
    page.worker.terminate();
    page.worker = null;
    if (message.error)
        terminal.echo(`brix: error: ${message.error}\n`, 'fg1');
    page.status = message.status;
    page.files = message.files;
    elements.editor.value = programText();
    showFiles();
    setStatus(`ended with status ${message.status}`);
    setRunning(false);
    page.spare = page.spare || prepareWorker();
}

// --- Input --------------------------------------------------------------

// brix's worker waits for the answer in the shared buffers (see
// web/brix-worker.js): a line, a key's codes or the end of input.
const answerLine = 1;
const answerKey = 2;
const answerEnd = 3;

function answer() {
    let kind = 0;
    let bytes = new Uint8Array(0);
    if (page.waitingFor === 'line' && page.lines.length) {
        kind = answerLine;
        bytes = encoder.encode(page.lines.shift());
    } else if (page.waitingFor === 'key' && page.keyPresses.length) {
        kind = answerKey;
        bytes = Uint8Array.from(page.keyPresses.shift());
    } else if (page.waitingFor && page.inputEnded) {
        kind = answerEnd;
    }
    if (!kind)
        return;
    const data = new Uint8Array(page.shared.data);
    bytes = bytes.subarray(0, data.length);
    data.set(bytes);
    const control = new Int32Array(page.shared.control);
    control[1] = kind;
    control[2] = bytes.length;
    Atomics.store(control, 0, 1);
    Atomics.notify(control, 0);
    page.waitingFor = '';
    elements.line.placeholder = '';
}

elements.line.addEventListener('keydown', (event) => {
    if (!page.running)
        return;
    if (page.waitingFor === 'key') {
        const codes = consoleKeyCodes(event);
        if (codes.length === 0)
            return;
        event.preventDefault();
        page.keyPresses.push(codes);
        answer();
        return;
    }
    if (event.key === 'Enter') {
        event.preventDefault();
        const text = elements.line.value;
        elements.line.value = '';
        terminal.echo(text + '\n');
        page.lines.push(text);
        answer();
    } else if (event.key === 'd' && event.ctrlKey && elements.line.value === '') {
        event.preventDefault();
        page.inputEnded = true;
        answer();
    }
});

// --- The window ---------------------------------------------------------

function openWindow(width, height, title) {
    const canvas = elements.canvas;
    canvas.width = width;
    canvas.height = height;
    const scale = Math.max(1, Math.floor(Math.min(640 / width, 480 / height)));
    canvas.style.width = `${width * scale}px`;
    canvas.style.height = `${height * scale}px`;
    const context = canvas.getContext('2d');
    context.fillStyle = '#000';
    context.fillRect(0, 0, width, height);
    elements.windowTitle.textContent = title;
    elements.windowArea.hidden = false;
    canvas.focus();
}

function drawFrame(width, height, pixels) {
    const canvas = elements.canvas;
    if (canvas.width !== width || canvas.height !== height)
        return;
    canvas.getContext('2d').putImageData(new ImageData(pixels, width, height), 0, 0);
}

elements.canvas.addEventListener('keydown', (event) => {
    if (!page.running || event.repeat)
        return;
    const code = raylibKeyCode(event);
    if (!code)
        return;
    event.preventDefault();
    // The shared ring: [presses written, presses read, codes...].
    const ring = new Int32Array(page.shared.windowKeys);
    const written = ring[0];
    if (written - Atomics.load(ring, 1) >= ring.length - 2)
        return;
    ring[2 + (written % (ring.length - 2))] = code;
    Atomics.store(ring, 0, written + 1);
});

// --- Buttons and the address --------------------------------------------

function shareLink() {
    keepEditorText();
    const program = bytesToBase64(encoder.encode(elements.editor.value))
        .replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
    const address = new URL(location.href);
    address.hash = `example=${encodeURIComponent(page.example)}&program=${program}`;
    history.replaceState(null, '', address);
    if (navigator.clipboard)
        navigator.clipboard.writeText(address.href).catch(() => {});
    setStatus('the address now holds the program: copy it to share');
}

function fromAddress() {
    const fields = new URLSearchParams(location.hash.slice(1));
    const example = fields.get('example');
    const program = fields.get('program');
    if (program === null)
        return false;
    const text = decoder.decode(base64ToBytes(program.replace(/-/g, '+').replace(/_/g, '/')));
    loadExample(example && BRIX_EXAMPLES[example] ? example : '', text);
    return true;
}

function download() {
    keepEditorText();
    const link = document.createElement('a');
    link.href = URL.createObjectURL(makeZip(page.files));
    link.download = `${page.example || 'brix'}.zip`;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

for (const name of Object.keys(BRIX_EXAMPLES)) {
    const option = document.createElement('option');
    option.value = name;
    option.textContent = BRIX_EXAMPLES[name].title;
    elements.examples.appendChild(option);
}
elements.examples.addEventListener('change', () => loadExample(elements.examples.value));
elements.run.addEventListener('click', run);
elements.stop.addEventListener('click', stop);
elements.share.addEventListener('click', shareLink);
elements.download.addEventListener('click', download);
elements.reset.addEventListener('click', () => {
    page.files = copyFiles(page.originalFiles);
    elements.editor.value = programText();
    showFiles();
    setStatus('files reset');
});
elements.editor.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && (event.ctrlKey || event.metaKey)) {
        event.preventDefault();
        run();
    } else if (event.key === 'Tab') {
        event.preventDefault();
        elements.editor.setRangeText('    ', elements.editor.selectionStart, elements.editor.selectionEnd, 'end');
    }
});

if (!fromAddress())
    loadExample('hello');
if (!window.crossOriginIsolated) {
    terminal.echo('This page must be served with the headers Cross-Origin-Opener-Policy: same-origin\n' +
                  'and Cross-Origin-Embedder-Policy: require-corp (web/serve.py does): brix waits for\n' +
                  'its input in shared memory, which browsers give only to such pages.\n', 'fg1');
}
setRunning(false);
page.spare = prepareWorker();
page.spare.ready.then(() => {
    page.readyTime = performance.now();
    setStatus('ready');
});
