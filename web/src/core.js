// The WebAssembly core: loading it, and its one entry for the page's
// requests. A request is a command and named fields, each field the text
// the user typed; the core reads the numbers with the tool's own readers and
// answers in JSON: {"ok": true, ...} or {"ok": false, "field": name,
// "message": text} (a field the tool would refuse, in the tool's words) or
// {"ok": false, "message": text} (a plan the module refuses, with its reason).

// The fields as the core reads them: "command\nname=value\n...", then a
// line with the name alone for each flag. A field's value cannot hold a
// line break (the core would read the rest as another field): it becomes a
// space. A text of several lines (a file's content) goes as "name~=" with
// its backslashes and line breaks escaped (\\, \n, \r).
export function requestText(command, fields, flags = [], texts = {}) {
  const lines = [command];
  for (const [name, value] of Object.entries(fields)) {
    lines.push(`${name}=${String(value).replace(/[\r\n]+/g, " ")}`);
  }
  for (const [name, value] of Object.entries(texts)) {
    const escaped = String(value).replace(/\\/g, "\\\\").replace(/\n/g, "\\n").replace(/\r/g, "\\r");
    lines.push(`${name}~=${escaped}`);
  }
  for (const name of flags) lines.push(String(name).replace(/[\r\n=]+/g, " "));
  return lines.join("\n");
}

// Wraps an instantiated core: request(command, fields, flags) returns the
// parsed answer. The command "record oc" (evaluate, assess) answers with
// the tool's record of that command.
export function coreRequests(core) {
  return {
    request(command, fields, flags = [], texts = {}) {
      const text = requestText(command, fields, flags, texts);
      const size = core.lengthBytesUTF8(text) + 1;
      const pointer = core._malloc(size);
      try {
        core.stringToUTF8(text, pointer, size);
        const answer = core.UTF8ToString(core._tk_request(pointer));
        return JSON.parse(answer);
      } finally {
        core._free(pointer);
      }
    },
  };
}

// Instantiates the core from the factory its script defines
// (createTirsolekCore, a global of the classic script tirsolek_core.js).
export async function loadCore(factory) {
  if (typeof factory !== "function") throw new Error("the computing core's script did not load");
  return coreRequests(await factory());
}
