// The fleet as the page knows it: loaded once from /api/machines, then
// kept up to date by the console's event stream (state, progress, result,
// directory), never by reloading. Views subscribe to the changes.
import * as api from "./api.js";

const machines = new Map();  // name -> the API's row
const watchers = new Set();
const resultWaiters = new Map();  // command id -> resolve
let stream = null;

export function all() {
  return [...machines.values()].sort((a, b) => a.machine.localeCompare(b.machine));
}

export function get(name) {
  return machines.get(name);
}

// One machine's row as /api/machines/NAME gives it (its directory whole).
export function take(fresh) {
  const {pending, ...row} = fresh;
  machines.set(fresh.machine, row);
}

// handler(kind, machine, data): kind "load", "state", "progress", "result",
// "directory" or "connection".
export function watch(handler) {
  watchers.add(handler);
  return () => watchers.delete(handler);
}

function tell(kind, name, data) {
  for (const handler of watchers) handler(kind, name, data);
}

function row(name) {
  if (!machines.has(name)) {
    machines.set(name, {machine: name, link: null, command: null, op: null, reason: null, since: null,
                        progress: null, last_result: null, directory: null});
  }
  return machines.get(name);
}

const apply = {
  state(data) {
    Object.assign(row(data.machine), {link: data.link, command: data.command, op: data.op,
                                      reason: data.reason, since: data.since});
    if (data.link !== "busy") row(data.machine).progress = null;
  },
  progress(data) {
    row(data.machine).progress = data;
  },
  result(data) {
    const machine = row(data.machine);
    machine.last_result = data;
    if (machine.progress && machine.progress.id === data.id) machine.progress = null;
    const waiter = resultWaiters.get(data.id);
    if (waiter) {
      resultWaiters.delete(data.id);
      waiter(data);
    }
  },
  directory(data) {
    const {machine, ...payload} = data;
    row(machine).directory = payload;
  },
};

// The result of command `id`, from the stream or, should it have come
// before the page waited, from the API.
export function resultOf(id) {
  return new Promise((resolve) => {
    resultWaiters.set(id, resolve);
    api.command(id).then((known) => {
      if (known.outcome && resultWaiters.has(id)) {
        resultWaiters.delete(id);
        resolve(known);
      }
    }).catch(() => {});
  });
}

export async function start() {
  stop();
  stream = new EventSource("/api/events");
  for (const kind of Object.keys(apply)) {
    stream.addEventListener(kind, (event) => {
      const data = JSON.parse(event.data);
      apply[kind](data);
      tell(kind, data.machine, data);
    });
  }
  stream.addEventListener("open", async () => {
    // Whatever came while the stream was down is in the API's rows.
    for (const fresh of await api.machines()) machines.set(fresh.machine, fresh);
    tell("connection", null, true);
    tell("load", null, null);
  });
  stream.addEventListener("error", () => tell("connection", null, false));
  for (const fresh of await api.machines()) machines.set(fresh.machine, fresh);
  tell("load", null, null);
}

export function stop() {
  if (stream) stream.close();
  stream = null;
  machines.clear();
}
