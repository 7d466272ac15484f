// The page in Debian's chromium, headless, driven by playwright-core (no
// browser download): loaded from a static server on the loopback address
// and from file://, the values it shows against the tool's own, a design
// and a cancelled one, the downloads, bad inputs and their messages, the
// state in the address, the keyboard, and every request the page makes.
//
//   node web/tests/browser.test.mjs            (from make test / .ci/run)
// Environment: TIRSOLEK_WEB_BUILD (the built page), TIRSOLEK_PROBACC2 (the
// tool), TIRSOLEK_SCREENSHOTS (a folder for the screenshots, optional),
// TIRSOLEK_CHROMIUM (default /usr/bin/chromium). Exits 77 (skipped) when
// chromium or playwright-core is missing or chromium cannot start.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { serve } from "./static_server.mjs";

const here = path.dirname(fileURLToPath(import.meta.url));
const build = path.resolve(process.env.TIRSOLEK_WEB_BUILD || path.join(here, "..", "..", "build-web"));
const tool = path.resolve(process.env.TIRSOLEK_PROBACC2 || path.join(here, "..", "..", "build", "probacc2"));
const chromiumPath = process.env.TIRSOLEK_CHROMIUM || "/usr/bin/chromium";
const shots = process.env.TIRSOLEK_SCREENSHOTS || "";

function skip(reason) {
  console.log(`browser tests skipped: ${reason}`);
  process.exit(77);
}

if (!fs.existsSync(path.join(build, "index.html"))) skip(`no built page in ${build} (make web)`);
if (!fs.existsSync(chromiumPath)) skip(`${chromiumPath} not found (apt-get install --no-install-recommends chromium)`);
let chromium;
try {
  ({ chromium } = await import("playwright-core"));
} catch {
  skip("playwright-core is not installed (cd web && npm ci)");
}
let browser;
try {
  browser = await chromium.launch({ executablePath: chromiumPath, args: ["--no-sandbox", "--disable-dev-shm-usage"] });
} catch (error) {
  skip(`chromium does not start here: ${String(error.message).split("\n")[0]}`);
}

let server;
const work = fs.mkdtempSync(path.join(os.tmpdir(), "tirsolek-browser-"));

before(async () => {
  server = await serve(build);
});
after(async () => {
  await browser.close();
  await server.close();
  fs.rmSync(work, { recursive: true, force: true });
});

// The tool's answer: its JSON, run in the temporary folder (where any file
// it writes stays); an assessment not met has its own exit code.
function toolJson(...args) {
  const run = spawnSync(tool, args, { cwd: work, encoding: "utf8" });
  assert.ok(run.status === 0 || run.stdout.startsWith("{"), `${args.join(" ")}: exit ${run.status}: ${run.stderr}`);
  return JSON.parse(run.stdout);
}
// The tool's refusal: what it prints on standard error.
function toolRefusal(...args) {
  try {
    execFileSync(tool, args, { cwd: work, encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
  } catch (error) {
    return String(error.stderr);
  }
  assert.fail(`the tool accepted ${args.join(" ")}`);
}

// A report without its record (the date, the tool and the module that made
// it), the part where the page's and the tool's rightly differ.
const withoutRecord = (html) => html.replace(/<section class="record" id="record">[\s\S]*?<\/section>\n/, "");

// A page with every request it makes recorded; its origin's URLs, data: and
// blob: URLs pass, anything else is refused and recorded as leaving.
async function open(url, viewport = { width: 1280, height: 900 }) {
  const context = await browser.newContext({ viewport, acceptDownloads: true });
  const page = await context.newPage();
  const origin = new URL(url).protocol === "file:" ? "file://" : new URL(url).origin;
  const leaving = [];
  const errors = [];
  await context.route("**/*", (route) => {
    const target = route.request().url();
    if (target.startsWith(origin) || target.startsWith("data:") || target.startsWith("blob:")) return route.continue();
    leaving.push(target);
    return route.abort();
  });
  page.on("request", (request) => {
    const target = request.url();
    if (!(target.startsWith(origin) || target.startsWith("data:") || target.startsWith("blob:"))) leaving.push(target);
  });
  page.on("pageerror", (error) => errors.push(error.message));
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(message.text());
  });
  const started = Date.now();
  await page.goto(url);
  await page.waitForSelector("body[data-ready]", { timeout: 15000 });
  return { page, context, leaving, errors, readyMs: Date.now() - started };
}

async function screenshot(page, name) {
  if (!shots) return;
  fs.mkdirSync(shots, { recursive: true });
  await page.screenshot({ path: path.join(shots, `${name}.png`), fullPage: true });
}

async function measure(page, name) {
  return (await page.textContent(`#measures td[data-measure="${name}"]`)).trim();
}

async function setPlan(page, values) {
  if (values.model) await page.check(`#model-${values.model}`);
  for (const [name, value] of Object.entries(values)) {
    if (name !== "model") await page.fill(`#plan-form [name="${name}"]`, value);
  }
  await page.click("#plan-form button[type=submit]");
}

const pageUrl = () => `${server.origin}/index.html`;
const fileUrl = () => pathToFileURL(path.join(build, "index.html")).href;

test("the page loads from the server and from file://, and asks nothing of anywhere else", async () => {
  for (const url of [pageUrl(), fileUrl()]) {
    const { page, context, leaving, errors, readyMs } = await open(url);
    assert.deepEqual(leaving, [], `requests leaving ${url}`);
    assert.deepEqual(errors, [], `errors on ${url}`);
    assert.match(await page.textContent("#core-status"), /^Ready/);
    // Usable: the first view's values are there (a bound for a loaded CI
    // machine; docs/performance.md has the time on a quiet one).
    assert.ok(readyMs < 10000, `ready after ${readyMs} ms`);
    assert.equal(await measure(page, "Pa"), "0.885967");
    await context.close();
  }
  // What the server saw: the page's own four files.
  assert.deepEqual([...new Set(server.requests)].sort(), ["/index.html", "/style.css", "/tirsolek_core.js", "/tirsolek_page.js"]);
});

test("a plan's values and curve tables are the tool's", async () => {
  const { page, context } = await open(pageUrl());
  const cases = [
    { fields: { c1: "1", r1: "4", c2: "4", n1: "50", n2: "100", model: "binomial", quality: "0.02" }, args: ["1", "4", "4", "50", "100"], x: 0.02 },
    { fields: { c1: "2", r1: "5", c2: "6", n1: "80", n2: "80", model: "lot", lot: "1000", quality: "30" }, args: ["2", "5", "6", "80", "80", "--lot", "1000"], x: 30 },
  ];
  for (const c of cases) {
    await setPlan(page, c.fields);
    const tool = toolJson("oc", ...c.args, "--json", "--digits", "6", "--no-svg");
    const q = tool.quality;
    const row = tool.curve.find((r) => r[q] === c.x);
    if (row) {
      assert.equal(await measure(page, "Pa"), String(row.pa));
      assert.equal(await measure(page, "Pa1"), String(row.pa1));
      assert.equal(await measure(page, "ASN"), String(row.asn));
    }
    // The OC table below the OC curve, row by row.
    const rows = await page.$$eval("#curves figure:first-of-type tbody tr", (trs) => trs.map((tr) => [...tr.children].map((td) => td.textContent)));
    assert.equal(rows.length, tool.curve.length);
    rows.forEach(([x, pa], i) => {
      assert.equal(x, String(tool.curve[i][q]));
      assert.equal(pa, String(tool.curve[i].pa));
    });
    await screenshot(page, `plan-${c.fields.model}`);
  }
  await context.close();
});

test("bad inputs are refused at their field, in the tool's words", async () => {
  const { page, context } = await open(pageUrl());
  const base = { c1: "1", r1: "4", c2: "4", n1: "50", n2: "100", model: "binomial", quality: "0.02" };
  const cases = [
    { set: { n1: "abc" }, field: "n1", tool: ["1", "4", "4", "abc", "100", "0.02"] },
    { set: { r1: "2" }, field: "r1", tool: ["1", "2", "4", "50", "100", "0.02"] },
    { set: { quality: "1.5" }, field: "quality", tool: ["1", "4", "4", "50", "100", "1.5"] },
    // The plan view is the oc command's: a lot that cannot hold both samples.
    { set: { model: "lot", lot: "100", quality: "3" }, field: "lot", tool: ["oc", "1", "4", "4", "50", "100", "--lot", "100"] },
  ];
  for (const c of cases) {
    await setPlan(page, { ...base, ...c.set });
    const message = (await page.textContent(`#${c.field}-error`)).trim();
    assert.notEqual(message, "", `no message at ${c.field}`);
    assert.equal(await page.getAttribute(`#${c.field}`, "aria-invalid"), "true");
    const refusal = toolRefusal(...c.tool);
    assert.ok(refusal.includes(message), `the page says '${message}', the tool '${refusal.trim()}'`);
    // Nothing stale is left: no values, no curves.
    assert.equal(await page.$$eval("#curves figure", (f) => f.length), 0);
    assert.equal(await page.$$eval("#measures tbody tr", (r) => r.length), 0);
  }
  await screenshot(page, "refused");
  // The design's fields: refused before any search.
  await page.click('[data-view="design"]');
  await page.waitForSelector("#design-result h3");
  await page.fill("#d-ltpd", "0.005");
  await page.click("#design-run");
  assert.match(await page.textContent("#d-ltpd-error"), /AQL must lie below the LTPD/);
  await page.fill("#d-ltpd", "0.05");
  await page.fill("#d-alpha", "2");
  await page.click("#design-run");
  assert.match(await page.textContent("#d-alpha-error"), /between 0 and 1/);
  await context.close();
});

test("a lot of N makes the quality a D: switching the model, and a lot design's plan", async () => {
  const { page, context } = await open(pageUrl());
  await page.waitForSelector("#measures td[data-measure=Pa]");
  assert.equal(await page.inputValue("#quality"), "0.02");
  await page.check("#model-lot");
  await page.fill("#lot", "1000");
  await page.click("#plan-form button[type=submit]");
  await page.waitForSelector("#measures td[data-measure=AOQ]");
  assert.equal(await page.inputValue("#quality"), "20");
  assert.equal((await page.textContent("#measures-at")).trim(), "D = 20");
  const at = toolJson("oc", "1", "4", "4", "50", "100", "--lot", "1000", "--points", "2", "--max", "20", "--json", "--digits", "6").curve[1];
  assert.equal(at.D, 20);
  for (const [name, key] of [["Pa", "pa"], ["AOQ", "aoq"], ["ATI", "ati"]]) assert.equal(await measure(page, name), String(at[key]));
  // Back to the binomial model: D / N.
  await page.check("#model-binomial");
  await page.click("#plan-form button[type=submit]");
  await page.waitForFunction(() => document.querySelector("#measures-at").textContent.trim() === "p = 0.02");
  // A design in a lot of 5000: its plan's curves at D = round(0.02 N).
  await page.click('[data-view="design"]');
  await page.waitForSelector("#design-use", { timeout: 30000 });
  await page.fill("#d-lot", "5000");
  await page.click("#design-run");
  await page.waitForFunction(() => document.querySelector("#design-result").textContent.includes("lot of N = 5000"), null, { timeout: 60000 });
  await page.click("#design-use");
  await page.waitForFunction(() => document.querySelector("#measures-at").textContent.trim() === "D = 100");
  assert.equal(await page.inputValue("#quality"), "100");
  await context.close();
  // A link to a lot of N with the default quality: D = round(0.02 N) too.
  const linked = await open(`${pageUrl()}#view=plan&model=lot&lot=1000`);
  await linked.page.waitForSelector("#measures td[data-measure=AOQ]");
  assert.equal((await linked.page.textContent("#measures-at")).trim(), "D = 20");
  await linked.context.close();
});

test("a design runs in a worker and a long one can be cancelled, from the server and from file://", async () => {
  const tool = toolJson("design", "--aql", "0.01", "--ltpd", "0.05", "--json");
  for (const url of [pageUrl(), fileUrl()]) {
    const { page, context, errors } = await open(`${url}#view=design`);
    await page.waitForSelector("#design-result h3", { timeout: 30000 });
    const p = tool.plan;
    assert.match(await page.textContent("#design-result"), new RegExp(`Plan: c1 = ${p.c1}, r1 = ${p.r1}, c2 = ${p.c2}, n1 = ${p.n1}, n2 = ${p.n2}`));
    assert.match(await page.textContent("#design-note"), /^Searched in /);
    await screenshot(page, url.startsWith("file:") ? "design-file" : "design");
    // A search of every n2 and r1 for close points runs long: cancel it.
    await page.selectOption("#d-n2", "free");
    await page.selectOption("#d-r1", "free");
    await page.fill("#d-aql", "0.002");
    await page.fill("#d-ltpd", "0.004");
    await page.click("#design-run");
    await page.waitForFunction(() => /PROBACC2 calls/.test(document.getElementById("design-progress-text").textContent), null, { timeout: 30000 });
    await screenshot(page, "design-running");
    assert.equal(await page.isDisabled("#design-run"), true);
    await page.click("#design-cancel");
    await page.waitForFunction(() => document.getElementById("design-note").textContent === "Search cancelled.");
    assert.equal(await page.isDisabled("#design-run"), false);
    assert.equal(await page.isHidden("#design-progress"), true);
    // The page answers, and the next search runs in a fresh worker.
    await page.selectOption("#d-n2", "equal");
    await page.selectOption("#d-r1", "c2+1");
    await page.fill("#d-aql", "0.01");
    await page.fill("#d-ltpd", "0.05");
    await page.click("#design-run");
    await page.waitForFunction(() => /^Searched/.test(document.getElementById("design-note").textContent), null, { timeout: 30000 });
    assert.match(await page.textContent("#design-result"), /Plan: c1 = /);
    assert.deepEqual(errors, []);
    await context.close();
  }
});

test("the report, the plots and the curve table download, and the report is the tool's", async () => {
  const { page, context } = await open(`${pageUrl()}#view=plan&c1=1&r1=4&c2=4&n1=50&n2=100&rectify=1000`);
  const save = async (selector) => {
    const [download] = await Promise.all([page.waitForEvent("download"), page.click(selector)]);
    const file = path.join(work, download.suggestedFilename());
    await download.saveAs(file);
    return { name: download.suggestedFilename(), text: fs.readFileSync(file, "utf8") };
  };
  const report = await save("#download-report");
  assert.equal(report.name, "plan-1-4-4-50-100-report.html");
  const toolReport = path.join(work, "tool-report.html");
  execFileSync(tool, ["report", "1", "4", "4", "50", "100", "--rectify", "1000", "--html", toolReport], { cwd: work });
  // The record (when, by which tool, from which command line) is the tool's
  // own; the rest of the page is the same, byte for byte.
  const withoutRecord = (html) => html.replace(/<section class="record"[^]*?<\/section>\n/, "");
  assert.match(fs.readFileSync(toolReport, "utf8"), /<section class="record"/);
  assert.equal(withoutRecord(report.text), withoutRecord(fs.readFileSync(toolReport, "utf8")));
  const csv = await save("#download-csv");
  assert.equal(csv.name, "plan-1-4-4-50-100-curves.csv");
  const lines = csv.text.trim().split("\n");
  assert.equal(lines[0], "p,pa,pa1,pa2,p2,asn,asn_curtailed,aoq,ati");
  assert.equal(lines.length, 22);
  // The record: the tool's oc --json of the plan, member for member (the
  // numbers to the bound the C runtimes' logarithms leave, as elsewhere).
  const record = await save("#download-record");
  assert.equal(record.name, "plan-1-4-4-50-100-oc.json");
  const sameRecord = (ours, theirs, where) => {
    if (typeof theirs === "number") {
      assert.equal(typeof ours, "number", where);
      assert.ok(Object.is(ours, theirs) || Math.abs(ours - theirs) <= 5e-12 * Math.abs(theirs), `${where}: ${ours} ${theirs}`);
    } else if (theirs && typeof theirs === "object") {
      assert.deepEqual(Object.keys(ours), Object.keys(theirs), where);
      for (const key of Object.keys(theirs)) sameRecord(ours[key], theirs[key], `${where}.${key}`);
    } else assert.equal(ours, theirs, where);
  };
  sameRecord(JSON.parse(record.text), toolJson("oc", "1", "4", "4", "50", "100", "--rectify", "1000", "--json"), "record");
  const svg = await save("#curves figure:first-of-type .figure-actions button");
  assert.equal(svg.name, "plan-1-4-4-50-100-oc.svg");
  assert.match(svg.text, /^<\?xml/);
  const parsed = await page.evaluate((text) => new DOMParser().parseFromString(text, "image/svg+xml").documentElement.nodeName, svg.text);
  assert.equal(parsed, "svg");
  // From the assessment: the report with the two points.
  await page.click('[data-view="assess"]');
  await page.waitForSelector("#verdict");
  const assessed = await save("#download-assess-report");
  execFileSync(tool, ["report", "1", "4", "4", "50", "100", "--rectify", "1000", "--aql", "0.01", "--ltpd", "0.05", "--html", toolReport], { cwd: work });
  assert.equal(withoutRecord(assessed.text), withoutRecord(fs.readFileSync(toolReport, "utf8")));
  await context.close();
});

test("the address keeps the state: a link shows the same view", async () => {
  const { page, context } = await open(pageUrl());
  await setPlan(page, { c1: "0", r1: "3", c2: "3", n1: "32", n2: "64", model: "binomial", quality: "0.03" });
  const link = page.url();
  assert.match(link, /c1=0&r1=3&c2=3&n1=32&n2=64/);
  const pa = await measure(page, "Pa");
  const again = await open(link);
  assert.equal(await again.page.inputValue("#n2"), "64");
  assert.equal(await measure(again.page, "Pa"), pa);
  await again.context.close();
  await context.close();
});

test("the keyboard reads the curves, and the assessment says its verdict", async () => {
  const { page, context } = await open(`${pageUrl()}#view=plan`);
  await page.focus("#curves figure:first-of-type .plot");
  await page.keyboard.press("End");
  assert.match(await page.textContent("#curves figure:first-of-type .readout"), /^p = 0\.1: P\(accept\) = 0\.033982$/);
  await page.keyboard.press("Home");
  assert.match(await page.textContent("#curves figure:first-of-type .readout"), /^p = 0: P\(accept\) = 1$/);
  await page.click('[data-view="assess"]');
  await page.waitForSelector("#verdict");
  const verdict = await page.textContent("#verdict");
  const tool = toolJson("assess", "1", "4", "4", "50", "100", "--aql", "0.01", "--ltpd", "0.05", "--json");
  assert.match(verdict, tool.met ? /meets both risk points/ : /does not meet|meets neither/);
  await screenshot(page, "assess");
  await context.close();
});

test("compare draws several plans on one OC and one ASN plot", async () => {
  const { page, context } = await open(`${pageUrl()}#view=compare`);
  await page.waitForSelector("#compare-result figure");
  assert.equal(await page.$$eval("#compare-result figure svg", (s) => s.length), 2);
  await page.fill("#plans-list", "1,4,4,50,100\n80");
  await page.click("#compare-form button[type=submit]");
  assert.match(await page.textContent("#plans-list-error"), /a plan is c1,r1,c2,n1,n2 \(double\) or n,c \(single\)/);
  await context.close();
});

test("the phone layout and the print style", async () => {
  const { page, context } = await open(pageUrl(), { width: 390, height: 844 });
  await screenshot(page, "phone");
  const width = await page.evaluate(() => document.documentElement.scrollWidth);
  assert.ok(width <= 390, `the page is ${width} px wide on a 390 px screen`);
  await page.emulateMedia({ media: "print" });
  assert.equal(await page.isVisible("nav"), false);
  assert.equal(await page.isVisible("#download-report"), false);
  await screenshot(page, "print");
  await context.close();
});

test("a plan looked up in the standard's tables is the tool's, and a missing column is refused in its words", async () => {
  const { page, context } = await open(`${pageUrl()}#view=standard&t-lot=1000&t-aql=1.0`);
  await page.waitForSelector("#standard-lines");
  const lines = await page.textContent("#standard-lines");
  const table = execFileSync(tool, ["table", "--lot-size", "1000", "--aql", "1.0"], { cwd: work, encoding: "utf8" });
  const five = /As the five numbers of the other commands \([^)]*\): ([0-9 ]+)/.exec(table)[1].trim();
  assert.match(lines, /code letter J/);
  assert.match(table, /code letter J/);
  await screenshot(page, "standard");
  await page.click("#standard-use");
  await page.waitForSelector("#measures td[data-measure=Pa]");
  assert.deepEqual(await Promise.all(["c1", "r1", "c2", "n1", "n2"].map((f) => page.inputValue(`#${f}`))), five.split(" "));
  await page.click('[data-view="standard"]');
  await page.fill("#t-aql", "1.3");
  await page.click("#standard-form button[type=submit]");
  const message = (await page.textContent("#t-aql-error")).trim();
  assert.ok(toolRefusal("table", "--lot-size", "1000", "--aql", "1.3").includes(message), message);
  await context.close();
});

test("without workers the design runs on the page and says so; the pointer reads the curves", async () => {
  const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
  await context.addInitScript(() => {
    window.Worker = function Worker() {
      throw new Error("no workers here");
    };
  });
  const page = await context.newPage();
  await page.goto(`${pageUrl()}#view=design`);
  await page.waitForSelector("#design-result h3", { timeout: 30000 });
  assert.match(await page.textContent("#design-note"), /did not start a worker/);
  assert.match(await page.textContent("#design-result"), /Plan: c1 = /);
  assert.equal(await page.isDisabled("#design-cancel"), true);
  await page.click('[data-view="plan"]');
  const plot = page.locator("#curves figure:first-of-type svg");
  await plot.scrollIntoViewIfNeeded();
  const box = await plot.boundingBox();
  await page.mouse.move(box.x + box.width * 0.3, box.y + box.height * 0.5);
  await page.mouse.move(box.x + box.width * 0.4, box.y + box.height * 0.5, { steps: 5 });
  await page.waitForFunction(() => document.querySelector("#curves figure .readout").textContent !== "");
  assert.match(await page.textContent("#curves figure:first-of-type .readout"), /^p = [0-9.]+: P\(accept\) = [0-9.]+$/);
  await context.close();
});

test("a new user's path, offline from file://: design for AQL 1 % / LTPD 5 %, show the plan, download its report", async () => {
  const { page, context, leaving } = await open(`${fileUrl()}#view=design`);
  await page.waitForSelector("#design-use", { timeout: 30000 });
  await page.click("#design-use");
  await page.waitForSelector("#measures td[data-measure=Pa]");
  const plan = await Promise.all(["c1", "r1", "c2", "n1", "n2"].map((f) => page.inputValue(`#${f}`)));
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#download-report")]);
  const file = path.join(work, "new-user-report.html");
  await download.saveAs(file);
  const toolReport = path.join(work, "new-user-tool.html");
  execFileSync(tool, ["report", ...plan, "--html", toolReport], { cwd: work });
  assert.equal(withoutRecord(fs.readFileSync(file, "utf8")), withoutRecord(fs.readFileSync(toolReport, "utf8")));
  assert.deepEqual(leaving, []);
  await context.close();
});
