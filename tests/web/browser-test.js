#!/usr/bin/env node
// The page of brix in a real browser: the installed Chromium, headless,
// driven by playwright-core, loads the page from a local server and runs
// every example with its scripted input and key presses. Each example's
// output must be byte for byte what the native example test expects
// (tests/examples/NAME.out after the start-up lines, .status, .after), and
// the sketch's canvas must show exactly the picture that the native brix's
// headless window ends with for the same keys. The built-in shell, Stop and
// the shared link are tried too. Prints the page's size and start time.
//
//   node browser-test.js SITE_FOLDER NATIVE_BRIX
'use strict';
const childProcess = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const zlib = require('zlib');
const {chromium} = require('playwright-core');

const [site, nativeBrix] = process.argv.slice(2).map((argument) => path.resolve(argument));
const root = path.resolve(__dirname, '..', '..');
const chromiumPath = process.env.BRIX_CHROMIUM || '/usr/bin/chromium';

const failures = [];
function check(condition, message) {
    if (!condition) {
        failures.push(message);
        console.log(`FAIL: ${message}`);
    }
}

// --- A static server for the page ---------------------------------------

const types = {'.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm'};
function serve() {
    const server = http.createServer((request, response) => {
        const name = decodeURIComponent(new URL(request.url, 'http://x').pathname);
        const file = path.join(site, name === '/' ? 'index.html' : name);
        if (!file.startsWith(site) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
            response.writeHead(404);
            response.end();
            return;
        }
        // Cross-origin isolated, as the page needs (see web/serve.py).
        response.writeHead(200, {
            'Content-Type': types[path.extname(file)] || 'application/octet-stream',
            'Cross-Origin-Opener-Policy': 'same-origin',
            'Cross-Origin-Embedder-Policy': 'require-corp',
        });
        fs.createReadStream(file).pipe(response);
    });
    return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// --- What the native tests expect ---------------------------------------

// "t", "Starting BRIX 3" and the loading report of main.BRIX, as
// tests/run_script_test.py writes them.
function startupLines(source) {
    const lines = source.toString('latin1').split('\n');
    if (lines.length && lines[lines.length - 1] === '')
        lines.pop();
    let text = 'tStarting BRIX 3\nreading file...\n';
    for (let number = 0; number < lines.length; number++)
        text += `line ${number}\r`;
    return Buffer.from(text + '\nOK.\n', 'latin1');
}

// A Python string literal's escapes, as .after files write contents.
function pythonUnescape(text) {
    return text.replace(/\\(x[0-9a-fA-F]{2}|.)/g, (match, escape) => {
        const simple = {n: '\n', t: '\t', r: '\r', '\\': '\\', "'": "'", '"': '"', 0: '\0'};
        if (escape[0] === 'x')
            return String.fromCharCode(parseInt(escape.slice(1), 16));
        return simple[escape] !== undefined ? simple[escape] : match;
    });
}

function inputLines(file) {
    if (!fs.existsSync(file))
        return [];
    const lines = fs.readFileSync(file, 'utf8').split('\n');
    if (lines[lines.length - 1] === '')
        lines.pop();
    return lines;
}

// The key codes of a .env's BRIX_HEADLESS_KEYS, in order.
function scriptedKeys(name) {
    const file = path.join(root, 'tests', 'examples', `${name}.env`);
    if (!fs.existsSync(file))
        return null;
    const line = fs.readFileSync(file, 'utf8').split('\n').find((l) => l.startsWith('BRIX_HEADLESS_KEYS='));
    return line.slice('BRIX_HEADLESS_KEYS='.length).split(/[;,\s]+/).filter((c) => c).map(Number);
}

// The picture the native brix's headless window ends with for the same keys.
function nativeLastFrame(name) {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'brix-web-native-'));
    const example = path.join(root, 'examples', name);
    for (const file of fs.readdirSync(example))
        if (file !== 'README.md')
            fs.copyFileSync(path.join(example, file), path.join(folder, file));
    const environment = Object.assign({}, process.env, {BRIX_WINDOW: 'headless', BRIX_HEADLESS_FRAMES: path.join(folder, 'frames')});
    for (const line of fs.readFileSync(path.join(root, 'tests', 'examples', `${name}.env`), 'utf8').split('\n'))
        if (/^[A-Z_]+=/.test(line))
            environment[line.slice(0, line.indexOf('='))] = line.slice(line.indexOf('=') + 1);
    const input = path.join(root, 'tests', 'examples', `${name}.in`);
    childProcess.execFileSync(nativeBrix, [], {cwd: folder, env: environment, stdio: [fs.existsSync(input) ? fs.openSync(input, 'r') : 'ignore', 'ignore', 'inherit']});
    const frames = fs.readdirSync(path.join(folder, 'frames')).sort();
    const ppm = fs.readFileSync(path.join(folder, 'frames', frames[frames.length - 1]));
    fs.rmSync(folder, {recursive: true, force: true});
    // "P6\nW H\n255\n" and RGB bytes.
    const header = ppm.toString('latin1', 0, 40).match(/^P6\s+(\d+)\s+(\d+)\s+255\s/);
    return {width: Number(header[1]), height: Number(header[2]), rgb: ppm.subarray(header[0].length)};
}

const keyNames = {32: 'Space', 256: 'Escape', 257: 'Enter', 262: 'ArrowRight', 263: 'ArrowLeft', 264: 'ArrowDown', 265: 'ArrowUp'};
function keyName(code) {
    if (keyNames[code])
        return keyNames[code];
    if (code >= 65 && code <= 90)
        return 'Key' + String.fromCharCode(code);
    throw new Error(`no key name for raylib code ${code}`);
}

// --- Driving the page ---------------------------------------------------

async function waitFor(page, condition, argument) {
    await page.waitForFunction(condition, argument, {timeout: 60000});
}

// Runs the loaded program: types `lines` one by one when it asks for a line,
// presses `keys` in its window, then ends the input, and waits for the end.
async function runProgram(page, lines, keys) {
    await page.click('#run');
    for (const line of lines) {
        await waitFor(page, () => brixPage.waitingFor === 'line' || brixPage.status !== null);
        if (await page.evaluate(() => brixPage.status !== null))
            break;
        await page.fill('#line', line);
        await page.press('#line', 'Enter');
    }
    if (keys) {
        await waitFor(page, () => !document.getElementById('window').hidden);
        await page.click('#canvas');
        for (const code of keys) {
            await page.keyboard.press(keyName(code));
            // At most a few presses per frame, as a person types.
            await page.waitForTimeout(30);
        }
    }
    for (;;) {
        await waitFor(page, () => brixPage.status !== null || brixPage.waitingFor !== '');
        if (await page.evaluate(() => brixPage.status !== null))
            break;
        // The program wants more than the scripted input: it has ended.
        await page.focus('#line');
        await page.keyboard.press('Control+KeyD');
        await page.waitForTimeout(50);
    }
    return {
        stdout: Buffer.from(await page.evaluate(() => brixPage.outputBytes()), 'base64'),
        stderr: Buffer.from(await page.evaluate(() => brixPage.errorBytes()), 'base64'),
        status: await page.evaluate(() => brixPage.status),
    };
}

async function testExample(page, url, name) {
    await page.goto(url);
    await waitFor(page, () => window.brixPage && brixPage.readyTime !== null);
    await page.selectOption('#examples', name);
    const base = path.join(root, 'tests', 'examples', name);
    const source = fs.readFileSync(path.join(root, 'examples', name, 'main.BRIX'));
    const keys = scriptedKeys(name);
    const result = await runProgram(page, inputLines(`${base}.in`), keys);
    const expectedStatus = fs.existsSync(`${base}.status`) ? Number(fs.readFileSync(`${base}.status`, 'utf8').trim()) : 0;
    check(result.status === expectedStatus, `${name}: status ${result.status}, expected ${expectedStatus}\n${result.stderr}`);
    if (fs.existsSync(`${base}.out`)) {
        const expected = Buffer.concat([startupLines(source), fs.readFileSync(`${base}.out`)]);
        check(result.stdout.equals(expected),
              `${name}: output differs\n  got:      ${JSON.stringify(result.stdout.toString('latin1'))}\n  expected: ${JSON.stringify(expected.toString('latin1'))}`);
    }
    if (fs.existsSync(`${base}.after`)) {
        const files = await page.evaluate(() => {
            const out = {};
            for (const [file, bytes] of Object.entries(brixPage.files))
                out[file] = Array.from(bytes);
            return out;
        });
        for (const line of fs.readFileSync(`${base}.after`, 'utf8').split('\n').filter((l) => l)) {
            const [file, content] = line.split('\t');
            if (content === '-') {
                check(!(file in files), `${name}: ${file} should be gone`);
            } else {
                const got = files[file] ? Buffer.from(files[file]).toString('latin1') : null;
                check(got === pythonUnescape(content), `${name}: ${file} holds ${JSON.stringify(got)}`);
            }
        }
    }
    if (keys) {
        const native = nativeLastFrame(name);
        const canvas = await page.evaluate(() => {
            const element = document.getElementById('canvas');
            const data = element.getContext('2d').getImageData(0, 0, element.width, element.height).data;
            const rgb = [];
            for (let i = 0; i < data.length; i += 4)
                rgb.push(data[i], data[i + 1], data[i + 2]);
            return {width: element.width, height: element.height, rgb};
        });
        check(canvas.width === native.width && canvas.height === native.height,
              `${name}: canvas ${canvas.width}x${canvas.height}, native window ${native.width}x${native.height}`);
        const differing = canvas.rgb.filter((value, i) => value !== native.rgb[i]).length;
        check(differing === 0 && canvas.rgb.length === native.rgb.length,
              `${name}: ${differing} colour values of the canvas differ from the native window's last frame`);
    }
    console.log(`${name}: ${result.stdout.length} bytes of output, status ${result.status}`);
}

// The built-in shell: a typed line runs, an error in one is forgiven, names
// stay bound, and the screen shows the prompt and the results.
async function testShell(page, url) {
    await page.goto(url);
    await waitFor(page, () => window.brixPage && brixPage.readyTime !== null);
    await page.selectOption('#examples', 'shell');
    const result = await runProgram(page, ['x = 5', '$print$((x * 2))', '$print$($int$("ten"))', '$print$((x + 1))'], null);
    const screen = await page.evaluate(() => brixPage.screenText());
    check(result.status === 0, `shell: status ${result.status}`);
    check(/\/home\/you \$ x = 5\n/.test(screen), `shell: the screen lacks the prompt and the typed line:\n${screen}`);
    check(/\n10\n/.test(screen) && /\n6\n/.test(screen), `shell: results missing:\n${screen}`);
    check(/brix: error: .*stoi/.test(result.stderr.toString()), `shell: no error line for $int$("ten"): ${result.stderr}`);
    console.log('shell: typed lines ran, an error was forgiven');
}

// Stop ends a program that never ends, and the page runs the next one.
async function testStop(page, url) {
    await page.goto(url);
    await waitFor(page, () => window.brixPage && brixPage.readyTime !== null);
    await page.fill('#editor', '$print$("spinning")\nuntil (1 == 1) {\n    x = 1\n}\n');
    await page.click('#run');
    await waitFor(page, () => brixPage.screenText().includes('spinning'));
    // The page answers while brix computes.
    const answered = await page.evaluate(() => new Promise((resolve) => setTimeout(() => resolve(true), 10)));
    check(answered, 'stop: the page did not answer while brix ran');
    await page.click('#stop');
    check(await page.evaluate(() => brixPage.status === 'stopped'), 'stop: not stopped');
    await page.fill('#editor', '$print$("again")\n');
    await page.click('#run');
    await waitFor(page, () => brixPage.status !== null);
    check((await page.evaluate(() => brixPage.screenText())).includes('again'), 'stop: the next run did not run');
    console.log('stop: a running program was stopped and the next one ran');
}

// getchar takes key presses in the line field as the console gives them.
async function testGetchar(page, url) {
    await page.goto(url);
    await waitFor(page, () => window.brixPage && brixPage.readyTime !== null);
    await page.fill('#editor', 'each (0 : 4) {\n    c = $getchar\n    $print$(c)\n}\n');
    await page.click('#run');
    for (const key of ['KeyA', 'ArrowUp', 'Enter']) {
        await waitFor(page, () => brixPage.waitingFor === 'key');
        await page.press('#line', key);
    }
    await waitFor(page, () => brixPage.status !== null);
    const stdout = Buffer.from(await page.evaluate(() => brixPage.outputBytes()), 'base64');
    const expected = Buffer.from('a\n\xe0\nH\n\r\n', 'latin1');
    check(stdout.subarray(stdout.length - expected.length).equals(expected),
          `getchar: got ${JSON.stringify(stdout.toString('latin1').slice(-12))}`);
    console.log('getchar: a key, a cursor key (224, 72) and Enter (13)');
}

// A recursion deeper than the browser's stack ends brix with its own error;
// the depth that still works is measured and printed.
async function testRecursion(page, url) {
    await page.goto(url);
    await waitFor(page, () => window.brixPage && brixPage.readyTime !== null);
    const recurse = async (depth) => {
        await page.fill('#editor', `f = {\n    compare (arg0 > 0) {\n        end ($f$((arg0 - 1)) + 1)\n    }\n    end 0\n}\n$print$($f$(${depth}))\n`);
        await page.click('#run');
        await waitFor(page, () => brixPage.status !== null);
        return {
            status: await page.evaluate(() => brixPage.status),
            stderr: Buffer.from(await page.evaluate(() => brixPage.errorBytes()), 'base64').toString(),
        };
    };
    const shallow = await recurse(20);
    check(shallow.status === 0, `recursion: 20 levels gave status ${shallow.status}: ${shallow.stderr}`);
    const deep = await recurse(100000);
    check(deep.status === 1 && /brix: error: main\.BRIX:[23]: too deeply nested/.test(deep.stderr),
          `recursion: 100000 levels gave status ${deep.status}: ${deep.stderr}`);
    let works = 20;
    let fails = 100000;
    while (fails - works > Math.max(10, works / 20)) {
        const middle = Math.floor((works + fails) / 2);
        if ((await recurse(middle)).status === 0)
            works = middle;
        else
            fails = middle;
    }
    console.log(`recursion: ${works} levels of a BRIX function work, ${fails} end with "too deeply nested"`);
}

// The shared link brings the program back.
async function testShareLink(page, url) {
    await page.goto(url);
    await waitFor(page, () => window.brixPage && brixPage.readyTime !== null);
    const program = '$print$("shared é")\n';
    await page.fill('#editor', program);
    await page.click('#share');
    const address = page.url();
    await page.goto('about:blank');
    await page.goto(address);
    await waitFor(page, () => window.brixPage && brixPage.readyTime !== null);
    check((await page.inputValue('#editor')) === program, `share: the link gave ${await page.inputValue('#editor')}`);
    console.log('share: the link holds the program');
}

function pageSize() {
    let raw = 0;
    let compressed = 0;
    for (const file of fs.readdirSync(site)) {
        const bytes = fs.readFileSync(path.join(site, file));
        raw += bytes.length;
        compressed += zlib.gzipSync(bytes, {level: 9}).length;
    }
    return {raw, compressed};
}

async function main() {
    const server = await serve();
    const url = `http://127.0.0.1:${server.address().port}/`;
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'brix-chromium-'));
    const context = await chromium.launchPersistentContext(profile, {
        executablePath: chromiumPath,
        headless: true,
        args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
               '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    });
    try {
        const page = context.pages()[0] || (await context.newPage());
        page.on('pageerror', (error) => check(false, `page error: ${error}`));
        // The start: from the address to a page whose Run is ready (brix
        // compiled in its worker), the first time with nothing cached.
        await page.goto(url);
        await waitFor(page, () => window.brixPage && brixPage.readyTime !== null);
        const ready = await page.evaluate(() => brixPage.readyTime);
        // From Run to brix's first output, the module compiled ahead.
        await page.click('#run');
        await waitFor(page, () => brixPage.firstOutputTime !== null);
        const firstOutput = await page.evaluate(() => brixPage.firstOutputTime - brixPage.runTime);
        await page.click('#stop');
        const examples = fs.readdirSync(path.join(root, 'examples')).filter((name) => fs.existsSync(path.join(root, 'examples', name, 'main.BRIX'))).sort();
        for (const name of examples)
            await testExample(page, url, name);
        await testShell(page, url);
        await testStop(page, url);
        await testGetchar(page, url);
        await testRecursion(page, url);
        await testShareLink(page, url);
        const size = pageSize();
        console.log(`page: ${(size.raw / 1024).toFixed(0)} KiB, ${(size.compressed / 1024).toFixed(0)} KiB gzip-compressed; ready to run ${ready.toFixed(0)} ms after the address was opened, first output ${firstOutput.toFixed(0)} ms after Run`);
    } finally {
        await context.close();
        server.close();
        fs.rmSync(profile, {recursive: true, force: true});
    }
    if (failures.length) {
        console.log(`${failures.length} browser checks failed`);
        process.exit(1);
    }
    console.log('all browser checks passed');
}

main().catch((error) => {
    console.error(error);
    process.exit(1);
});
