// Checks that the editor grammar nests strings, braces and parentheses the way
// the interpreter's statement splitter does, on every BRIX program in the tree.
//
// For each line of each program, the splitter's view (is a string, block or
// group still open when the line ends?) is computed from the splitter's own
// counting rules, and compared with the grammar's view (is the tokenizer back
// at the top level after the line?). A mismatch means that an editor would
// colour the rest of the file differently from how brix reads it.
//
// Usage: node splitter_agreement.js [source folder]
// The source folder defaults to the repository that holds this script; the
// test tools come from editors/vscode/node_modules (npm ci there).

'use strict';

const fs = require('fs');
const path = require('path');
const { createRequire } = require('module');

const sourceDir = path.resolve(process.argv[2] || path.join(__dirname, '..', '..'));
const extensionDir = path.join(sourceDir, 'editors', 'vscode');
const extensionRequire = createRequire(path.join(extensionDir, 'package.json'));
const textmate = extensionRequire('vscode-textmate');
const oniguruma = extensionRequire('vscode-oniguruma');

// The splitter's four counters over one text. Returns, for every line, whether
// anything is open at the line feed that ends it (the last line has none, so it
// reports what is open at the end of the text).
function splitterOpenAtLineEnds(text) {
  let braces = 0;
  let parens = 0;
  let double = 0;
  let single = 0;
  const open = () => braces + parens + double + single > 0;
  const result = [];
  for (const c of text) {
    if (c === '\n') {
      result.push(open());
      continue;
    }
    const before = open();
    const outsideQuotes = double === 0 && single === 0;
    if (c === '"') {
      if (double === 1) double = 0;
      else if (!before) double = 1;
    } else if (c === "'") {
      if (single === 1) single = 0;
      else if (!before) single = 1;
    } else if (c === '{') {
      if (outsideQuotes && parens === 0) braces += 1;
    } else if (c === '(') {
      if (outsideQuotes && braces === 0) parens += 1;
    } else if (c === '}') {
      if (before && outsideQuotes && parens === 0) braces -= 1;
    } else if (c === ')') {
      if (before && outsideQuotes && braces === 0) parens -= 1;
    }
  }
  result.push(open());
  return result;
}

// Every BRIX program in the tree: the script tests and their fixtures, the
// examples, and the bootstrap and shell texts built into brix.
function programs() {
  const found = [];
  const walk = (dir) => {
    if (!fs.existsSync(dir)) return;
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const full = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(full);
      else if (entry.name.endsWith('.BRIX')) found.push(full);
    }
  };
  walk(path.join(sourceDir, 'tests', 'scripts'));
  walk(path.join(sourceDir, 'examples'));
  walk(path.join(sourceDir, 'src', 'start'));
  return found.sort();
}

async function loadGrammar() {
  const wasm = fs.readFileSync(extensionRequire.resolve('vscode-oniguruma/release/onig.wasm'));
  await oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength));
  const grammarPath = path.join(extensionDir, 'syntaxes', 'brix.tmLanguage.json');
  const registry = new textmate.Registry({
    onigLib: Promise.resolve({
      createOnigScanner: (patterns) => new oniguruma.OnigScanner(patterns),
      createOnigString: (s) => new oniguruma.OnigString(s),
    }),
    loadGrammar: async (scopeName) =>
      scopeName === 'source.brix'
        ? textmate.parseRawGrammar(fs.readFileSync(grammarPath, 'utf8'), grammarPath)
        : null,
  });
  return registry.loadGrammar('source.brix');
}

async function main() {
  const grammar = await loadGrammar();
  const topDepth = grammar.tokenizeLine('', textmate.INITIAL).ruleStack.depth;
  const files = programs();
  if (files.length === 0) {
    console.error(`no BRIX programs found under ${sourceDir}`);
    process.exit(1);
  }
  let mismatches = 0;
  for (const file of files) {
    const text = fs.readFileSync(file, 'latin1');
    const expected = splitterOpenAtLineEnds(text);
    let stack = textmate.INITIAL;
    text.split('\n').forEach((line, index) => {
      stack = grammar.tokenizeLine(line, stack).ruleStack;
      const grammarOpen = stack.depth !== topDepth;
      if (grammarOpen !== expected[index]) {
        mismatches += 1;
        const relative = path.relative(sourceDir, file);
        const what = expected[index] ? 'the splitter has something open' : 'the splitter has nothing open';
        console.log(`${relative}:${index + 1}: ${what}, the grammar disagrees: ${line}`);
      }
    });
  }
  console.log(`${files.length} programs, ${mismatches} lines where the grammar and the splitter disagree`);
  process.exit(mismatches === 0 ? 0 : 1);
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
