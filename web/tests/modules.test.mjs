// The page's own modules under node's test runner: the state in the
// address, the request text the core reads, and the bundler that makes the
// classic script of the page.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { DEFAULTS, fitQuality, readState, stateHash } from "../src/state.js";
import { requestText } from "../src/core.js";

const here = path.dirname(fileURLToPath(import.meta.url));
const bundler = path.join(here, "..", "tools", "bundle.mjs");

test("a state survives the address, which holds only what differs from the defaults", () => {
  const state = { ...DEFAULTS, view: "design", c1: "2", "d-lot": "5000", "k-plans": "1,4,4,50,100\n80,2\n125,3" };
  const hash = stateHash(state);
  assert.equal(hash, "#view=design&c1=2&d-lot=5000&k-plans=1%2C4%2C4%2C50%2C100%0A80%2C2%0A125%2C3");
  assert.deepEqual(readState(hash), state);
  assert.equal(stateHash(DEFAULTS), "#view=plan");
});

test("an address with an unknown view or unknown keys falls back to the defaults", () => {
  const state = readState("#view=nonsense&c1=3&evil=%3Cscript%3E");
  assert.equal(state.view, "plan");
  assert.equal(state.c1, "3");
  assert.equal("evil" in state, false);
});

test("the quality follows the model: p becomes D = round(p N) in a lot of N, and back", () => {
  const cases = [
    // quality, model, lot, what the field then holds
    ["0.02", "lot", "1000", "20"],
    ["0.0125", "lot", "1000", "13"],  // round(12.5)
    ["0.02", "lot", "", "0.02"],  // no lot size yet: left for the core to judge
    ["0.02", "lot", "1.5", "0.02"],
    ["20", "lot", "1000", "20"],  // already a D
    ["0", "lot", "1000", "0"],
    ["abc", "lot", "1000", "abc"],
    ["", "lot", "1000", ""],
    ["20", "binomial", "1000", "0.02"],
    ["7", "binomial", "1000", "0.007"],
    ["2000", "binomial", "1000", DEFAULTS.quality],  // more than the lot holds
    ["20", "binomial", "", DEFAULTS.quality],
    ["1", "binomial", "", "1"],  // p = 1
    ["1", "binomial", "1000", "0.001"],
    ["0.05", "binomial", "1000", "0.05"],
  ];
  for (const [quality, model, lot, expected] of cases)
    assert.equal(fitQuality(quality, model, lot), expected, `${quality} ${model} N = ${lot}`);
});

test("a request is the command and one field a line, with no line break inside a value", () => {
  assert.equal(requestText("plan", { c1: "1", n1: "5\n0", lot: "" }), "plan\nc1=1\nn1=5 0\nlot=");
  // A text of several lines keeps them, escaped; flags are names alone.
  assert.equal(requestText("record switch", { edition: "105e" }, ["json"], { rows: "L\\1,a\r\nL2,r\n" }),
    "record switch\nedition=105e\nrows~=L\\\\1,a\\r\\nL2,r\\n\njson");
});

test("the bundler turns modules into one classic script, and refuses a form it does not read", () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "tirsolek-bundle-"));
  try {
    fs.writeFileSync(path.join(dir, "a.js"), 'export const twice = (x) => 2 * x;\nexport function name() { return "a"; }\nconst hidden = 1;\n');
    fs.writeFileSync(path.join(dir, "main.js"), 'import { twice, name as which } from "./a.js";\nglobalThis.result = twice(21) + which();\nconst hidden = 2;\n');
    const out = path.join(dir, "out.js");
    execFileSync(process.execPath, [bundler, out, path.join(dir, "main.js")]);
    const script = fs.readFileSync(out, "utf8");
    new Function(script)();  // a classic script: no import or export left
    assert.equal(globalThis.result, "42a");
    fs.writeFileSync(path.join(dir, "main.js"), 'import * as a from "./a.js";\n');
    assert.throws(() => execFileSync(process.execPath, [bundler, out, path.join(dir, "main.js")], { stdio: "pipe" }), /an import this bundler does not read/);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
