// How figures and times are shown.

export function bytes(count) {
  if (count === null || count === undefined) return "";
  if (count < 10000) return `${count} B`;
  if (count < 10000000) return `${(count / 1024).toFixed(1)} kB`;
  return `${(count / 1048576).toFixed(1)} MB`;
}

export function seconds(total) {
  if (total === null || total === undefined) return "";
  const s = Math.max(0, Math.round(total));
  const minutes = Math.floor(s / 60);
  return minutes ? `${minutes}:${String(s % 60).padStart(2, "0")}` : `${s} s`;
}

// "2026-12-26T10:00:00Z" as the browser's local time, to the second.
export function when(iso) {
  if (!iso) return "";
  const date = new Date(iso);
  if (Number.isNaN(date.getTime())) return iso;
  return date.toLocaleString(undefined, {year: "numeric", month: "2-digit", day: "2-digit",
                                         hour: "2-digit", minute: "2-digit", second: "2-digit"});
}

// How long ago, briefly: "5 s", "3 min", "2 h", "4 d".
export function ago(iso, now = Date.now()) {
  if (!iso) return "";
  const s = Math.max(0, (now - new Date(iso).getTime()) / 1000);
  if (s < 60) return `${Math.round(s)} s`;
  if (s < 3600) return `${Math.round(s / 60)} min`;
  if (s < 86400) return `${Math.round(s / 3600)} h`;
  return `${Math.round(s / 86400)} d`;
}
