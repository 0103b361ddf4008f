#include "web/roles.h"

#include "service/name_table.h"

namespace tessaly::web {

namespace {

using service::Op;

constexpr service::NameTable<Role, 3> kNames = {{
    {Role::kViewer, "viewer"},
    {Role::kOperator, "operator"},
    {Role::kProgrammer, "programmer"},
}};

// What reaches into the controller's memory is the programmer's; what only
// reads it, or writes to the operator's screen, the operator's.
constexpr std::array<std::pair<Op, Role>, 9> kOpRoles = {{
    {Op::kSendProgramAndSetup, Role::kProgrammer},
    {Op::kReceiveDirectory, Role::kOperator},
    {Op::kReceiveProgramAndSetup, Role::kOperator},
    {Op::kDeleteSingleProgramAndSetup, Role::kProgrammer},
    {Op::kDeleteMutiProgramsAndSetup, Role::kProgrammer},
    {Op::kSendJobSchedule, Role::kProgrammer},
    {Op::kReceiveJobSchedule, Role::kOperator},
    {Op::kWriteJobSchedule, Role::kProgrammer},
    {Op::kMail, Role::kOperator},
}};

}  // namespace

std::string_view RoleName(Role role) { return service::NameIn(kNames, role); }

std::optional<Role> RoleNamed(std::string_view name) { return service::ValueNamed(kNames, name); }

Role RoleFor(Op op) {
  for (const auto& [named, role] : kOpRoles) {
    if (named == op) return role;
  }
  return Role::kProgrammer;
}

}  // namespace tessaly::web
