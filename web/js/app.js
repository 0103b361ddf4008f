// The page: its views by address (#/ the fleet, #/machines/NAME a machine,
// #/history the history), the login when there is no session, the user's
// name and role in the corner, and the event stream while logged in.
import * as api from "./api.js";
import {fill, notice} from "./dom.js";
import * as fleet from "./fleet.js";
import * as history from "./history.js";
import * as live from "./live.js";
import * as login from "./login.js";
import * as machine from "./machine.js";

const view = document.getElementById("view");
let session = null;
let leave = () => {};

function corner() {
  const who = document.getElementById("who");
  who.hidden = !session;
  document.getElementById("nav").hidden = !session;
  if (!session) return;
  document.getElementById("who-name").textContent = session.user;
  document.getElementById("who-role").textContent = session.role;
}

function route() {
  leave();
  leave = () => {};
  if (!session) return;
  const hash = location.hash.replace(/^#/, "") || "/";
  const [path, query = ""] = hash.split("?");
  const parts = path.split("/").filter(Boolean);
  for (const link of document.querySelectorAll("#nav a")) {
    link.classList.toggle("here", link.dataset.view === (parts[0] === "history" ? "history" : "fleet"));
  }
  if (parts.length === 0) leave = fleet.show(view);
  else if (parts[0] === "machines" && parts.length === 2) leave = machine.show(view, decodeURIComponent(parts[1]), session);
  else if (parts[0] === "history") leave = history.show(view, query);
  else fill(view, notice(`There is no page ${hash}.`, "info"));
}

async function loggedIn(who) {
  session = who;
  corner();
  await live.start();
  route();
}

function askToLogIn() {
  leave();
  leave = () => {};
  session = null;
  live.stop();
  corner();
  login.show(view, loggedIn);
}

// A session that ended (logged out elsewhere, the console restarted).
api.whenLoggedOut(() => session && askToLogIn());
window.addEventListener("hashchange", route);
document.getElementById("logout").addEventListener("click", async () => {
  try {
    await api.logout();
  } finally {
    askToLogIn();
  }
});
live.watch((kind, name, up) => {
  if (kind === "connection") document.getElementById("live").hidden = !up;
});

api.session().then(loggedIn, askToLogIn);
