// The page: its views (a plan at a quality with its curves, the assessment
// against two risk points, the design, the comparison of plans, the
// standard's tables), the state in the address, and the downloads. Every number comes from the core, as
// text the tool itself would print.
import { loadCore } from "./core.js";
import { DEFAULTS, VIEWS, fitQuality, readState, stateHash } from "./state.js";
import { formValues, fillForm, clearErrors, showError } from "./form.js";
import { followCurve, valueTable, svgNode } from "./plots.js";
import { saveFile, planFileName } from "./downloads.js";
import { designRunner, workersStart } from "./worker_link.js";

const $ = (id) => document.getElementById(id);

let core = null;
let runner = null;
let workers = true;
let state = { ...DEFAULTS };
let lastPlan = null;  // the last plan answer: its report and CSV

const planForm = () => $("plan-form");
const assessForm = () => $("assess-form");
const designForm = () => $("design-form");
const compareForm = () => $("compare-form");
const standardForm = () => $("standard-form");

// ---- State ----------------------------------------------------------------

function collectState() {
  state = {
    ...state,
    ...formValues(planForm(), ""),
    ...formValues(assessForm(), ""),
    ...formValues(designForm(), "d-"),
    ...formValues(compareForm(), "k-"),
    ...formValues(standardForm(), "t-"),
  };
}

function keepState() {
  collectState();
  const hash = stateHash(state);
  if (location.hash !== hash) history.replaceState(null, "", hash);
}

function showModelFields() {
  const lot = state.model === "lot";
  for (const element of document.querySelectorAll("[data-model]")) element.hidden = (element.dataset.model === "lot") !== lot;
}

// Puts the quality of the plan form in the model's terms (fitQuality).
function fitPlanQuality() {
  const elements = planForm().elements;
  const model = formValues(planForm(), "").model || "binomial";
  elements.quality.value = fitQuality(elements.quality.value, model, elements.lot.value);
}

function showView(view) {
  state.view = view;
  for (const name of VIEWS) $(`view-${name}`).hidden = name !== view;
  planForm().hidden = !planForm().dataset.views.split(" ").includes(view);
  for (const link of document.querySelectorAll("[data-view]")) {
    if (link.dataset.view === view) link.setAttribute("aria-current", "page");
    else link.removeAttribute("aria-current");
  }
}

// ---- Requests ---------------------------------------------------------------

function planFields() {
  const f = formValues(planForm(), "");
  return { c1: f.c1, r1: f.r1, c2: f.c2, n1: f.n1, n2: f.n2, model: f.model || "binomial", lot: f.lot, rectify: f.rectify, quality: f.quality };
}

function pointFields(form) {
  const f = formValues(form, "");
  return { aql: f.aql, alpha: f.alpha, ltpd: f.ltpd, beta: f.beta };
}

function ask(command, fields, forms, summary) {
  for (const form of forms) clearErrors(form, null);
  summary.textContent = "";
  const answer = core.request(command, fields);
  if (!answer.ok) showError(forms, summary, answer);
  return answer;
}

// ---- The plan at a quality ----------------------------------------------------

function measuresTable(answer) {
  const table = $("measures");
  $("measures-at").textContent = `${answer.quality_name} = ${answer.at.quality}`;
  const body = table.tBodies[0];
  body.replaceChildren();
  for (const [name, value, meaning] of answer.at.rows) {
    const row = body.insertRow();
    const th = document.createElement("th");
    th.scope = "row";
    th.textContent = name;
    th.title = meaning;
    row.appendChild(th);
    const td = row.insertCell();
    td.textContent = value;
    td.dataset.measure = name;
    const words = row.insertCell();
    words.textContent = meaning;
    words.className = "meaning";
  }
}

function curveFigure(curve, index, fileStem) {
  const figure = document.createElement("figure");
  figure.id = `figure-${curve.kind}-${index}`;
  const plot = document.createElement("div");
  plot.className = "plot";
  plot.appendChild(svgNode(curve.svg));
  plot.setAttribute("aria-label", `${curve.title}: use the arrow keys to read the values along the curve`);
  figure.appendChild(plot);
  const readout = document.createElement("p");
  readout.className = "readout";
  readout.setAttribute("aria-live", "polite");
  figure.appendChild(readout);
  if (curve.points) followCurve(plot, readout, curve.curve_id, curve.points, curve.point_texts, curve.names);
  if (curve.table) figure.appendChild(valueTable(`Values of the ${curve.short} curve`, curve.table.columns, curve.table.rows));
  const actions = document.createElement("p");
  actions.className = "figure-actions";
  const save = document.createElement("button");
  save.type = "button";
  save.textContent = `Download the ${curve.short || curve.kind.toUpperCase()} plot (SVG)`;
  save.addEventListener("click", () => saveFile(`${fileStem}-${curve.kind}.svg`, "image/svg+xml", curve.file_svg || curve.svg));
  actions.appendChild(save);
  figure.appendChild(actions);
  return figure;
}

function evaluatePlan() {
  // A lot size typed after the model was chosen: the quality in its terms.
  if (formValues(planForm(), "").model === "lot") {
    fitPlanQuality();
    keepState();
  }
  const fields = planFields();
  const answer = ask("plan", fields, [planForm()], $("plan-error"));
  if (!answer.ok) {
    lastPlan = null;
    $("plan-results").hidden = true;
    $("curves").replaceChildren();
    $("measures").tBodies[0].replaceChildren();
    $("plan-words").textContent = "";
    return;
  }
  $("plan-results").hidden = false;
  lastPlan = { fields, answer };
  $("plan-words").textContent = answer.words.split("\n").map((line) => line.trim()).join("\n");
  measuresTable(answer);
  $("aoql-line").textContent = answer.aoql_line;
  const stem = planFileName(fields, "");
  $("curves").replaceChildren(...answer.curves.map((curve, i) => curveFigure(curve, i, stem)));
}

// ---- Assess ----------------------------------------------------------------

function assessPlan() {
  const fields = { ...planFields(), ...pointFields(assessForm()) };
  const answer = ask("assess", fields, [assessForm(), planForm()], $("assess-error"));
  const out = $("assess-result");
  if (!answer.ok) {
    out.replaceChildren();
    return;
  }
  const verdict = document.createElement("p");
  verdict.className = `verdict ${answer.met ? "met" : "not-met"}`;
  verdict.id = "verdict";
  verdict.textContent = answer.verdict;
  const table = valueTable("The plan at the two points", answer.table.columns, answer.table.rows);
  out.replaceChildren(verdict, table);
}

// ---- Design ----------------------------------------------------------------

function designFields() {
  const f = formValues(designForm(), "");
  return { aql: f.aql, alpha: f.alpha, ltpd: f.ltpd, beta: f.beta, n2: f.n2, r1: f.r1, objective: f.objective, lot: f.lot };
}

function usePlan(plan, lot) {
  const form = planForm();
  for (const key of ["c1", "r1", "c2", "n1", "n2"]) form.elements[key].value = plan[key];
  form.elements.model.value = lot ? "lot" : "binomial";
  if (lot) form.elements.lot.value = lot;
  state.model = lot ? "lot" : "binomial";
  fitPlanQuality();
  showModelFields();
  go("plan");
}

function showDesign(answer, fields) {
  const out = $("design-result");
  const parts = [];
  const heading = document.createElement("h3");
  heading.textContent = "Result";
  parts.push(heading);
  for (const line of answer.lines) {
    const p = document.createElement("p");
    p.textContent = line;
    parts.push(p);
  }
  if (answer.table) parts.push(valueTable("The plans found", answer.table.columns, answer.table.rows));
  if (answer.double) {
    const actions = document.createElement("p");
    actions.className = "actions";
    const use = document.createElement("button");
    use.type = "button";
    use.id = "design-use";
    use.textContent = "Show this plan's curves and report";
    use.addEventListener("click", () => usePlan(answer.double, fields.lot));
    actions.appendChild(use);
    parts.push(actions);
  }
  out.replaceChildren(...parts);
}

function setRunning(running) {
  $("design-run").disabled = running;
  $("design-cancel").disabled = !running || !workers;
  $("design-progress").hidden = !running;
}

async function designPlan() {
  const fields = designFields();
  const form = designForm();
  clearErrors(form, $("design-error"));
  // The fields first, at once: a refusal needs no search.
  const check = core.request("design-check", fields);
  if (!check.ok) {
    showError([form], $("design-error"), check);
    $("design-result").replaceChildren();
    return;
  }
  $("design-result").replaceChildren();
  if (workers) $("design-note").textContent = "";
  const started = performance.now();
  const bar = $("design-bar");
  const text = $("design-progress-text");
  bar.removeAttribute("value");
  text.textContent = "Searching…";
  setRunning(true);
  let answer;
  try {
    if (workers) {
      answer = await runner.run("design", fields, (p) => {
        const seconds = ((performance.now() - started) / 1000).toFixed(1);
        if (p.share !== undefined) bar.value = p.share;
        bar.max = 1;
        bar.value = Math.min(1, p.share ?? ((p.c2 - 1) * p.c2 / 2 + p.c1) / (check.max_c * (check.max_c + 1) / 2));
        text.textContent = `Searching plans with c1 = ${p.c1}, c2 = ${p.c2} (c2 up to ${check.max_c}): ${p.calls.toLocaleString("en")} PROBACC2 calls, ${seconds} s`;
      });
    } else {
      await new Promise((resolve) => setTimeout(resolve, 30));  // let the page draw "Searching…"
      answer = core.request("design", fields);
    }
  } catch (error) {
    setRunning(false);
    $("design-error").textContent = error.cancelled ? "" : `The search failed: ${error.message}`;
    $("design-note").textContent = error.cancelled ? "Search cancelled." : $("design-note").textContent;
    return;
  }
  setRunning(false);
  const seconds = ((performance.now() - started) / 1000).toFixed(2);
  if (!answer.ok) {
    showError([form], $("design-error"), answer);
    return;
  }
  $("design-note").textContent = workers ? `Searched in ${seconds} s.` : $("design-note").textContent;
  showDesign(answer, fields);
}

// ---- Compare ---------------------------------------------------------------

function comparePlans() {
  const f = formValues(compareForm(), "");
  const answer = ask("compare", { plans: f.plans.split("\n").map((s) => s.trim()).filter(Boolean).join(";"), lot: f.lot },
    [compareForm()], $("compare-error"));
  const out = $("compare-result");
  if (!answer.ok) {
    out.replaceChildren();
    return;
  }
  out.replaceChildren(...answer.curves.map((curve, i) => curveFigure(curve, i, "compare")));
}

// ---- Downloads -------------------------------------------------------------

// The report of the plan; from the assessment, with its two points.
function downloadReport(withPoints) {
  const date = new Date().toISOString().replace(/\.\d{3}Z$/, "Z");
  const fields = { ...planFields(), ...(withPoints ? pointFields(assessForm()) : {}), date };
  const summary = withPoints ? $("assess-error") : $("plan-error");
  const answer = ask("report", fields, [planForm(), assessForm()], summary);
  if (answer.ok) saveFile(planFileName(fields, "-report.html"), "text/html", answer.html);
}

function downloadCsv() {
  if (!lastPlan) return;
  saveFile(planFileName(lastPlan.fields, "-curves.csv"), "text/csv", lastPlan.answer.csv);
}

// The oc command's record of the plan, as the tool's --json writes it: the
// plan as the module used it, the curve table, the risk points, the AOQL.
function downloadRecord() {
  if (!lastPlan) return;
  saveFile(planFileName(lastPlan.fields, "-oc.json"), "application/json", lastPlan.answer.record_json);
}

// ---- Wiring ------------------------------------------------------------------

// ---- The standard's tables ----------------------------------------------------

function lookUpPlan() {
  const f = formValues(standardForm(), "");
  const answer = ask("lookup", { lot: f.lot, level: f.level, aql: f.aql, inspection: f.inspection }, [standardForm()], $("standard-error"));
  const out = $("standard-result");
  if (!answer.ok) {
    out.replaceChildren();
    return;
  }
  const lines = document.createElement("pre");
  lines.className = "words";
  lines.id = "standard-lines";
  lines.textContent = answer.lines.split("\n").map((line) => line.trim()).join("\n");
  const parts = [lines];
  if (answer.double) {
    const actions = document.createElement("p");
    actions.className = "actions";
    const use = document.createElement("button");
    use.type = "button";
    use.id = "standard-use";
    use.textContent = "Show this plan's curves and report";
    use.addEventListener("click", () => usePlan(answer.double, ""));
    actions.appendChild(use);
    parts.push(actions);
  }
  out.replaceChildren(...parts);
}

const RUN = { plan: evaluatePlan, assess: assessPlan, design: designPlan, compare: comparePlans, standard: lookUpPlan };

function go(view) {
  showView(view);
  keepState();
  RUN[view]();
}

function restore() {
  state = readState(location.hash);
  fillForm(planForm(), "", state);
  fillForm(assessForm(), "", state);
  fillForm(designForm(), "d-", state);
  fillForm(compareForm(), "k-", state);
  fillForm(standardForm(), "t-", state);
  if (state.model === "lot") fitPlanQuality();
  showModelFields();
  showView(state.view);
}

function wire() {
  for (const link of document.querySelectorAll("[data-view]")) {
    link.addEventListener("click", (event) => {
      event.preventDefault();
      go(link.dataset.view);
    });
  }
  const submit = (form, action) => form.addEventListener("submit", (event) => {
    event.preventDefault();
    keepState();
    action();
  });
  submit(planForm(), () => RUN[state.view === "assess" ? "assess" : "plan"]());
  submit(assessForm(), assessPlan);
  submit(designForm(), designPlan);
  submit(compareForm(), comparePlans);
  submit(standardForm(), lookUpPlan);
  planForm().addEventListener("change", (event) => {
    if (event.target.name === "model") fitPlanQuality();
  });
  for (const form of [planForm(), assessForm(), designForm(), compareForm(), standardForm()]) form.addEventListener("change", () => {
    keepState();
    showModelFields();
  });
  $("design-cancel").addEventListener("click", () => runner && runner.cancel());
  $("download-report").addEventListener("click", () => downloadReport(false));
  $("download-assess-report").addEventListener("click", () => downloadReport(true));
  $("download-csv").addEventListener("click", downloadCsv);
  $("download-record").addEventListener("click", downloadRecord);
  window.addEventListener("hashchange", () => {
    restore();
    RUN[state.view]();
  });
}

async function start() {
  const status = $("core-status");
  const began = performance.now();
  restore();
  wire();
  try {
    core = await loadCore(window.createTirsolekCore);
  } catch (error) {
    status.textContent = `The computing core did not start: ${error.message}. This page needs a browser with WebAssembly.`;
    status.classList.add("failed");
    return;
  }
  workers = await workersStart();
  if (workers) runner = designRunner(window.createTirsolekCore, window.tirsolekWorkerMain);
  else {
    $("design-note").textContent =
      "This browser did not start a worker for this page, so a design search runs on the page itself: the page does not answer until the search ends, and it cannot be cancelled.";
  }
  status.textContent = `Ready: the computing core started in ${Math.round(performance.now() - began)} ms.`;
  document.body.dataset.ready = "true";
  performance.mark("tirsolek-core-ready");
  RUN[state.view]();
  performance.mark("tirsolek-first-view");
}

document.addEventListener("DOMContentLoaded", start);
