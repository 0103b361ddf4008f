// Program files as the controller numbers them.

// The program number of a program's first line, as the library finds it:
// the first capital O outside a comment ("(" to ")") on the first line,
// followed by one to four digits; null when there is none.
export function programNumber(text) {
  let inComment = false;
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === "\n") return null;
    if (inComment) {
      if (c === ")") inComment = false;
      continue;
    }
    if (c === "(") inComment = true;
    else if (c === "O") {
      const digits = /^[0-9]{1,5}/.exec(text.slice(i + 1));
      return digits && digits[0].length <= 4 ? "O" + digits[0] : null;
    }
  }
  return null;
}

// The name a file is sent under: its first line's number, else its file
// name without the extension.
export function programName(text, fileName = "") {
  return programNumber(text) || fileName.replace(/\.[^.]*$/, "").toUpperCase();
}

// Offers bytes to the browser as a download named `name`.
export function download(blob, name) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(blob);
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}
