/*
 * Adds, removes and lists the logins in the users file. RunUserCommand loads the whole list first
 * and passes it to the branch that the second word names. Add and Remove work on their own copy of
 * the list and write all of it back through Save, while List only prints. Wrong words or a failed
 * password prompt end a branch before Save, so the file is then left as it was. The functions
 * return the process's exit status directly, which lets a failure be reported and returned in one
 * statement.
 */
#include "user_command.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <optional>

#include "web/passwords.h"
#include "web/users_file.h"

namespace tessaly::web_tool {

namespace {

using web::User;

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

int Usage(const std::string& problem) {
  std::cerr << "tessaly-dnc-web: " << problem
            << "\nusage: tessaly-dnc-web --config FILE user add NAME --role viewer|operator|programmer\n"
               "       tessaly-dnc-web --config FILE user remove NAME\n"
               "       tessaly-dnc-web --config FILE user list\n";
  return kExitUsage;
}

// A line typed on the terminal without showing it.
std::optional<std::string> AskHidden(const std::string& prompt) {
  // The prompt goes to the terminal device, not to standard output, so redirecting the output
  // neither hides the prompt nor mixes it into the result.
  std::ofstream tty("/dev/tty");
  tty << prompt << std::flush;
  termios before{};
  // When the settings cannot be read, nothing is changed and nothing is restored below; the line
  // is then read with whatever echo is in force.
  const bool hidden = ::tcgetattr(STDIN_FILENO, &before) == 0;
  if (hidden) {
    termios quiet = before;
    // Only the echo is turned off, so line editing such as backspace still works. TCSAFLUSH also
    // discards input typed before the switch.
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  std::string line;
  const bool read = static_cast<bool>(std::getline(std::cin, line));
  // Restored before the result of the read is looked at, so that end of input does not leave the
  // person's shell without echo.
  if (hidden) ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &before);
  tty << "\n";
  if (!read) return std::nullopt;
  return line;
}

// The new password: the first line of standard input, or asked twice on a
// terminal.
std::optional<std::string> NewPassword() {
  std::optional<std::string> password;
  if (::isatty(STDIN_FILENO)) {
    password = AskHidden("password: ");
    // If the second reading meets end of input it gives nothing, which compares unequal to the
    // first password and is reported as a difference.
    if (password && AskHidden("again: ") != password) {
      std::cerr << "tessaly-dnc-web: the passwords differ\n";
      return std::nullopt;
    }
  } else {
    std::string line;
    if (std::getline(std::cin, line)) password = line;
  }
  // getline strips only the line feed, so a line from a file with CR LF ends still carries its CR.
  // A line holding nothing but a CR becomes empty here and is refused below.
  if (password && password->ends_with('\r')) password->pop_back();
  if (!password || password->empty()) {
    std::cerr << "tessaly-dnc-web: no password given\n";
    return std::nullopt;
  }
  return password;
}

int Save(const std::string& path, const std::vector<User>& users) {
  std::string error;
  if (web::SaveUsers(path, users, error)) return 0;
  std::cerr << "tessaly-dnc-web: " << error << "\n";
  return kExitFailed;
}

int Add(const std::string& path, std::vector<User> users, const std::vector<std::string>& words) {
  // Five words in a fixed order, such as: user add anna --role viewer. The name is words[2] and
  // the role words[4].
  if (words.size() != 5 || words[3] != "--role") return Usage("user add takes NAME --role ROLE");
  if (const auto problem = web::UserNameProblem(words[2])) return Usage(*problem);
  const std::optional<web::Role> role = web::RoleNamed(words[4]);
  if (!role) return Usage("the role must be viewer, operator or programmer, not " + words[4]);
  // Asked for only once the name and role are accepted, so nobody types a password twice for a
  // command that is then refused.
  const std::optional<std::string> password = NewPassword();
  if (!password) return kExitFailed;
  const std::optional<std::string> hash = web::HashPassword(*password);
  if (!hash) {
    std::cerr << "tessaly-dnc-web: the password could not be hashed (memory)\n";
    return kExitFailed;
  }
  // An entry of the same name goes first, so adding an existing user replaces the role and
  // password and does not make a second entry.
  std::erase_if(users, [&](const User& user) { return user.name == words[2]; });
  users.push_back(User{words[2], *role, *hash});
  std::ranges::sort(users, {}, &User::name);
  return Save(path, users);
}

int Remove(const std::string& path, std::vector<User> users, const std::vector<std::string>& words) {
  if (words.size() != 3) return Usage("user remove takes NAME");
  // A count of zero means the name was not there; the file is then not rewritten and the status is
  // 1.
  if (std::erase_if(users, [&](const User& user) { return user.name == words[2]; }) == 0) {
    std::cerr << "tessaly-dnc-web: no user " << words[2] << " in " << path << "\n";
    return kExitFailed;
  }
  return Save(path, users);
}

int List(const std::vector<User>& users, const std::vector<std::string>& words) {
  if (words.size() != 2) return Usage("user list takes nothing more");
  for (const User& user : users) std::cout << user.name << "  " << web::RoleName(user.role) << "\n";
  return 0;
}

}  // namespace

int RunUserCommand(const std::string& users_file, const std::vector<std::string>& words) {
  if (words.size() < 2) return Usage("user needs add, remove or list");
  // Loading comes before the command word is looked at, so an unreadable file gives status 1 even
  // when that word is unknown.
  web::LoadedUsers loaded = web::LoadUsers(users_file);
  if (!loaded.users) {
    std::cerr << "tessaly-dnc-web: " << loaded.error << "\n";
    return kExitFailed;
  }
  if (words[1] == "add") return Add(users_file, *loaded.users, words);
  if (words[1] == "remove") return Remove(users_file, *loaded.users, words);
  if (words[1] == "list") return List(*loaded.users, words);
  return Usage("unknown user command " + words[1]);
}

}  // namespace tessaly::web_tool
