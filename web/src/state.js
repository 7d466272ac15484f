// The page's state in the address: the view and every field, in the part
// after '#', so that a link (or a bookmark, or reloading) shows the same
// view with the same inputs. The fragment never reaches a server, and it
// works the same from file://.

// The fields each view keeps, with their defaults (the tool's defaults
// where it has one: alpha 0.05, beta 0.10, r1 = c2 + 1, n2 = n1, least ASN
// at the AQL; a worked example elsewhere).
export const DEFAULTS = {
  view: "plan",
  c1: "1", r1: "4", c2: "4", n1: "50", n2: "100",
  model: "binomial", lot: "", rectify: "", quality: "0.02",
  aql: "0.01", alpha: "0.05", ltpd: "0.05", beta: "0.10",
  "d-aql": "0.01", "d-alpha": "0.05", "d-ltpd": "0.05", "d-beta": "0.10",
  "d-n2": "equal", "d-r1": "c2+1", "d-objective": "asn-aql", "d-lot": "",
  "k-plans": "1,4,4,50,100\n80,2", "k-lot": "",
  "t-lot": "1000", "t-level": "II", "t-aql": "1.0", "t-inspection": "normal",
};

export const VIEWS = ["plan", "assess", "design", "compare", "standard"];

// The state of a fragment ("#view=plan&c1=1..."): every known key, the
// default where the fragment has none.
export function readState(hash) {
  const params = new URLSearchParams(hash.replace(/^#/, ""));
  const state = { ...DEFAULTS };
  for (const key of Object.keys(DEFAULTS)) {
    if (params.has(key)) state[key] = params.get(key);
  }
  if (!VIEWS.includes(state.view)) state.view = DEFAULTS.view;
  return state;
}

// The fragment of a state: the keys that differ from their defaults, the
// view always first.
export function stateHash(state) {
  const params = new URLSearchParams();
  params.set("view", state.view);
  for (const key of Object.keys(DEFAULTS)) {
    if (key !== "view" && state[key] !== undefined && state[key] !== DEFAULTS[key]) params.set(key, state[key]);
  }
  return "#" + params.toString();
}

// The quality field follows the model: a fraction defective p becomes
// D = round(p N) in a lot of N (the rule the risk points follow), and a
// whole D becomes p = D / N again in the binomial model (the default p
// without a lot size). Anything else stays as typed, for the core to judge.
export function fitQuality(quality, model, lot) {
  const typed = String(quality).trim();
  const x = Number(typed);
  if (typed === "" || !Number.isFinite(x)) return quality;
  const N = Number(String(lot).trim());
  const lotKnown = String(lot).trim() !== "" && Number.isInteger(N) && N >= 2;
  if (model === "lot") return x > 0 && x < 1 && lotKnown ? String(Math.round(x * N)) : quality;
  // p = 1 stays where no lot size says it was a D.
  if (x > 1 || (x === 1 && lotKnown)) return lotKnown && x <= N ? String(x / N) : DEFAULTS.quality;
  return quality;
}
