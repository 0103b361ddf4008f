// What each role may do, as the console checks it: the page shows only
// what the user may do (the server refuses the rest whatever the page shows).
const rank = {viewer: 0, operator: 1, programmer: 2};
const needs = {
  SendProgramAndSetup: "programmer",
  ReceiveDirectory: "operator",
  ReceiveProgramAndSetup: "operator",
  DeleteSingleProgramAndSetup: "programmer",
  DeleteMutiProgramsAndSetup: "programmer",
  SendJobSchedule: "programmer",
  ReceiveJobSchedule: "operator",
  WriteJobSchedule: "programmer",
  Mail: "operator",
  cancel: "operator",
};

export function may(role, action) {
  return (rank[role] ?? -1) >= rank[needs[action]];
}
