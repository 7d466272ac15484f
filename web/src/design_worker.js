// The design worker: runs the core's searches off the page's thread, so
// that the page keeps answering, shows the search's progress and can stop
// it (by ending the worker). It is started from a blob: URL whose text is
// the core's script and this module's bundle (web/src/worker_link.js).
//
// Messages in: {id, command, fields}. Out: {id, progress: {...}} while the
// search runs, then {id, answer} (the core's answer) or {id, failed: text}.

export function serveRequests(scope, createCore) {
  let current = 0;
  const core = createCore({
    onProgress(calls, c1, r1, c2) {
      scope.postMessage({ id: current, progress: { calls, c1, r1, c2 } });
    },
  });
  scope.onmessage = async (event) => {
    const { id, command, fields } = event.data;
    current = id;
    try {
      const requests = await core;
      scope.postMessage({ id, answer: requests.request(command, fields) });
    } catch (error) {
      scope.postMessage({ id, failed: String(error && error.message ? error.message : error) });
    }
  };
}
