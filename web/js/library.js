// The machine's program library on its page: a program's versions (every
// release, send, receive and change at the controller the archive holds a
// commit of) and the difference between the machine's version and the
// released one, side by side in colour, from the last compare's result.
// The service's results carry it all; the console reads no repository.
import * as api from "./api.js";
import {el, fill, notice} from "./dom.js";
import * as format from "./format.js";
import {may} from "./roles.js";

const VERSIONS = 50;

// What a commit of `op` recorded.
function kindOf(op) {
  return {Release: "released", SendProgramAndSetup: "sent", ReceiveProgramAndSetup: "received",
          CompareProgram: "changed at the controller"}[op] || op;
}

// The rows of a unified diff side by side: [{left, right}], each side
// {number, text, kind} with kind "same", "removed", "added" or "none" (an
// empty cell across from a line the other side lacks), and {hunk} rows
// for each "@@" line. A run of removed lines is set across from the run
// of added lines after it.
export function sideBySide(unified) {
  const rows = [];
  let removed = [];
  let added = [];
  let oldLine = 0;
  let newLine = 0;
  const flush = () => {
    const none = {number: "", text: "", kind: "none"};
    for (let i = 0; i < Math.max(removed.length, added.length); i++) {
      rows.push({left: removed[i] || none, right: added[i] || none});
    }
    removed = [];
    added = [];
  };
  for (const line of unified.split("\n")) {
    const hunk = /^@@ -(\d+)(?:,\d+)? \+(\d+)(?:,\d+)? @@/.exec(line);
    if (hunk) {
      flush();
      oldLine = Number(hunk[1]);
      newLine = Number(hunk[2]);
      rows.push({hunk: line});
    } else if (line.startsWith("---") || line.startsWith("+++") || rows.length === 0) {
      continue;
    } else if (line.startsWith("-")) {
      removed.push({number: oldLine++, text: line.slice(1), kind: "removed"});
    } else if (line.startsWith("+")) {
      added.push({number: newLine++, text: line.slice(1), kind: "added"});
    } else if (line.startsWith(" ")) {
      flush();
      const text = line.slice(1);
      rows.push({left: {number: oldLine++, text, kind: "same"}, right: {number: newLine++, text, kind: "same"}});
    }
  }
  flush();
  return rows;
}

function side(cell) {
  return [el("td", {class: `number ${cell.kind}`, text: cell.number}),
          el("td", {class: `line ${cell.kind}`, text: cell.text})];
}

// The released version on the left, the machine's on the right.
function diffTable(compare) {
  const body = sideBySide(compare.diff).map((row) => row.hunk
    ? el("tr", {class: "hunk"}, el("td", {colspan: 4, text: row.hunk}))
    : el("tr", {}, side(row.left), side(row.right)));
  return el("table", {class: "side-by-side"},
            el("thead", {}, el("tr", {}, el("th", {colspan: 2, text: "released"}),
                               el("th", {colspan: 2, text: "on the machine"}))),
            el("tbody", {}, body));
}

// What a compare found for one program: the verdict, and the two sides
// when they differ.
export function comparison(program) {
  const compare = program.compare;
  const words = compare.verdict === "differs" ? `differs: +${compare.added} −${compare.removed} lines` : compare.verdict;
  return el("div", {class: "comparison", "data-program": program.name},
            el("p", {}, el("span", {class: "name", text: program.name}), " ",
               el("span", {class: `verdict ${compare.verdict.replaceAll(" ", "-")}`, text: words}),
               compare.cut ? el("span", {class: "figures", text: " (the diff stops at 64 KB)"}) : null),
            compare.verdict === "differs" ? diffTable(compare) : null);
}

// The program's commits, newest first, from the archived results.
function versionRows(results, program) {
  const rows = [];
  for (const result of results) {
    for (const entry of result.programs || []) {
      if (entry.name !== program || !entry.commit) continue;
      rows.push(el("tr", {class: "version", "data-commit": entry.commit},
                   el("td", {text: format.when(result.ended || result.started)}),
                   el("td", {class: "kind", text: kindOf(result.op)}),
                   el("td", {text: result.user || ""}),
                   el("td", {class: "commit", text: entry.commit.slice(0, 10)}),
                   el("td", {class: "figures", text: entry.revision ? `from ${entry.revision.slice(0, 10)}` : ""})));
    }
  }
  return rows;
}

// The panel: a program's name, its versions and its last comparison;
// Compare and Release for the roles that may.
export function libraryPanel(machine, role, run) {
  const program = el("input", {id: "library-program", placeholder: "O0042", "aria-label": "Library program", size: 10});
  const message = el("input", {id: "release-message", placeholder: "what changed", "aria-label": "Release message",
                               size: 24});
  const versions = el("div", {id: "library-versions"});
  const compared = el("div", {id: "library-compare"});

  async function show() {
    const name = program.value.trim();
    if (!name) return;
    try {
      const page = await api.history(new URLSearchParams({machine, program: name, limit: String(VERSIONS)}).toString());
      const rows = versionRows(page.results, name);
      fill(versions, rows.length
        ? el("table", {class: "listing versions"},
             el("thead", {}, el("tr", {}, ["When", "What", "User", "Commit", ""].map((t) => el("th", {text: t})))),
             el("tbody", {}, rows))
        : notice(`The archive holds no version of ${name} for ${machine}.`, "info"));
      const last = page.results.flatMap((r) => r.op === "CompareProgram" ? r.programs || [] : [])
        .find((p) => p.name === name && p.compare);
      fill(compared, last ? comparison(last) : null);
    } catch (error) {
      fill(versions, notice(error.message));
    }
  }

  const actions = [el("button", {id: "library-show", type: "button", text: "Versions", onclick: show})];
  if (may(role, "CompareProgram")) {
    // The result itself shows the comparison, whether or not the archive
    // has it yet.
    const showResult = async (result) => {
      await show();
      fill(compared, (result.programs || []).filter((p) => p.compare).map(comparison));
    };
    actions.push(el("button", {id: "library-compare-button", type: "button", text: "Compare with released",
                               onclick: () => program.value && run({op: "CompareProgram", programs: [program.value.trim()]},
                                                                   showResult)}));
  }
  if (may(role, "Release")) {
    actions.push(message, el("button", {id: "library-release", type: "button", text: "Release",
                                        onclick: () => program.value && run({op: "Release", program: program.value.trim(),
                                                                             message: message.value}, show)}));
  }
  return el("section", {id: "library-panel", class: "panel"}, el("h2", {text: "Program library"}),
            el("div", {class: "actions"}, el("label", {for: "library-program", text: "Program"}), program, actions),
            versions, compared);
}
