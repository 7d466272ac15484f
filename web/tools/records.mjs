// The page's core as one front end of the test across the front ends
// (tools/compare_front_ends.py): reads a JSON array of requests
// [{"command": "oc", "fields": {"c1": "1.5", ...}, "flags": ["json"],
//   "texts": {"rows": "a file's lines"}}, ...]
// from the file named first, answers each with the core's record of that
// command, and writes the JSON array of answers to standard output.
//
//   node web/tools/records.mjs requests.json build/web/tirsolek_core.js
import fs from "node:fs";
import path from "node:path";
import { createRequire } from "node:module";
import { coreRequests } from "../src/core.js";

const [requestsFile, coreFile] = process.argv.slice(2);
if (!requestsFile || !coreFile) {
  console.error("usage: node web/tools/records.mjs REQUESTS.json TIRSOLEK_CORE.js");
  process.exit(1);
}
const require = createRequire(import.meta.url);
const core = coreRequests(await require(path.resolve(coreFile))());
const requests = JSON.parse(fs.readFileSync(requestsFile, "utf8"));
const answers = requests.map((r) => core.request(`record ${r.command}`, r.fields, r.flags || [], r.texts || {}));
process.stdout.write(JSON.stringify(answers));
