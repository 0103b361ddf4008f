// The login form; `done(session)` once the console took the password.
import * as api from "./api.js";
import {el, fill, notice} from "./dom.js";

export function show(view, done) {
  const user = el("input", {id: "login-user", name: "user", autocomplete: "username", required: true});
  const password = el("input", {id: "login-password", name: "password", type: "password",
                                autocomplete: "current-password", required: true});
  const said = el("div", {id: "login-notice"});
  const form = el("form", {id: "login", class: "login"},
                  el("h1", {text: "Log in"}),
                  el("label", {for: "login-user", text: "User"}), user,
                  el("label", {for: "login-password", text: "Password"}), password,
                  el("button", {type: "submit", text: "Log in"}), said);
  form.addEventListener("submit", async (event) => {
    event.preventDefault();
    try {
      done(await api.login(user.value, password.value));
    } catch (error) {
      fill(said, notice(error.message));
      password.value = "";
    }
  });
  fill(view, form);
  user.focus();
}
