// bundle.mjs OUT ENTRY [WORKER_ENTRY]: the page's ES modules (web/src) as
// one classic script, since a page opened from file:// cannot load modules
// (Chromium refuses every module script there), while a classic script loads
// from file:// and from a web server alike.
//
// The modules keep to a plain form that this reads line by line: imports at
// the top, `import { a, b as c } from "./name.js";` from relative paths
// only; exports as `export function`, `export async function`, `export
// const`, `export let` or `export class` at the start of a line. Each
// module becomes a function scope whose exports object the importing
// modules destructure, in dependency order, so names stay private to their
// module as they are in the browser's own module loader.
//
// With WORKER_ENTRY the worker's modules are bundled the same way into a
// function, tirsolekWorkerMain, whose source text the page hands to a
// worker started from a blob: URL (a worker script cannot be loaded from
// file:// either).
import fs from "node:fs";
import path from "node:path";

const IMPORT = /^import\s*\{([^}]*)\}\s*from\s*"(\.\/[A-Za-z0-9_./-]+\.js)";\s*$/;
const EXPORT = /^export\s+(async\s+function\*?|function\*?|const|let|class)\s+([A-Za-z_$][A-Za-z0-9_$]*)/;

function load(file, seen, order) {
  if (seen.has(file)) {
    if (!order.some((m) => m.file === file)) throw new Error(`${file}: import cycle`);
    return;
  }
  seen.add(file);
  const lines = fs.readFileSync(file, "utf8").split("\n");
  const body = [];
  const exported = [];
  const imports = [];
  lines.forEach((line, i) => {
    if (/^import\b/.test(line)) {
      const m = IMPORT.exec(line);
      if (!m) throw new Error(`${file}:${i + 1}: an import this bundler does not read: ${line}`);
      const target = path.resolve(path.dirname(file), m[2]);
      load(target, seen, order);
      const names = m[1].split(",").map((s) => s.trim()).filter(Boolean)
        .map((s) => s.replace(/^([A-Za-z_$][\w$]*)\s+as\s+([A-Za-z_$][\w$]*)$/, "$1: $2"));
      imports.push(`const { ${names.join(", ")} } = __modules[${JSON.stringify(key(target))}];`);
      body.push("");
      return;
    }
    if (/^export\b/.test(line)) {
      const m = EXPORT.exec(line);
      if (!m) throw new Error(`${file}:${i + 1}: an export this bundler does not read: ${line}`);
      exported.push(m[2]);
      body.push(line.replace(/^export\s+/, ""));
      return;
    }
    body.push(line);
  });
  order.push({ file, imports, body, exported });
}

let root = "";
function key(file) {
  return path.relative(root, file);
}

function bundle(entry) {
  const order = [];
  load(path.resolve(entry), new Set(), order);
  const out = ["const __modules = {};"];
  for (const m of order) {
    out.push(`// ---- ${key(m.file)}`);
    out.push(`__modules[${JSON.stringify(key(m.file))}] = (() => {`);
    out.push(...m.imports, ...m.body);
    out.push(`return { ${m.exported.join(", ")} };`);
    out.push("})();");
  }
  return out.join("\n");
}

const [outFile, entry, workerEntry] = process.argv.slice(2);
if (!outFile || !entry) {
  process.stderr.write("usage: node bundle.mjs OUT ENTRY [WORKER_ENTRY]\n");
  process.exit(2);
}
root = path.dirname(path.resolve(entry));
const parts = ["// The page's script, bundled from its modules by web/tools/bundle.mjs.", '"use strict";'];
if (workerEntry) {
  parts.push("// The design worker's modules, as a function whose text a worker runs.");
  parts.push("function tirsolekWorkerMain() {", bundle(workerEntry), "}");
}
parts.push("(() => {", bundle(entry), "})();", "");
fs.writeFileSync(outFile, parts.join("\n"));
