// The curves on the page: each plot's SVG (drawn by the core, the same
// picture the tool writes), a read-out of the values under the pointer or at
// the keyboard's cursor, and the table of the curve's values below it.

const SVG_NS = "http://www.w3.org/2000/svg";

// The polyline's vertices in the picture's own coordinates.
function vertices(polyline) {
  return polyline.getAttribute("points").trim().split(/\s+/).map((pair) => pair.split(",").map(Number));
}

// Makes a plot follow the pointer and the arrow keys: plot is the element
// holding the <svg>, curve the polyline's id, points the curve's values
// ([x, y] as numbers) in the polyline's order, texts the same as shown
// ([x text, y text]), names the two quantities ("p", "P(accept)").
export function followCurve(plot, readout, curve, points, texts, names) {
  const svg = plot.querySelector("svg");
  const line = svg && svg.querySelector(`[id="${curve}"]`);
  if (!line) return;
  const where = vertices(line);
  if (where.length !== points.length) return;
  const dot = document.createElementNS(SVG_NS, "circle");
  dot.setAttribute("r", "4");
  dot.setAttribute("fill", "none");
  dot.setAttribute("stroke", "#f0a500");
  dot.setAttribute("stroke-width", "2.5");
  dot.setAttribute("class", "cursor-dot");
  dot.setAttribute("visibility", "hidden");
  svg.appendChild(dot);
  let at = -1;
  const show = (i) => {
    at = Math.max(0, Math.min(points.length - 1, i));
    dot.setAttribute("cx", where[at][0]);
    dot.setAttribute("cy", where[at][1]);
    dot.setAttribute("visibility", "visible");
    readout.textContent = `${names[0]} = ${texts[at][0]}: ${names[1]} = ${texts[at][1]}`;
  };
  const nearest = (event) => {
    const box = svg.getBoundingClientRect();
    const view = svg.viewBox.baseVal;
    const x = view && view.width ? view.x + ((event.clientX - box.left) / box.width) * view.width : event.clientX - box.left;
    let best = 0;
    for (let i = 1; i < where.length; ++i) {
      if (Math.abs(where[i][0] - x) < Math.abs(where[best][0] - x)) best = i;
    }
    return best;
  };
  svg.addEventListener("pointermove", (event) => show(nearest(event)));
  svg.addEventListener("pointerleave", () => {
    if (document.activeElement !== plot) dot.setAttribute("visibility", "hidden");
  });
  plot.tabIndex = 0;
  plot.setAttribute("role", "group");
  plot.addEventListener("focus", () => show(at < 0 ? 0 : at));
  plot.addEventListener("blur", () => dot.setAttribute("visibility", "hidden"));
  plot.addEventListener("keydown", (event) => {
    const step = { ArrowRight: 1, ArrowLeft: -1, ArrowUp: 1, ArrowDown: -1, PageUp: 10, PageDown: -10 }[event.key];
    if (step !== undefined) show(at + step);
    else if (event.key === "Home") show(0);
    else if (event.key === "End") show(points.length - 1);
    else return;
    event.preventDefault();
  });
}

// A table of columns (their names) and rows (the values as shown), in a box
// that scrolls.
export function valueTable(caption, columns, rows) {
  const box = document.createElement("div");
  box.className = "table-scroll";
  const table = document.createElement("table");
  const head = table.createCaption();
  head.textContent = caption;
  const headRow = table.createTHead().insertRow();
  for (const name of columns) {
    const th = document.createElement("th");
    th.scope = "col";
    th.textContent = name;
    headRow.appendChild(th);
  }
  const body = table.createTBody();
  for (const row of rows) {
    const tr = body.insertRow();
    row.forEach((value, i) => {
      const cell = i === 0 ? document.createElement("th") : document.createElement("td");
      if (i === 0) cell.scope = "row";
      cell.textContent = value;
      tr.appendChild(cell);
    });
  }
  box.appendChild(table);
  box.tabIndex = 0;
  box.setAttribute("aria-label", caption);
  return box;
}

// Parses an SVG picture made by the core into a node of this document.
export function svgNode(text) {
  const parsed = new DOMParser().parseFromString(text, "image/svg+xml");
  const root = parsed.documentElement;
  if (root.nodeName !== "svg") throw new Error("the core drew no picture");
  // Scales with the page: the picture's own size becomes its view box.
  if (!root.hasAttribute("viewBox") && root.hasAttribute("width") && root.hasAttribute("height")) {
    root.setAttribute("viewBox", `0 0 ${parseFloat(root.getAttribute("width"))} ${parseFloat(root.getAttribute("height"))}`);
  }
  root.removeAttribute("width");
  root.removeAttribute("height");
  return document.importNode(root, true);
}
