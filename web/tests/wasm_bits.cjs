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

// Input bytes per call of the core's text reader: whole lines, so that the
// core's memory holds a bounded part of a large input at a time.
const BYTES_PER_CHUNK = 1 << 23;

async function main() {
  const [corePath, inputPath] = process.argv.slice(2);
  if (!corePath) {
    process.stderr.write("usage: node wasm_bits.cjs <core.js> [input file]\n");
    process.exit(2);
  }
  const createCore = require(path.resolve(corePath));
  const core = await createCore();
  const input = fs.readFileSync(inputPath || 0);

  // The core reads the lines and writes the outcomes (tk_probacc2_bits);
  // on a malformed line the parser here names what is wrong.
  const out = [];
  const lengthPtr = core._malloc(4);
  for (let begin = 0; begin < input.length;) {
    let end = Math.min(input.length, begin + BYTES_PER_CHUNK);
    if (end < input.length) {
      const eol = input.indexOf(10, end);
      end = eol < 0 ? input.length : eol + 1;
    }
    const size = end - begin;
    const textPtr = core._malloc(size);
    core.HEAPU8.set(input.subarray(begin, end), textPtr);
    const outPtr = core._tk_probacc2_bits(textPtr, size, lengthPtr);
    core._free(textPtr);
    const length = core.HEAP32[lengthPtr >> 2];
    if (outPtr === 0) {
      parse(input.toString("latin1"));
      throw new Error(`line ${-length}: not a call`);
    }
    out.push(Buffer.from(core.HEAPU8.subarray(outPtr, outPtr + length)));
    core._free(outPtr);
    begin = end;
  }
  core._free(lengthPtr);
  process.stdout.write(Buffer.concat(out));
}

main().catch((e) => {
  process.stderr.write(`${e.message}\n`);
  process.exit(1);
});
