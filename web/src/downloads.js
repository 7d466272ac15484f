// Files the page hands to the browser's downloads: made in memory (a blob:
// URL of the page's own), never sent anywhere.

export function saveFile(name, type, text) {
  const url = URL.createObjectURL(new Blob([text], { type }));
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  link.hidden = true;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// A file name for a plan: "plan-1-4-4-50-100" and its ending.
export function planFileName(fields, ending) {
  const numbers = [fields.c1, fields.r1, fields.c2, fields.n1, fields.n2].map((v) => String(v).trim().replace(/[^0-9.]/g, ""));
  return `plan-${numbers.join("-")}${ending}`;
}
