// One machine: its state and running command, the commands this console
// sent that wait, the directory (sortable, with Receive, Download and
// Delete), Send, the job schedule, mail and its history.
import * as api from "./api.js";
import {el, fill, notice} from "./dom.js";
import {badge, memoryBar, progressBar, progressWords} from "./fleet.js";
import * as format from "./format.js";
import {historyTable} from "./history.js";
import * as live from "./live.js";
import {download, programName} from "./programs.js";
import {may} from "./roles.js";

const SLOTS = 18;
const columns = [
  {key: "name", title: "Name"},
  {key: "number", title: "Number"},
  {key: "comment", title: "Comment"},
  {key: "size", title: "Size", numeric: true},
];

export function show(view, name, session) {
  const role = session.role;
  const notices = el("div", {id: "notices", class: "notices"});
  const head = el("section", {id: "machine-head", class: "machine-head"});
  const directory = el("section", {id: "directory", class: "panel"});
  const past = el("section", {id: "machine-history", class: "panel"});
  // The directory and the history on the left; what the role may send
  // on the right.
  const tools = [];
  if (may(role, "SendProgramAndSetup")) tools.push(sendPanel());
  if (may(role, "ReceiveJobSchedule") || may(role, "WriteJobSchedule")) tools.push(schedulePanel());
  if (may(role, "Mail")) tools.push(mailPanel());
  fill(view, el("h1", {id: "machine-name", text: name}), notices, head,
       el("div", {class: tools.length ? "machine-grid" : ""}, el("div", {}, directory, past),
          tools.length ? el("div", {}, tools) : null));

  let pending = [];
  let sort = {key: "name", down: false};
  const selected = new Set();

  const say = (text, kind = "done") => notices.prepend(notice(text, kind));

  // Publishes a command; once its result came, says it and calls `then`.
  async function run(body, then) {
    try {
      const id = await api.send(name, body);
      say(`${body.op} sent as ${id}`, "done");
      refresh();
      const result = await live.resultOf(id);
      say(`${body.op} ${result.outcome}${result.reason ? ": " + result.reason : ""}`,
          result.outcome === "completed" ? "done" : "error");
      if (then) await then(result);
      refresh();
      return result;
    } catch (error) {
      say(error.message);
      return null;
    }
  }

  function drawHead() {
    const machine = live.get(name);
    if (!machine) return fill(head, notice(`Nothing has been heard of ${name} yet.`, "info"));
    const parts = [el("div", {class: "state"}, badge(machine), " ",
                      el("span", {class: "since", text: machine.link === "down" ? machine.reason || "" : format.when(machine.since)}))];
    if (machine.link === "busy") {
      const running = el("div", {id: "running", class: "running"},
                         el("span", {text: `${machine.op} ${machine.command}`}));
      if (machine.progress) {
        running.append(" ", el("span", {class: "step", text: `${machine.progress.step} ${machine.progress.program}`}),
                       progressBar(machine.progress), el("span", {class: "figures", text: progressWords(machine.progress)}));
      }
      if (may(role, "cancel")) {
        running.append(el("button", {id: "cancel-running", type: "button", text: "Cancel",
                                     onclick: () => cancel(machine.command)}));
      }
      parts.push(running);
    }
    const waiting = pending.filter((command) => command.id !== machine.command);
    if (waiting.length) {
      parts.push(el("ul", {id: "waiting", class: "waiting"}, waiting.map((command) =>
        el("li", {}, el("span", {text: `${command.op} ${command.id} (${command.user}) ${command.state}`}),
           may(role, "cancel") ? el("button", {type: "button", class: "cancel-waiting", text: "Cancel",
                                               onclick: () => cancel(command.id)}) : null))));
    }
    fill(head, parts);
  }

  async function cancel(id) {
    try {
      await api.cancel(name, id);
      say(`cancel of ${id} sent`);
    } catch (error) {
      say(error.message);
    }
  }

  function sorted(programs) {
    const column = columns.find((c) => c.key === sort.key);
    const order = [...programs].sort((a, b) => column.numeric ? a[sort.key] - b[sort.key]
                                                              : String(a[sort.key]).localeCompare(String(b[sort.key])));
    return sort.down ? order.reverse() : order;
  }

  function drawDirectory() {
    const machine = live.get(name);
    const listing = machine && machine.directory;
    const programs = (listing && listing.programs) || [];
    for (const program of [...selected]) if (!programs.some((p) => p.name === program)) selected.delete(program);
    const header = el("tr", {}, el("th", {}), columns.map((column) => el("th", {},
      el("button", {type: "button", class: "sort", "data-sort": column.key,
                    text: column.title + (sort.key === column.key ? (sort.down ? " ▼" : " ▲") : ""),
                    onclick: () => {
                      sort = {key: column.key, down: sort.key === column.key && !sort.down};
                      drawDirectory();
                    }}))));
    const rows = sorted(programs).map((program) => el("tr", {"data-program": program.name},
      el("td", {}, el("input", {type: "checkbox", class: "pick", "aria-label": `choose ${program.name}`,
                                checked: selected.has(program.name),
                                onchange: (event) => {
                                  if (event.target.checked) selected.add(program.name);
                                  else selected.delete(program.name);
                                }})),
      el("td", {class: "name", text: program.name}),
      el("td", {class: "number", text: program.number}),
      el("td", {class: "comment", text: program.comment}),
      el("td", {class: "size", text: program.size})));
    const chosen = () => [...selected].sort();
    const actions = [];
    if (may(role, "ReceiveDirectory")) {
      actions.push(el("button", {id: "receive-directory", type: "button", text: "Read directory",
                                 onclick: () => run({op: "ReceiveDirectory"})}));
    }
    if (may(role, "ReceiveProgramAndSetup")) {
      actions.push(el("button", {id: "receive", type: "button", text: "Receive",
                                 onclick: () => chosen().length && run({op: "ReceiveProgramAndSetup", programs: chosen(), replace: true})}),
                   el("button", {id: "download", type: "button", text: "Receive to this browser",
                                 onclick: () => chosen().length && receiveToBrowser(chosen())}));
    }
    if (may(role, "DeleteMutiProgramsAndSetup")) {
      actions.push(el("button", {id: "delete", type: "button", class: "danger", text: "Delete",
                                 onclick: () => {
                                   const names = chosen();
                                   if (names.length && window.confirm(`Delete ${names.join(", ")} from ${name}?`)) {
                                     run({op: "DeleteMutiProgramsAndSetup", programs: names});
                                   }
                                 }}));
    }
    fill(directory, el("h2", {text: "Directory"}),
         listing ? el("p", {class: "figures", text: `${listing.count} programs, room for ${listing.remaining} more, ` +
                                                     `${format.bytes(listing.memory)} of memory left, read ${format.when(listing.received)}`})
                 : el("p", {class: "figures", text: "No directory read yet."}),
         memoryBar(listing),
         el("div", {class: "actions"}, actions),
         el("table", {id: "directory-table", class: "listing"}, el("thead", {}, header), el("tbody", {}, rows)));
  }

  async function receiveToBrowser(names) {
    await run({op: "ReceiveProgramAndSetup", programs: names, replace: true, include_text: true}, async (result) => {
      for (const program of result.programs || []) {
        if (program.outcome !== "completed" || !program.sha256) continue;
        download(await api.getBytes(`/api/programs/${program.sha256}`), program.name);
      }
    });
  }

  function sendPanel() {
    const file = el("input", {id: "send-file", type: "file", "aria-label": "Program file"});
    const text = el("textarea", {id: "send-text", rows: 6, placeholder: "or paste the program here", spellcheck: false});
    const program = el("input", {id: "send-name", placeholder: "O0042", "aria-label": "Program name", size: 10});
    // A file's text goes as it is: the text box shows it, but would turn
    // its CR LF line ends into LF. What is typed or pasted goes as typed.
    let fileText = null;
    const take = async (chosen) => {
      try {
        fileText = new TextDecoder("utf-8", {fatal: true}).decode(await chosen.arrayBuffer());
      } catch (error) {
        say(`${chosen.name} is not UTF-8 text: the console sends programs as text`);
        return;
      }
      text.value = fileText;
      program.value = programName(fileText, chosen.name);
    };
    file.addEventListener("change", () => file.files.length && take(file.files[0]));
    text.addEventListener("input", () => {
      fileText = null;
      program.value = programName(text.value);
    });
    const drop = el("div", {id: "send-drop", class: "drop", text: "Drop a program file here, or choose one:"}, " ", file);
    drop.addEventListener("dragover", (event) => event.preventDefault());
    drop.addEventListener("drop", (event) => {
      event.preventDefault();
      if (event.dataTransfer.files.length) take(event.dataTransfer.files[0]);
    });
    const send = el("button", {id: "send", type: "button", text: "Send", onclick: () => {
      const sent = fileText ?? text.value;
      if (!program.value || !sent) return say("Choose a file or paste a program, and name it");
      run({op: "SendProgramAndSetup", program: program.value, text: sent});
    }});
    return el("section", {id: "send-panel", class: "panel"}, el("h2", {text: "Send a program"}), drop, text,
              el("div", {class: "actions"}, el("label", {for: "send-name", text: "Program"}), program, send));
  }

  function schedulePanel() {
    const job = el("input", {id: "job", type: "number", min: 0, max: 9999, value: "1", "aria-label": "Job schedule"});
    const fields = ["program", "priority", "sheets", "hours", "minutes", "seconds"];
    const limits = {program: 9999, priority: 9, sheets: 9999, hours: 99, minutes: 59, seconds: 59};
    const rows = [];
    for (let slot = 1; slot <= SLOTS; slot++) {
      const inputs = Object.fromEntries(fields.map((field) => [field, el("input", {
        type: "number", min: 0, max: limits[field], class: field, "aria-label": `slot ${slot} ${field}`})]));
      inputs.stop = el("input", {type: "checkbox", class: "stop", "aria-label": `slot ${slot} stop`});
      rows.push({slot, inputs});
    }
    const entries = () => rows.filter(({inputs}) => inputs.program.value !== "").map(({slot, inputs}) => ({
      slot,
      ...Object.fromEntries(fields.map((field) => [field, Number(inputs[field].value || 0)])),
      stop: inputs.stop.checked,
    }));
    const sendToo = el("input", {id: "schedule-send", type: "checkbox", checked: true});
    const actions = [];
    if (may(role, "WriteJobSchedule")) {
      actions.push(el("label", {}, sendToo, " and send it"),
                   el("button", {id: "write-schedule", type: "button", text: "Write schedule",
                                 onclick: () => run({op: "WriteJobSchedule", job: Number(job.value), entries: entries(),
                                                     send: sendToo.checked})}),
                   el("button", {id: "send-schedule", type: "button", text: "Send schedule file",
                                 onclick: () => run({op: "SendJobSchedule", job: Number(job.value)})}));
    }
    if (may(role, "ReceiveJobSchedule")) {
      actions.push(el("button", {id: "receive-schedule", type: "button", text: "Receive schedule",
                                 onclick: () => run({op: "ReceiveJobSchedule", replace: true})}));
    }
    const table = may(role, "WriteJobSchedule")
      ? el("table", {id: "schedule", class: "listing schedule"},
           el("thead", {}, el("tr", {}, el("th", {text: "Slot"}), fields.map((f) => el("th", {text: f})), el("th", {text: "stop"}))),
           el("tbody", {}, rows.map(({slot, inputs}) => el("tr", {}, el("td", {text: slot}),
             fields.map((field) => el("td", {}, inputs[field])), el("td", {}, inputs.stop)))))
      : null;
    return el("section", {id: "schedule-panel", class: "panel"}, el("h2", {text: "Job schedule"}),
              el("div", {class: "actions"}, el("label", {text: "J"}), job, actions), table);
  }

  function mailPanel() {
    const input = (id, label, size) => el("input", {id, "aria-label": label, placeholder: label, maxlength: 79, size});
    const from = input("mail-from", "From", 16);
    const to = input("mail-to", "To", 16);
    const subject = input("mail-subject", "Subject", 30);
    const message = el("textarea", {id: "mail-message", rows: 3, maxlength: 1027, placeholder: "Message"});
    return el("section", {id: "mail-panel", class: "panel"}, el("h2", {text: "Mail to the operator"}),
              el("div", {class: "actions"}, from, to, subject), message,
              el("div", {class: "actions"}, el("button", {id: "mail-send", type: "button", text: "Send mail",
                onclick: () => run({op: "Mail", from: from.value, to: to.value, subject: subject.value,
                                    message: message.value})})));
  }

  // The commands that wait, and the directory whole (the fleet's rows
  // leave out its programs).
  async function refresh() {
    try {
      const fresh = await api.machine(name);
      pending = fresh.pending || [];
      const known = live.get(name);
      if (!known || !known.directory || !known.directory.programs) {
        live.take(fresh);
        drawDirectory();
      }
    } catch (error) {
      pending = [];
    }
    drawHead();
  }

  async function drawHistory() {
    try {
      const page = await api.history(new URLSearchParams({machine: name, limit: "20"}).toString());
      fill(past, el("h2", {text: "History"}), historyTable(page.results, false),
           el("a", {href: `#/history?machine=${encodeURIComponent(name)}`, text: `All of ${name}'s history`}));
    } catch (error) {
      fill(past, el("h2", {text: "History"}), notice(error.message));
    }
  }

  drawHead();
  drawDirectory();
  refresh();
  drawHistory();
  return live.watch((kind, machine) => {
    if (kind === "load" || machine === name) drawHead();
    if (kind === "load" || (machine === name && kind === "directory")) drawDirectory();
    if (machine === name && kind === "result") {
      drawHistory();
      refresh();
    }
  });
}
