#!/usr/bin/env node
// Runs the WebAssembly brix under Node as the native brix runs: in the
// working directory, with the lines and keys of standard input and the exit
// status of the program. Standard input is read whole first, as a pipe or a
// file gives it. The window is kept in memory only, and BRIX_HEADLESS_KEYS
// ("65,66;;262": the keys of each update, as the native headless window
// takes them) delivers its key presses.
//
//   node run-node.js BRIX_NODE_JS [brix arguments...]
'use strict';
const fs = require('fs');
const path = require('path');

const [moduleFile, ...brixArguments] = process.argv.slice(2);
// The module does not see Node's environment: BRIX_WARN=1 becomes --warn.
if (process.env.BRIX_WARN === '1')
    brixArguments.unshift('--warn');
if (!moduleFile) {
    process.stderr.write('usage: run-node.js BRIX_NODE_JS [brix arguments...]\n');
    process.exit(2);
}

let input = Buffer.alloc(0);
try {
    input = fs.readFileSync(0);
} catch (error) {
    // No standard input at all: the end of input at once.
}
let position = 0;
let lastLineCut = false;

const keyScript = (process.env.BRIX_HEADLESS_KEYS || '')
    .split(/[;\n]/)
    .map((update) => update.split(/[,\s]+/).filter((code) => code !== '').map(Number));
let updates = 0;
let windowKeys = [];

const brixHost = {
    typed: false,
    readLine() {
        if (position >= input.length)
            return null;
        let end = input.indexOf(10, position);
        lastLineCut = end < 0;
        if (end < 0)
            end = input.length;
        // The line's bytes as they are: the module takes the text as UTF-8.
        const line = input.subarray(position, end).toString('utf8');
        position = Math.min(end + 1, input.length + 1);
        return line;
    },
    lineCutByEnd() {
        return lastLineCut;
    },
    readKey() {
        if (position >= input.length)
            return -1;
        return input[position++];
    },
    windowOpen() {},
    windowFrame() {
        windowKeys = keyScript[updates++] || [];
    },
    windowClose() {},
    nextWindowKey() {
        return windowKeys.length ? windowKeys.shift() : 0;
    },
};

let brix = null;
// An error of the module itself ends brix with status 1; the engine's stack
// exhausted by a deep recursion is reported by brix as its own error.
function moduleFailed(error) {
    if (error instanceof RangeError && brix && brix._brix_stack_exhausted) {
        try {
            brix._brix_stack_exhausted();
        } catch (exit) {
            // brix has ended: its status is set.
        }
        process.exit(process.exitCode || 1);
    }
    process.stderr.write(`brix: error: ${error}\n`);
    process.exit(1);
}

const createBrix = require(path.resolve(moduleFile));
createBrix({
    arguments: brixArguments,
    brixHost,
    thisProgram: 'brix',
    preRun: [(module) => (brix = module)],
    // brix has ended (not called while it waits for input).
    onExit(status) {
        process.exit(status);
    },
    quit(status, toThrow) {
        if (!(toThrow && toThrow.name === 'ExitStatus'))
            moduleFailed(toThrow);
        throw toThrow;
    },
}).catch(moduleFailed);
process.on('uncaughtException', moduleFailed);
