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
import { DEFAULTS, readState, stateHash } from "../src/state.js";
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

test("a request is the command and one field a line, with no line break inside a value", () => {
  assert.equal(requestText("plan", { c1: "1", n1: "5\n0", lot: "" }), "plan\nc1=1\nn1=5 0\nlot=");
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
