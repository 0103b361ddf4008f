// Every result of every machine, newest first, filtered by machine, op,
// outcome, program, user and time; each row opens to its messages and
// programs; the filter is in the address, so a link shows the same rows.
import * as api from "./api.js";
import {el, fill, notice} from "./dom.js";
import * as format from "./format.js";
import * as live from "./live.js";
import {download} from "./programs.js";

const PAGE = 50;
const OPS = ["SendProgramAndSetup", "ReceiveDirectory", "ReceiveProgramAndSetup", "DeleteSingleProgramAndSetup",
             "DeleteMutiProgramsAndSetup", "SendJobSchedule", "ReceiveJobSchedule", "WriteJobSchedule", "Mail",
             "Release", "CompareProgram"];
const OUTCOMES = ["completed", "failed", "cancelled", "refused"];

function details(result) {
  const programs = (result.programs || []).map((program) => el("li", {},
    el("span", {class: "name", text: program.name}), " ",
    el("span", {class: `outcome ${program.outcome}`, text: program.outcome}), " ",
    el("span", {text: program.bytes === null ? "" : format.bytes(program.bytes)}), " ",
    el("code", {class: "sha256", text: program.sha256 || ""}), " ",
    program.archived ? el("button", {type: "button", class: "program-text", text: "Download",
                                     onclick: async () => download(await api.getBytes(`/api/programs/${program.sha256}`),
                                                                   program.name)}) : null));
  const messages = (result.messages || []).map((message) =>
    el("li", {text: message.code === null || message.code === undefined ? message.text : `${message.text} (${message.code})`}));
  return el("div", {class: "details"},
            result.reason ? el("p", {class: "reason", text: result.reason}) : null,
            messages.length ? el("div", {}, el("h3", {text: "Messages"}), el("ul", {class: "messages"}, messages)) : null,
            programs.length ? el("div", {}, el("h3", {text: "Programs"}), el("ul", {class: "programs"}, programs)) : null,
            el("p", {class: "figures", text: `started ${format.when(result.started)}, ended ${format.when(result.ended)}`}));
}

// The table of results; a click on a row opens it.
export function historyTable(results, withMachine = true) {
  const head = el("tr", {}, el("th", {text: "Ended"}), withMachine ? el("th", {text: "Machine"}) : null,
                  el("th", {text: "Op"}), el("th", {text: "Outcome"}), el("th", {text: "Programs"}), el("th", {text: "User"}),
                  el("th", {text: "Id"}));
  const body = el("tbody");
  for (const result of results) {
    const row = el("tr", {class: "result", "data-id": result.id, tabindex: 0},
                   el("td", {text: format.when(result.ended || result.started)}),
                   withMachine ? el("td", {text: result.machine}) : null,
                   el("td", {text: result.op}),
                   el("td", {class: `outcome ${result.outcome}`, text: result.outcome}),
                   el("td", {text: (result.programs || []).map((p) => p.name).join(" ")}),
                   el("td", {text: result.user || ""}),
                   el("td", {class: "id", text: result.id}));
    const open = el("tr", {class: "opened", hidden: true}, el("td", {colspan: withMachine ? 7 : 6}, details(result)));
    const toggle = () => {
      open.hidden = !open.hidden;
    };
    row.addEventListener("click", toggle);
    row.addEventListener("keydown", (event) => event.key === "Enter" && toggle());
    body.append(row, open);
  }
  return el("table", {class: "listing history"}, el("thead", {}, head), body);
}

function choice(id, label, values, chosen) {
  return el("select", {id, name: id.replace("history-", ""), "aria-label": label},
            el("option", {value: "", text: `any ${label.toLowerCase()}`}),
            values.map((value) => el("option", {value, text: value, selected: value === chosen})));
}

export function show(view, query) {
  const params = new URLSearchParams(query);
  const text = (id, label) => el("input", {id, name: id.replace("history-", ""), placeholder: label, "aria-label": label,
                                           value: params.get(id.replace("history-", "")) || ""});
  const machine = text("history-machine", "Machine");
  const program = text("history-program", "Program");
  const user = text("history-user", "User");
  const op = choice("history-op", "Op", OPS, params.get("op"));
  const outcome = choice("history-outcome", "Outcome", OUTCOMES, params.get("outcome"));
  const since = el("input", {id: "history-since", name: "since", type: "date", "aria-label": "From day",
                             value: params.get("since") || ""});
  const until = el("input", {id: "history-until", name: "until", type: "date", "aria-label": "Before day",
                             value: params.get("until") || ""});
  const offset = Number(params.get("offset") || 0);
  const form = el("form", {id: "history-filter", class: "toolbar"}, machine, op, outcome, program, user,
                  el("label", {text: "from"}), since, el("label", {text: "before"}), until,
                  el("button", {type: "submit", text: "Show"}));
  const filter = () => {
    const chosen = new URLSearchParams();
    for (const [key, field] of Object.entries({machine, op, outcome, program, user})) {
      if (field.value.trim()) chosen.set(key, field.value.trim());
    }
    if (since.value) chosen.set("since", since.value);
    if (until.value) chosen.set("until", until.value);
    return chosen;
  };
  form.addEventListener("submit", (event) => {
    event.preventDefault();
    location.hash = `#/history?${filter().toString()}`;
  });
  const results = el("section", {id: "history-results"});
  fill(view, el("h1", {text: "History"}), form, results);

  const load = async () => {
    const shown = filter();
    shown.set("limit", String(PAGE));
    shown.set("offset", String(offset));
    try {
      const page = await api.history(shown.toString());
      const csv = filter();
      csv.set("format", "csv");
      const go = (to) => {
        const next = filter();
        next.set("offset", String(to));
        location.hash = `#/history?${next.toString()}`;
      };
      fill(results,
           el("div", {class: "toolbar"},
              el("span", {id: "history-total", class: "count",
                          text: `${page.total} results${page.total ? `, ${offset + 1} to ${offset + page.results.length}` : ""}`}),
              offset > 0 ? el("button", {type: "button", text: "Newer", onclick: () => go(Math.max(0, offset - PAGE))}) : null,
              offset + PAGE < page.total ? el("button", {type: "button", text: "Older", onclick: () => go(offset + PAGE)}) : null,
              el("a", {id: "history-csv", href: `/api/history?${csv.toString()}`, download: "history.csv", text: "CSV"})),
           historyTable(page.results));
    } catch (error) {
      fill(results, notice(error.message));
    }
  };
  load();
  // The newest page follows the results as they come, a second after the
  // last of a burst, keeping the rows that were opened.
  let soon = null;
  const stop = live.watch((kind) => {
    if (kind !== "result" || offset > 0) return;
    clearTimeout(soon);
    soon = setTimeout(() => {
      const opened = new Set([...results.querySelectorAll("tr.opened:not([hidden])")]
        .map((row) => row.previousElementSibling.dataset.id));
      load().then(() => {
        for (const row of results.querySelectorAll("tr.result")) {
          if (opened.has(row.dataset.id)) row.nextElementSibling.hidden = false;
        }
      });
    }, 1000);
  });
  return () => {
    clearTimeout(soon);
    stop();
  };
}
