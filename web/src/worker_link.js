// Starting the design worker and talking to it. A page opened from file://
// cannot start a worker from a script file (Chromium refuses it for the
// page's null origin), so the worker always starts from a blob: URL of the
// page's own making, whose text is the core's script (the factory's source,
// with the wasm inside) followed by the worker's bundle. Where even that
// fails, the search runs on the page's own thread: it then shows no
// progress and cannot be cancelled, and the page says so.

export function workerSource(coreFactory, workerMain) {
  return [
    '"use strict";',
    "var _scriptDir;",
    `var createTirsolekCore = ${coreFactory.toString()};`,
    workerMain.toString(),
    "tirsolekWorkerMain();",
  ].join("\n");
}

// A worker that answers one request at a time; run() returns a promise of
// the answer and calls onProgress with the search's progress; cancel() ends
// the worker (a fresh one starts for the next request).
export function designRunner(coreFactory, workerMain) {
  let worker = null;
  let url = null;
  let pending = null;
  let next = 0;

  const start = () => {
    if (!url) url = URL.createObjectURL(new Blob([workerSource(coreFactory, workerMain)], { type: "text/javascript" }));
    worker = new Worker(url);
    worker.onmessage = (event) => {
      const message = event.data;
      if (!pending || message.id !== pending.id) return;
      if (message.progress) {
        pending.onProgress(message.progress);
        return;
      }
      const { resolve, reject } = pending;
      pending = null;
      if (message.failed) reject(new Error(message.failed));
      else resolve(message.answer);
    };
    worker.onerror = (event) => {
      event.preventDefault();
      if (!pending) return;
      const { reject } = pending;
      pending = null;
      reject(new Error(event.message || "the design worker failed"));
    };
  };

  return {
    run(command, fields, onProgress) {
      if (pending) throw new Error("a search is already running");
      if (!worker) start();
      const id = ++next;
      return new Promise((resolve, reject) => {
        pending = { id, resolve, reject, onProgress };
        worker.postMessage({ id, command, fields });
      });
    },
    cancel() {
      if (worker) worker.terminate();
      worker = null;
      if (pending) {
        const { reject } = pending;
        pending = null;
        const error = new Error("cancelled");
        error.cancelled = true;
        reject(error);
      }
    },
  };
}

// Whether a worker starts here at all: a tiny one from a blob: URL that
// answers at once.
export function workersStart() {
  return new Promise((resolve) => {
    let worker;
    let url;
    const done = (ok) => {
      if (worker) worker.terminate();
      if (url) URL.revokeObjectURL(url);
      resolve(ok);
    };
    try {
      url = URL.createObjectURL(new Blob(["postMessage(1);"], { type: "text/javascript" }));
      worker = new Worker(url);
      worker.onmessage = () => done(true);
      worker.onerror = (event) => {
        event.preventDefault();
        done(false);
      };
      setTimeout(() => done(false), 3000);
    } catch {
      done(false);
    }
  });
}
