// The page's plan analysis against the tool's, on a table of requests: the
// curve table (every measure on every row), the risk points and the AOQL of
// plans of both models with and without rectification, and the designs of
// the tool's benchmark requests (plan, number of PROBACC2 calls, the single
// plan, the measures at both points). The core runs under node; the tool is
// the Linux build with its module. Every number is the tool's to the bit,
// or within the bound the C runtimes' logarithms allow (the bit check of
// tools/compare_module_results.py --against wasm: 5e-12 relative).
//
//   TIRSOLEK_WEB_BUILD=build/web TIRSOLEK_PROBACC2=build/probacc2 node --test web/tests/analysis.test.mjs
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { createRequire } from "node:module";
import { coreRequests } from "../src/core.js";

const require = createRequire(import.meta.url);
const build = path.resolve(process.env.TIRSOLEK_WEB_BUILD || "build-web");
const tool = path.resolve(process.env.TIRSOLEK_PROBACC2 || "build/probacc2");
const core = coreRequests(await require(path.join(build, "tirsolek_core.js"))());
const work = fs.mkdtempSync(path.join(os.tmpdir(), "tirsolek-analysis-"));
const RELATIVE_BOUND = 5e-12;

function run(...args) {
  const r = spawnSync(tool, args, { cwd: work, encoding: "utf8" });
  assert.ok(r.stdout.length > 0, `${args.join(" ")}: exit ${r.status}: ${r.stderr}`);
  return r.stdout;
}

// Two numbers (or texts of numbers) agree: the same double, or within the bound.
let identical = 0;
let close = 0;
function agree(ours, theirs, where) {
  const a = Number(ours);
  const b = Number(theirs);
  if (Object.is(a, b) || (Number.isNaN(a) && Number.isNaN(b))) {
    ++identical;
    return;
  }
  assert.ok(Math.abs(a - b) <= RELATIVE_BOUND * Math.max(Math.abs(a), Math.abs(b)), `${where}: page ${ours}, tool ${theirs}`);
  ++close;
}

const PLANS = [
  { plan: ["1", "4", "4", "50", "100"], model: "binomial" },
  { plan: ["1", "4", "4", "50", "100"], model: "binomial", rectify: "1000" },
  { plan: ["0", "2", "1", "5", "5"], model: "binomial", rectify: "20" },
  { plan: ["2", "5", "6", "80", "80"], model: "lot", lot: "1000" },
  { plan: ["5", "9", "12", "125", "125"], model: "lot", lot: "5000" },
  { plan: ["3", "7", "8", "315", "630"], model: "binomial", rectify: "100000" },
  { plan: ["11", "16", "26", "800", "1600"], model: "binomial" },
];

test("the curve table, the risk points and the AOQL are the tool's", () => {
  for (const c of PLANS) {
    const [c1, r1, c2, n1, n2] = c.plan;
    const answer = core.request("plan", { c1, r1, c2, n1, n2, model: c.model, lot: c.lot || "", rectify: c.rectify || "", quality: "0" });
    assert.equal(answer.ok, true, JSON.stringify(answer));
    const extra = c.lot ? ["--lot", c.lot] : c.rectify ? ["--rectify", c.rectify] : [];
    const csv = run("oc", ...c.plan, ...extra, "--csv").trim().split("\n");
    const ours = answer.csv.trim().split("\n");
    assert.equal(ours[0], csv[0], "the header");
    assert.equal(ours.length, csv.length, "the rows");
    for (let i = 1; i < csv.length; ++i) {
      const a = ours[i].split(",");
      const b = csv[i].split(",");
      assert.equal(a.length, b.length);
      a.forEach((v, k) => agree(v, b[k], `${c.plan} ${c.lot || c.rectify || ""} row ${i} column ${csv[0].split(",")[k]}`));
    }
    const json = JSON.parse(run("oc", ...c.plan, ...extra, "--json", "--no-svg"));
    const q = json.quality;
    json.risk_points.forEach((point, k) => {
      agree(answer.risk_points[k][q], point[q], `${c.plan} risk point ${point.target}`);
      agree(answer.risk_points[k].pa, point.pa, `${c.plan} P(accept) at risk point ${point.target}`);
    });
    if (json.aoql === null) assert.equal(answer.aoql, null);
    else {
      agree(answer.aoql.aoql, json.aoql.aoql, `${c.plan} AOQL`);
      agree(answer.aoql[q], json.aoql[q], `${c.plan} AOQL's quality`);
    }
  }
  console.log(`# numbers identical: ${identical}, within ${RELATIVE_BOUND}: ${close}`);
});

const DESIGNS = [
  { aql: "0.01", ltpd: "0.05" },
  { aql: "0.001", ltpd: "0.005" },
  { aql: "0.001", ltpd: "0.005", n2: "double" },
  { aql: "0.01", ltpd: "0.05", n2: "free", r1: "free" },
  { aql: "0.001", ltpd: "0.005", lot: "5000" },
  { aql: "0.02", ltpd: "0.08", alpha: "0.1", beta: "0.05", objective: "asn-ltpd" },
  { aql: "0.005", ltpd: "0.03", objective: "asn-max", n2: "double" },
];

test("designs are the tool's: the plan, the search's calls, the single plan and the measures at both points", () => {
  for (const d of DESIGNS) {
    const answer = core.request("design", d);
    assert.equal(answer.ok, true, JSON.stringify(answer));
    const args = ["design", "--aql", d.aql, "--ltpd", d.ltpd, "--json"];
    for (const [field, option] of [["alpha", "--alpha"], ["beta", "--beta"], ["n2", "--n2"], ["r1", "--r1"], ["objective", "--minimise"], ["lot", "--lot"]])
      if (d[field]) args.push(option, d[field]);
    const json = JSON.parse(run(...args));
    assert.equal(answer.found, json.found, JSON.stringify(d));
    assert.deepEqual(answer.double, json.plan, JSON.stringify(d));
    assert.equal(answer.evaluations, json.evaluations, JSON.stringify(d));
    assert.deepEqual({ n: answer.single.n, c: answer.single.c }, { n: json.single.n, c: json.single.c });
    agree(answer.single.pa_aql, json.single.pa_aql, `${JSON.stringify(d)} single plan at the AQL`);
    for (const point of ["aql", "ltpd"]) {
      for (const [key, value] of Object.entries(json[point])) {
        if (typeof value === "number") agree(answer[point][key], value, `${JSON.stringify(d)} ${point}.${key}`);
        else assert.equal(answer[point][key], value, `${JSON.stringify(d)} ${point}.${key}`);
      }
    }
  }
});

// The page reads the plan's numbers and D as PROBACC2 does, whole parts,
// and every measure it shows is of the numbers the module used: each typed
// form shows what its whole form shows, and says the whole numbers.
const WHOLE_PARTS = [
  { typed: { c1: "1.5" }, whole: { c1: "1" }, says: "c1 = 1," },
  { typed: { c2: "4.99", n2: "100.7" }, whole: { c2: "4", n2: "100" }, says: "c2 = 4, n1 = 50, n2 = 100" },
  { typed: { model: "lot", lot: "1000", quality: "20.5" }, whole: { model: "lot", lot: "1000", quality: "20" }, says: "lot N = 1000" },
  { typed: { model: "lot", lot: "1000", quality: "2e1" }, whole: { model: "lot", lot: "1000", quality: "20" }, says: "lot N = 1000" },
  { typed: { n1: "50.5", rectify: "1000" }, whole: { rectify: "1000" }, says: "n1 = 50," },
];

test("the plan's numbers and D are read as the module reads them: the measures and the record are of the whole parts", () => {
  const base = { c1: "1", r1: "4", c2: "4", n1: "50", n2: "100", model: "binomial", lot: "", rectify: "", quality: "0.02" };
  for (const c of WHOLE_PARTS) {
    const typed = core.request("plan", { ...base, ...c.typed });
    const whole = core.request("plan", { ...base, ...c.whole });
    assert.equal(typed.ok, true, JSON.stringify(typed));
    assert.deepEqual(typed.at, whole.at, JSON.stringify(c.typed));
    assert.deepEqual(typed.record, whole.record, JSON.stringify(c.typed));
    assert.equal(typed.csv, whole.csv);
    assert.ok(typed.plan_text.includes(c.says), `${typed.plan_text} says ${c.says}`);
    const report = core.request("report", { ...base, ...c.typed, date: "2027-01-05T00:00:00Z" });
    const wholeReport = core.request("report", { ...base, ...c.whole, date: "2027-01-05T00:00:00Z" });
    assert.equal(report.html, wholeReport.html, `the report of ${JSON.stringify(c.typed)}`);
  }
  // The record is the tool's: the plan as the module used it.
  const answer = core.request("plan", { ...base, c1: "1.5" });
  const json = JSON.parse(run("oc", "1.5", "4", "4", "50", "100", "--json"));
  assert.deepEqual(answer.record.plan, json.plan);
  assert.equal(answer.record.plan.c1, 1);
  // The measures at p = 0.02 are those of c1 = 1 (the tool's, to the bound).
  const tool = JSON.parse(run("oc", "1", "4", "4", "50", "100", "--json", "--points", "2", "--max", "0.02")).curve[1];
  const shown = Object.fromEntries(answer.at.rows.map(([name, value]) => [name, value]));
  for (const [name, key] of [["Pa", "pa"], ["Pa1", "pa1"], ["P2", "p2"], ["ASN", "asn"]])
    agree(shown[name], Number(tool[key]).toPrecision(6), `c1 = 1.5: ${name}`);
});

test("a design that ran out of calls after finding a plan shows it, marked not proven least, as the tool does", () => {
  const cases = [
    { aql: "0.01", ltpd: "0.05", n2: "free", r1: "free", max_calls: "2000" },
    { aql: "0.001", ltpd: "0.005", max_calls: "300" },
    { aql: "0.001", ltpd: "0.005", max_calls: "30" },  // stopped before any plan
  ];
  for (const d of cases) {
    const answer = core.request("design", d);
    assert.equal(answer.ok, true, JSON.stringify(answer));
    const r = spawnSync(tool, ["design", "--aql", d.aql, "--ltpd", d.ltpd, ...(d.n2 ? ["--n2", d.n2, "--r1", d.r1] : []),
      "--max-calls", d.max_calls, "--json"], { cwd: work, encoding: "utf8" });
    const json = JSON.parse(r.stdout);
    assert.equal(answer.found, json.found, JSON.stringify(d));
    // The design command's record: the same members, the same note.
    assert.deepEqual(Object.keys(answer.record), Object.keys(json));
    assert.equal(answer.record.note, json.note);
    assert.equal(answer.complete, false);
    assert.equal(json.complete, false);
    if (json.found) {
      assert.equal(answer.evaluations, json.evaluations);
      assert.equal(r.status, 6);
      assert.deepEqual(answer.double, json.plan);
      assert.ok(answer.lines.some((line) => line.startsWith("NOT PROVEN LEAST: the best plan found so far")), answer.lines.join("\n"));
      assert.ok(answer.lines.some((line) => line.startsWith("Plan: ")));
      assert.ok(!answer.lines.some((line) => line.startsWith("No plan")));
      assert.equal(answer.table.rows[0][0], "double");
    } else {
      assert.equal(r.status, 5);
      assert.ok(answer.lines.some((line) => line.startsWith("No plan: the search stopped")), answer.lines.join("\n"));
      assert.equal(answer.double, undefined);
    }
  }
  const refused = core.request("design", { aql: "0.01", ltpd: "0.05", max_calls: "0" });
  assert.equal(refused.field, "max_calls");
  const r = spawnSync(tool, ["design", "--aql", "0.01", "--ltpd", "0.05", "--max-calls", "0"], { cwd: work, encoding: "utf8" });
  assert.ok(r.stderr.includes(refused.message), `page '${refused.message}', tool '${r.stderr.trim()}'`);
});

test("compare reads its plans as the tool does, and refuses them at the plans field in the tool's words", () => {
  const cases = [
    // the page's field, the tool's words
    { plans: "1,4,4,50", words: ["1,4,4,50"] },
    { plans: "1,2,4,50,100;80,2", words: ["1,2,4,50,100", "80,2"] },
    { plans: "80,81", words: ["80,81"] },
    { plans: "1,4,4,50,100;80,x", words: ["1,4,4,50,100", "80,x"] },
  ];
  for (const c of cases) {
    const answer = core.request("compare", { plans: c.plans, lot: "" });
    assert.equal(answer.ok, false, c.plans);
    assert.equal(answer.field, "plans");
    const r = spawnSync(tool, ["compare", ...c.words], { cwd: work, encoding: "utf8" });
    assert.equal(r.stderr.split("\n")[0], `probacc2: ${answer.message}`);
  }
  // Fractional numbers are the module's whole parts: the same pictures.
  const typed = core.request("compare", { plans: "1.5,4,4,50,100;80,2.5", lot: "" });
  const whole = core.request("compare", { plans: "1,4,4,50,100;80,2", lot: "" });
  assert.equal(typed.ok, true, JSON.stringify(typed));
  assert.deepEqual(typed.curves, whole.curves);
});

test("the standard's tables are looked up as the table command does, a refusal at the field it names", () => {
  const base = { lot: "1000", level: "II", aql: "1.0", inspection: "normal" };
  const cases = [
    // what the form holds, the field refused ("" for none), the tool's options
    [{}, "", []],
    [{ aql: "1%" }, "", []],
    [{ level: "1" }, "level", []],
    [{ aql: "7" }, "aql", []],
    [{ aql: "0x1" }, "aql", []],
    [{ lot: "abc" }, "lot", []],
    [{ inspection: "lax" }, "inspection", []],
    [{ inspection: "reduced", lot: "5000", aql: "2.5" }, "", []],
  ];
  for (const [set, field] of cases) {
    const f = { ...base, ...set };
    const answer = core.request("lookup", f);
    const r = spawnSync(tool, ["table", "--lot-size", f.lot, "--level", f.level, "--aql", f.aql, "--inspection", f.inspection, "--json"],
      { cwd: work, encoding: "utf8" });
    if (field === "") {
      assert.equal(answer.ok, true, JSON.stringify(answer));
      assert.deepEqual(answer.record, JSON.parse(r.stdout));
    } else {
      assert.equal(answer.field, field, JSON.stringify(set));
      assert.equal(r.stderr.split("\n")[0], `probacc2: ${answer.message}`);
    }
  }
});

test("a plan the module refuses is refused with the module's reason, at the argument's field", () => {
  const answer = core.request("plan", { c1: "1", r1: "2", c2: "4", n1: "50", n2: "100", model: "binomial", quality: "0.02" });
  assert.equal(answer.ok, false);
  assert.equal(answer.field, "r1");
  const r = spawnSync(tool, ["1", "2", "4", "50", "100", "0.02"], { cwd: work, encoding: "utf8" });
  assert.ok(r.stderr.includes(answer.message), `page '${answer.message}', tool '${r.stderr.trim()}'`);
  fs.rmSync(work, { recursive: true, force: true });
});
