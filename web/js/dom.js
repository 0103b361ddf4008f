// Building the page's elements. Every text goes in as text (textContent),
// never as markup: a program comment or a message from a controller shows
// as the characters it holds.

// el("td", {class: "size", text: "1185"}, child...): attributes are set one
// by one (never "style", and no on... handler), children appended.
export function el(tag, attributes = {}, ...children) {
  const element = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) {
    if (value === undefined || value === null || value === false) continue;
    if (name === "text") element.textContent = String(value);
    else if (name === "class") element.className = value;
    else if (name.startsWith("on")) element.addEventListener(name.slice(2), value);
    else if (name in element && typeof value !== "string") element[name] = value;
    else element.setAttribute(name, value === true ? "" : String(value));
  }
  append(element, children);
  return element;
}

export function append(element, children) {
  for (const child of children.flat()) {
    if (child === null || child === undefined || child === false) continue;
    element.append(child instanceof Node ? child : document.createTextNode(String(child)));
  }
  return element;
}

// Replaces what `element` holds.
export function fill(element, ...children) {
  element.replaceChildren();
  return append(element, children);
}

// A short note at the top of a view: what went wrong, or what was done.
export function notice(text, kind = "error") {
  return el("p", {class: "notice " + kind, role: kind === "error" ? "alert" : "status", text});
}
