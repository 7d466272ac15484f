// wasm_bits.cjs <core.js> [input file]: PROBACC2 through the page's wasm
// core for a list of argument lists, in the format of host/refhost_bits:
// one call a line, six or seven arguments as the 16 hexadecimal digits of
// their IEEE-754 bit patterns; blank lines and '#' lines skipped. Prints,
// per call in input order, the status in decimal and the result's bit
// pattern in 16 hexadecimal digits (the wasm core has no host slots, so no
// flag bytes). tools/compare_module_results.py --against wasm compares the
// output with the Linux module's.
"use strict";
const fs = require("fs");
const path = require("path");

const ROWS_PER_CHUNK = 65536;

function parse(text) {
  const values = [];
  const counts = [];
  let number = 0;
  for (const raw of text.split("\n")) {
    ++number;
    const line = raw.endsWith("\r") ? raw.slice(0, -1) : raw;
    if (line === "" || line[0] === "#") continue;
    const fields = line.trim().split(/\s+/);
    if (fields.length !== 6 && fields.length !== 7) throw new Error(`line ${number}: ${fields.length} arguments, want 6 or 7`);
    for (const field of fields) {
      if (!/^[0-9a-fA-F]{16}$/.test(field)) throw new Error(`line ${number}: '${field}' is not a 16-digit bit pattern`);
      values.push(BigInt("0x" + field));
    }
    counts.push(fields.length);
  }
  return { values, counts };
}

async function main() {
  const [corePath, inputPath] = process.argv.slice(2);
  if (!corePath) {
    process.stderr.write("usage: node wasm_bits.cjs <core.js> [input file]\n");
    process.exit(2);
  }
  const createCore = require(path.resolve(corePath));
  const core = await createCore();
  const { values, counts } = parse(fs.readFileSync(inputPath || 0, "latin1"));

  const out = [];
  let next = 0;  // the first argument of the chunk's first call
  for (let first = 0; first < counts.length; first += ROWS_PER_CHUNK) {
    const rows = Math.min(ROWS_PER_CHUNK, counts.length - first);
    let argc = 0;
    for (let i = 0; i < rows; ++i) argc += counts[first + i];
    const valuesPtr = core._malloc(argc * 8);
    const countsPtr = core._malloc(rows * 4);
    const statusPtr = core._malloc(rows * 4);
    const resultPtr = core._malloc(rows * 8);
    const bitsView = new BigUint64Array(core.HEAPF64.buffer, valuesPtr, argc);
    for (let j = 0; j < argc; ++j) bitsView[j] = values[next + j];
    next += argc;
    core.HEAP32.set(counts.slice(first, first + rows), countsPtr >> 2);
    core._tk_probacc2_rows(valuesPtr, countsPtr, rows, statusPtr, resultPtr);
    const status = new Int32Array(core.HEAP32.buffer, statusPtr, rows);
    const result = new BigUint64Array(core.HEAPF64.buffer, resultPtr, rows);
    for (let i = 0; i < rows; ++i) out.push(`${status[i]} ${result[i].toString(16).padStart(16, "0")}\n`);
    for (const p of [valuesPtr, countsPtr, statusPtr, resultPtr]) core._free(p);
  }
  process.stdout.write(out.join(""));
}

main().catch((e) => {
  process.stderr.write(`${e.message}\n`);
  process.exit(1);
});
