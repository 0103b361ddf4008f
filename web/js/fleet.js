// The fleet: one card a machine, by name, with a filter box; each card
// kept up to date by the event stream.
import {el, fill} from "./dom.js";
import * as format from "./format.js";
import * as live from "./live.js";

// The badge of a machine's state: its colour, and what it says.
export function badge(machine) {
  const link = machine.link || "unknown";
  const words = {
    idle: "idle",
    busy: "busy",
    down: "down",
    offline: "offline",
    unknown: "no state",
  }[link] || link;
  const title = link === "down" ? machine.reason : link === "offline" ? `since ${format.when(machine.since)}` : "";
  return el("span", {class: `badge ${link}`, title, text: words});
}

// "43% · 512 B of 1185 B · 8.3 kB/s · 0 s left"
export function progressWords(progress) {
  const parts = [];
  if (progress.size > 0) {
    parts.push(`${Math.min(100, Math.floor((100 * progress.bytes) / progress.size))}%`,
               `${format.bytes(progress.bytes)} of ${format.bytes(progress.size)}`);
  } else {
    parts.push(format.bytes(progress.bytes));
  }
  if (progress.rate) parts.push(`${format.bytes(progress.rate)}/s`);
  if (progress.eta_s !== null && progress.eta_s !== undefined) parts.push(`${format.seconds(progress.eta_s)} left`);
  return parts.join(" · ");
}

export function progressBar(progress) {
  return el("progress", {class: "transfer", max: Math.max(progress.size, 1),
                         value: progress.size > 0 ? Math.min(progress.bytes, progress.size) : 0});
}

// The controller's memory left, from its last directory, as a bar.
export function memoryBar(directory) {
  if (!directory || directory.memory === undefined) return null;
  const used = (directory.programs || []).reduce((sum, program) => sum + (program.size || 0), 0);
  const total = directory.memory + used;
  return el("meter", {class: "memory", min: 0, max: Math.max(total, 1), low: total * 0.1, optimum: total,
                      value: directory.memory, title: `${format.bytes(directory.memory)} left`});
}

// Ops as a card has room to say them.
const shortOps = {
  SendProgramAndSetup: "send",
  ReceiveDirectory: "directory",
  ReceiveProgramAndSetup: "receive",
  DeleteSingleProgramAndSetup: "delete",
  DeleteMutiProgramsAndSetup: "delete",
  SendJobSchedule: "send job",
  ReceiveJobSchedule: "receive job",
  WriteJobSchedule: "write job",
  Mail: "mail",
};

function card(machine) {
  const body = [el("div", {class: "card-top"}, el("a", {class: "name", href: `#/machines/${encodeURIComponent(machine.machine)}`,
                                                       text: machine.machine}), badge(machine))];
  if (machine.link === "down" && machine.reason) body.push(el("div", {class: "reason", text: machine.reason}));
  if (machine.link === "offline") body.push(el("div", {class: "reason", text: `since ${format.when(machine.since)}`}));
  if (machine.link === "busy") {
    const progress = machine.progress;
    const doing = [shortOps[machine.op] || machine.op, progress && progress.program].filter(Boolean).join(" ");
    body.push(el("div", {class: "running", title: progress ? progressWords(progress) : machine.op, text: doing}));
    if (progress) {
      body.push(progressBar(progress), el("div", {class: "figures", title: progressWords(progress),
                                                   text: progressWords(progress)}));
    }
  }
  const result = machine.last_result;
  if (result) {
    const program = (result.programs || []).map((p) => p.name).join(" ");
    const outcome = result.outcome === "completed" ? "\u2714" : result.outcome;
    body.push(el("div", {class: `last ${result.outcome}`,
                         title: `${result.op} ${result.outcome}${result.reason ? ": " + result.reason : ""}`,
                         text: `${outcome} ${shortOps[result.op] || result.op} ${program} ${format.ago(result.ended)}`}));
  }
  const memory = memoryBar(machine.directory);
  if (memory) body.push(memory);
  return el("article", {class: "card", "data-machine": machine.machine}, body);
}

export function show(view) {
  const filter = el("input", {id: "fleet-filter", type: "search", placeholder: "Filter machines",
                              "aria-label": "Filter machines"});
  const grid = el("section", {id: "fleet", class: "fleet"});
  const count = el("span", {class: "count"});
  const cards = new Map();

  const shown = (machine) => machine.machine.toLowerCase().includes(filter.value.trim().toLowerCase());
  const drawAll = () => {
    cards.clear();
    const machines = live.all();
    fill(grid, machines.filter(shown).map((machine) => {
      const drawn = card(machine);
      cards.set(machine.machine, drawn);
      return drawn;
    }));
    count.textContent = `${cards.size} of ${machines.length} machines`;
  };
  const redraw = (name) => {
    const old = cards.get(name);
    if (!old) return drawAll();
    const fresh = card(live.get(name));
    old.replaceWith(fresh);
    cards.set(name, fresh);
  };
  filter.addEventListener("input", drawAll);
  fill(view, el("div", {class: "toolbar"}, filter, count), grid);
  drawAll();
  return live.watch((kind, name) => {
    if (kind === "load") drawAll();
    else if (name) redraw(name);
  });
}
