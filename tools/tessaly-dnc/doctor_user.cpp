/*
 * Decides whose permissions the doctor checks, and explains the choice. ChooseDoctorUser tries a
 * user given by option first, then the account in the machine's service unit, then whoever runs
 * the doctor. Named and OfService look the account up and return either an opener with an
 * explanatory finding, or a problem and no opener. Callers must therefore test the opener before
 * using it.
 */
#include "doctor_user.h"

#include "platform/user_identity.h"
#include "service_unit.h"
#include "unit_account.h"

namespace tessaly::host {

namespace {

using Level = Finding::Level;

std::string Joined(const std::vector<std::string>& words, const std::string& between) {
  std::string joined;
  // The separator goes in only once something is there: dialout and tty joined by a space give
  // "dialout tty", with none at either end.
  for (const std::string& word : words) joined += (joined.empty() ? "" : between) + word;
  return joined;
}

DoctorUser Named(const std::string& user) {
  std::string why;
  // No group and no supplementary groups are passed, so only those of the user database count, as
  // the finding below says.
  const std::optional<platform::Identity> identity = platform::UserIdentity(user, "", {}, why);
  if (!identity) {
    return {std::nullopt, Finding{Level::kProblem, "--user " + user + ": " + why,
                                  "give the user that opens the port"}};
  }
  return {Opener{*identity}, Finding{Level::kOk,
                                     "checked for " + user +
                                         " (--user), in the groups the user database gives",
                                     ""}};
}

// How the unit's files give its account, e.g. "User= in /lib/...; SupplementaryGroups=dialout".
std::string Source(const UnitAccount& account) {
  // An empty user_from means that no User= line was found; the text then names the unit file that
  // was searched.
  std::string source = account.user_from.empty()
                           ? "no User= in " + account.unit_file + " or its drop-ins"
                           : "User= in " + account.user_from;
  if (!account.group.empty()) source += "; Group=" + account.group;
  if (!account.supplementary_groups.empty()) {
    source += "; SupplementaryGroups=" + Joined(account.supplementary_groups, " ");
  }
  return source;
}

DoctorUser OfService(const ServiceUnit& unit, const UnitAccount& account) {
  std::string why;
  // The unit's own Group= and SupplementaryGroups= are passed too, because they can give the
  // service access that the user's login groups do not.
  const std::optional<platform::Identity> identity = platform::UserIdentity(
      account.user, account.group, account.supplementary_groups, why);
  if (!identity) {
    return {std::nullopt,
            Finding{Level::kProblem,
                    unit.name + " runs as " + account.user + " (" + Source(account) + "): " + why,
                    "install the package tessalydnc-service, which makes its user, or mend the "
                    "unit: sudo systemctl edit " + unit.name}};
  }
  // The opener carries the restart command because a running process keeps the groups it started
  // with; a new group membership reaches the service only after a restart.
  return {Opener{*identity, "restart the service: " + RestartCommand(unit)},
          Finding{Level::kOk,
                  "checked for " + account.user + ", as " + unit.name + " runs (" +
                      Source(account) + ")",
                  ""}};
}

}  // namespace

DoctorUser ChooseDoctorUser(const HostOptions& options) {
  // The named user wins even when a machine file is given as well.
  if (!options.user.empty()) return Named(options.user);
  const platform::Identity me = platform::CurrentIdentity();
  // Without a machine file there is no choice to explain, so no finding goes with the opener.
  if (options.machine_file.empty()) return {Opener{me}, std::nullopt};
  const std::optional<ServiceUnit> unit = MachineService(options.machine_file);
  // Makes the root end in one slash so that paths can be appended: an empty root becomes "/", and
  // "/mnt/image" becomes "/mnt/image/".
  const std::string root =
      options.system_root.ends_with('/') ? options.system_root : options.system_root + "/";
  const std::optional<UnitAccount> account =
      unit ? AccountOfUnit(root, unit->name) : std::nullopt;
  // Reached both when the machine file leads to no service and when that service has no unit file.
  // The check goes on for the current user, with a note and not a problem.
  if (!account) {
    const std::string name = unit ? unit->name : "for " + options.machine_file;
    return {Opener{me},
            Finding{Level::kNote,
                    "no unit " + name + " in " + Joined(UnitDirectories(), ", ") +
                        ": checked for " + me.user + ", who runs the doctor",
                    "to check for the user the service will run as, give --user NAME"}};
  }
  // Both values are set here, since an account is looked up only when there is a unit.
  return OfService(*unit, *account);
}

}  // namespace tessaly::host
