// The console's API as the page uses it. A 401 anywhere means the session
// ended: the page asks to log in again.

export class ApiError extends Error {
  constructor(status, message) {
    super(message);
    this.status = status;
  }
}

let onLoggedOut = () => {};
export function whenLoggedOut(handler) {
  onLoggedOut = handler;
}

async function request(method, path, body) {
  const options = {method, headers: {}, credentials: "same-origin"};
  if (body !== undefined) {
    options.headers["Content-Type"] = "application/json";
    options.body = JSON.stringify(body);
  }
  const response = await fetch(path, options);
  if (response.status === 401 && path !== "/api/login") onLoggedOut();
  if (!response.ok) {
    let message = `${response.status} ${response.statusText}`;
    try {
      message = (await response.json()).error || message;
    } catch (ignored) { /* not JSON */ }
    throw new ApiError(response.status, message);
  }
  return response;
}

export const get = async (path) => (await request("GET", path)).json();
export const post = async (path, body = {}) => (await request("POST", path, body)).json();
export const getBytes = async (path) => (await request("GET", path)).blob();

export const session = () => get("/api/session");
export const login = (user, password) => post("/api/login", {user, password});
export const logout = () => post("/api/logout");
export const machines = () => get("/api/machines");
export const machine = (name) => get(`/api/machines/${encodeURIComponent(name)}`);
export const command = (id) => get(`/api/commands/${encodeURIComponent(id)}`);
export const history = (query) => get(`/api/history?${query}`);

// Publishes a command (without id) for `name`; its id.
export async function send(name, body) {
  return (await post(`/api/machines/${encodeURIComponent(name)}/commands`, body)).id;
}

export function cancel(name, id) {
  return post(`/api/machines/${encodeURIComponent(name)}/commands/${encodeURIComponent(id)}/cancel`);
}
