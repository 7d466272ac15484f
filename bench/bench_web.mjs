// The page's speed, against the native build (a benchmark, not a test):
//
//   node bench/bench_web.mjs [BUILD] [--update-doc FILE]   (BUILD defaults to build)
//
// needs BUILD/web (the page), BUILD/host/refhost_bits and BUILD/tirsolek.so,
// BUILD/bench/bench_design and bench_rows (cmake --build BUILD --target
// bench_design bench_rows),
// chromium and web/node_modules (cd web && npm ci). Prints:
//   - how soon the page is usable: the core started, and the first view's
//     values and curves drawn, from a local server and from file://;
//   - PROBACC2 calls per second: the wasm core in the page and under node,
//     and the Linux module through the reference host, on the same seeded
//     calls (tools/compare_module_results.py's mix of both models);
//   - the tool's benchmark design requests (bench/bench_design.cpp) in the
//     page's core against the native in-process search;
//   - the sizes of the page's files.
// With --update-doc FILE the same figures, as a table and a list of sizes,
// replace what stands between "<!-- bench-web:begin -->" and
// "<!-- bench-web:end -->" in FILE (docs/performance.md), so that no figure
// there is typed by hand.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { fileURLToPath, pathToFileURL } from "node:url";
import { createRequire } from "node:module";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.join(here, "..");
const args = process.argv.slice(2);
const docAt = args.indexOf("--update-doc");
const doc = docAt >= 0 ? args.splice(docAt, 2)[1] : null;
const build = path.resolve(args[0] || path.join(root, "build"));
// The rows of the markdown table --update-doc writes: what, page, native, ratio.
const rows = [];
const ms = (x) => `${x.toFixed(x < 10 ? 1 : 0)} ms`;
// Thousands apart by a blank, as the prose around the figures writes them.
const grouped = (n) => String(n).replace(/\B(?=(\d{3})+(?!\d))/g, " ");
const web = path.join(build, "web");
const require = createRequire(path.join(root, "web", "package.json"));
const { chromium } = require("playwright-core");
const { serve } = await import(pathToFileURL(path.join(root, "web", "tests", "static_server.mjs")).href);

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const work = fs.mkdtempSync(path.join(os.tmpdir(), "tirsolek-bench-web-"));
const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: ["--no-sandbox"] });
const server = await serve(web);

// ---- Usable within ... ---------------------------------------------------------
async function load(url) {
  const page = await browser.newPage();
  await page.goto(url);
  await page.waitForSelector("#measures td[data-measure=Pa]");
  const marks = await page.evaluate(() => Object.fromEntries(performance.getEntriesByType("mark").map((m) => [m.name, m.startTime])));
  await page.close();
  return marks;
}
console.log("## Usable after (ms from navigation, median of 7 loads)");
for (const [name, url] of [["local server", `${server.origin}/index.html`], ["file://", pathToFileURL(path.join(web, "index.html")).href]]) {
  const ready = [];
  const drawn = [];
  await load(url);  // a first load warms the disk cache
  for (let i = 0; i < 7; ++i) {
    const m = await load(url);
    ready.push(m["tirsolek-core-ready"]);
    drawn.push(m["tirsolek-first-view"]);
  }
  console.log(`${name}: core started ${median(ready).toFixed(0)} ms, first view drawn ${median(drawn).toFixed(0)} ms`);
  rows.push([`core started (from navigation), ${name}`, ms(median(ready)), "", ""]);
  rows.push([`first view drawn (plan, measures, OC and ASN curves, tables), ${name}`, ms(median(drawn)), "", ""]);
}

// ---- PROBACC2 calls per second ---------------------------------------------------
const count = 200000;
const inputs = path.join(work, "inputs.txt");
execFileSync("python3", ["-c", `
import sys; sys.path.insert(0, ${JSON.stringify(path.join(root, "tools"))})
import compare_module_results as c
rows = c.inputs(${count}, 1)
with open(${JSON.stringify(inputs)}, "w") as f:
    for _, r in rows: f.write(" ".join("%016x" % c.bits(x) for x in r) + "\\n")
`]);
const lines = fs.readFileSync(inputs, "utf8").trim().split("\n");
const timed = (f) => {
  const t = process.hrtime.bigint();
  f();
  return Number(process.hrtime.bigint() - t) / 1e9;
};
const native = median([1, 2, 3].map(() => timed(() => execFileSync(path.join(build, "host", "refhost_bits"), [path.join(build, "tirsolek.so"), inputs], { maxBuffer: 1 << 28 }))));
const benchRows = path.join(build, "bench", "bench_rows");
let nativeCalls = null;
if (fs.existsSync(benchRows)) {
  const json = JSON.parse(execFileSync(benchRows, ["--benchmark_format=json"], { encoding: "utf8", env: { ...process.env, TIRSOLEK_ROWS: inputs } }));
  nativeCalls = json.benchmarks[0].real_time / 1000;
}
const node = median([1, 2, 3].map(() => timed(() => execFileSync(process.execPath, [path.join(root, "web", "tests", "wasm_bits.cjs"), path.join(web, "tirsolek_core.js"), inputs], { maxBuffer: 1 << 28 }))));
const page = await browser.newPage();
await page.goto(`${server.origin}/index.html`);
await page.waitForSelector("body[data-ready]");
const inPage = await page.evaluate(async (hex) => {
  const core = await createTirsolekCore();
  const counts = hex.map((line) => line.split(" ").length);
  const total = counts.reduce((a, b) => a + b, 0);
  const values = core._malloc(total * 8), sizes = core._malloc(hex.length * 4), status = core._malloc(hex.length * 4), out = core._malloc(hex.length * 8);
  const bits = new BigUint64Array(core.HEAPF64.buffer, values, total);
  let k = 0;
  for (const line of hex) for (const field of line.split(" ")) bits[k++] = BigInt("0x" + field);
  core.HEAP32.set(counts, sizes >> 2);
  const times = [];
  for (let i = 0; i < 5; ++i) {
    const t = performance.now();
    core._tk_probacc2_rows(values, sizes, hex.length, status, out);
    times.push(performance.now() - t);
  }
  return times.sort((a, b) => a - b)[2] / 1000;
}, lines);
console.log(`\n## PROBACC2 calls per second (${count} seeded calls of both models)`);
console.log(`native module through refhost_bits, whole process: ${native.toFixed(2)} s, ${(count / native).toFixed(0)} calls/s`);
console.log(`wasm core under node (wasm_bits.cjs), whole process: ${node.toFixed(2)} s, ${(count / node).toFixed(0)} calls/s (${(node / native).toFixed(2)} x native)`);
console.log(`wasm core in the page (chromium), the calls alone: ${inPage.toFixed(2)} s, ${(count / inPage).toFixed(0)} calls/s`);
if (nativeCalls) {
  console.log(`native, in process (bench/bench_rows), the calls alone: ${nativeCalls.toFixed(2)} s, ${(count / nativeCalls).toFixed(0)} calls/s; the page takes ${(inPage / nativeCalls).toFixed(2)} x`);
}
const perSecond = (t) => `${grouped(Math.round(count / t / 1000))} 000/s`;
rows.push([`${grouped(count)} seeded PROBACC2 calls of both models, the calls alone`, `${inPage.toFixed(2)} s (${perSecond(inPage)})`,
           nativeCalls ? `${nativeCalls.toFixed(2)} s (${perSecond(nativeCalls)}, \`bench_rows\`)` : "-",
           nativeCalls ? `${(inPage / nativeCalls).toFixed(2)} x` : "-"]);
rows.push(["the same, whole process with text I/O", `${node.toFixed(2)} s (node, \`wasm_bits.cjs\`)`,
           `${native.toFixed(2)} s (\`refhost_bits\`)`, `${(node / native).toFixed(2)} x`]);

// ---- Design --------------------------------------------------------------------
const requests = [
  ["aql_0_01_default", { aql: "0.01", ltpd: "0.05" }],
  ["aql_0_001_default", { aql: "0.001", ltpd: "0.005" }],
  ["aql_0_001_double", { aql: "0.001", ltpd: "0.005", n2: "double" }],
  ["aql_0_01_r1_n2_free", { aql: "0.01", ltpd: "0.05", n2: "free", r1: "free" }],
  ["aql_0_001_r1_n2_free", { aql: "0.001", ltpd: "0.005", n2: "free", r1: "free" }],
  ["aql_0_001_lot_5000", { aql: "0.001", ltpd: "0.005", lot: "5000" }],
];
const benchDesign = path.join(build, "bench", "bench_design");
const nativeMs = {};
if (fs.existsSync(benchDesign)) {
  const json = JSON.parse(execFileSync(benchDesign, ["--benchmark_format=json", "--benchmark_filter=design"], { encoding: "utf8" }));
  for (const b of json.benchmarks) nativeMs[b.name.replace(/^design\//, "")] = b.real_time;
}
const pageMs = await page.evaluate(async (list) => {
  const core = await createTirsolekCore();
  const ask = (fields) => {
    const text = ["design-search", ...Object.entries(fields).map(([k, v]) => `${k}=${v}`)].join("\n");
    const size = core.lengthBytesUTF8(text) + 1;
    const p = core._malloc(size);
    core.stringToUTF8(text, p, size);
    const answer = JSON.parse(core.UTF8ToString(core._tk_request(p)));
    core._free(p);
    return answer;
  };
  const out = {};
  for (const [name, fields] of list) {
    const times = [];
    for (let i = 0; i < 15; ++i) {
      const t = performance.now();
      const a = ask(fields);
      times.push(performance.now() - t);
      if (!a.ok || !a.found) throw new Error(`${name}: ${JSON.stringify(a)}`);
    }
    out[name] = times.sort((a, b) => a - b)[7];
  }
  return out;
}, requests);
console.log("\n## Design: the double plan's search alone, in the page's core and natively (both in process)");
console.log("| request | page (wasm) | native search | ratio |");
console.log("|---|---|---|---|");
for (const [name] of requests) {
  const n = nativeMs[name];
  console.log(`| ${name} | ${pageMs[name].toFixed(1)} ms | ${n ? n.toFixed(1) + " ms" : "-"} | ${n ? (pageMs[name] / n).toFixed(2) + " x" : "-"} |`);
  rows.push([`design ${name}`, `${pageMs[name].toFixed(1)} ms`, n ? `${n.toFixed(1)} ms` : "-", n ? `${(pageMs[name] / n).toFixed(2)} x` : "-"]);
}

// ---- Sizes ---------------------------------------------------------------------
console.log("\n## Sizes");
let total = 0, gz = 0;
const sizes = [];
for (const name of ["index.html", "style.css", "tirsolek_page.js", "tirsolek_core.js"]) {
  const bytes = fs.readFileSync(path.join(web, name));
  const zipped = zlib.gzipSync(bytes, { level: 9 }).length;
  total += bytes.length;
  gz += zipped;
  console.log(`${name}: ${bytes.length} bytes (${zipped} gzipped)`);
  sizes.push(`\`${name}\` ${grouped(bytes.length)} bytes (${grouped(zipped)} gzipped)`);
}
const core = fs.readFileSync(path.join(web, "tirsolek_core.js"), "utf8");
const base64 = /data:application\/octet-stream;base64,([A-Za-z0-9+/=]+)/.exec(core)[1];
const wasmBytes = Buffer.from(base64, "base64").length;
console.log(`the wasm inside tirsolek_core.js: ${wasmBytes} bytes`);
console.log(`the page in all: ${total} bytes (${gz} gzipped)`);

if (doc) {
  const text = fs.readFileSync(doc, "utf8");
  const begin = "<!-- bench-web:begin -->";
  const end = "<!-- bench-web:end -->";
  const from = text.indexOf(begin);
  const to = text.indexOf(end);
  if (from < 0 || to < from) throw new Error(`${doc}: no ${begin} ... ${end}`);
  const load = os.loadavg().map((x) => x.toFixed(2)).join(" ");
  const block = [
    begin,
    `Written by \`node bench/bench_web.mjs BUILD --update-doc ${path.relative(root, path.resolve(doc))}\` on ${new Date().toISOString().slice(0, 16)} UTC, ` +
      `load average at the end ${load}; ${os.cpus().length} CPUs reported; node ${process.version}, chromium ${browser.version()}. ` +
      "Times are medians (calls: of 3 runs; loads: of 7; design requests: of 15).",
    "",
    "| what | page (wasm) | native | ratio |",
    "|---|---|---|---|",
    ...rows.map((r) => `| ${r.join(" | ")} |`),
    "",
    `Sizes: ${sizes.join(", ")}; the page ${grouped(total)} bytes in all (${grouped(gz)} gzipped), ` +
      `with the ${grouped(wasmBytes)}-byte wasm inside \`tirsolek_core.js\` as base64 (so that the page opens from file://).`,
    end,
  ].join("\n");
  fs.writeFileSync(doc, text.slice(0, from) + block + text.slice(to + end.length));
  console.log(`\nwrote the figures into ${doc}`);
}

await page.close();
await browser.close();
await server.close();
fs.rmSync(work, { recursive: true, force: true });
