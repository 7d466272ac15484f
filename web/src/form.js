// The page's form fields: reading them, and showing a refusal at the field
// it names (or under the form when it names none).

// The value of every named control of a form, by the state key: a form's
// fields keep their own names, prefixed as the state keeps them.
export function formValues(form, prefix) {
  const values = {};
  for (const element of form.elements) {
    if (!element.name) continue;
    if (element.type === "radio") {
      if (element.checked) values[element.name] = element.value;
      continue;
    }
    values[prefix + element.name] = element.value;
  }
  return values;
}

// Puts the state's values into the form's controls.
export function fillForm(form, prefix, state) {
  for (const element of form.elements) {
    if (!element.name) continue;
    if (element.type === "radio") {
      element.checked = state[element.name] === element.value;
      continue;
    }
    const key = prefix + element.name;
    if (state[key] !== undefined) element.value = state[key];
  }
}

// Clears every message of the form and its summary line.
export function clearErrors(form, summary) {
  for (const element of form.elements) {
    if (!element.id) continue;
    element.removeAttribute("aria-invalid");
    const message = document.getElementById(element.id + "-error");
    if (message) message.textContent = "";
  }
  if (summary) summary.textContent = "";
}

// Shows a refusal: at the control of the first form that has the field the
// answer names, else in the summary line alone. Returns the control marked.
export function showError(forms, summary, answer) {
  for (const form of forms) {
    const control = answer.field ? form.querySelector(`[name="${answer.field}"]:not([type="radio"])`) : null;
    if (!control) continue;
    control.setAttribute("aria-invalid", "true");
    const message = document.getElementById(control.id + "-error");
    if (message) message.textContent = answer.message;
    if (summary) summary.textContent = `Not computed: ${answer.message}`;
    return control;
  }
  if (summary) summary.textContent = answer.message;
  return null;
}
