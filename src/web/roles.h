// Who may do what: each role may do what the one before it may, and more.
//   viewer      sees everything
//   operator    receives (directory, programs, the job schedule), mails,
//               cancels
//   programmer  sends programs and schedules, deletes, writes schedules
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "service/command.h"

namespace tessaly::web {

enum class Role { kViewer, kOperator, kProgrammer };

std::string_view RoleName(Role role);
std::optional<Role> RoleNamed(std::string_view name);

// The least role that may run `op`, and cancel a command.
Role RoleFor(service::Op op);
inline constexpr Role kCancelRole = Role::kOperator;

inline bool MayDo(Role role, Role needed) { return role >= needed; }

}  // namespace tessaly::web
