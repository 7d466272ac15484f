// The entry of the design worker's bundle (tirsolekWorkerMain): the core's
// factory is a global of the worker's script, as of the page's.
import { coreRequests } from "./core.js";
import { serveRequests } from "./design_worker.js";

serveRequests(self, async (options) => coreRequests(await createTirsolekCore(options)));
