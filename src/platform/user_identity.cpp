/*
 * Turns a user name and group names into numeric ids, giving up at the first name not found. Find
 * returns an entry whose strings lie in the caller's buffer, so both must outlive its use. The
 * primary group is settled first, because it heads the membership list that the extra groups are
 * then appended to.
 */
#include "platform/user_identity.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>

namespace tessaly::platform {

namespace {

// An entry of the user or the group database by the reentrant call
// `look_up`, its strings in `buffer`, grown while the entry does not fit
// (a group of many members); nothing when there is none.
template <typename Entry, typename LookUp>
const Entry* Find(Entry& entry, std::vector<char>& buffer, LookUp look_up) {
  constexpr std::size_t kLargest = std::size_t{1} << 24;
  // Doubling from 4096 up to kLargest makes 13 tries at most, so a lookup that keeps answering
  // ERANGE still ends.
  for (std::size_t size = 4096; size <= kLargest; size *= 2) {
    buffer.resize(size);
    Entry* found = nullptr;
    const int rc = look_up(&entry, buffer.data(), buffer.size(), &found);
    // A lookup that succeeds without a match leaves `found` null, so callers see a missing entry
    // and a failed lookup alike.
    if (rc != ERANGE) return rc == 0 ? found : nullptr;
  }
  return nullptr;
}

std::optional<gid_t> GroupId(const std::string& name) {
  group entry{};
  std::vector<char> buffer;
  const group* found = Find(entry, buffer, [&name](group* e, char* b, std::size_t n, group** f) {
    return ::getgrnam_r(name.c_str(), e, b, n, f);
  });
  if (found == nullptr) return std::nullopt;
  return found->gr_gid;
}

// The groups the database makes `user` a member of, `primary` first.
std::vector<unsigned> MemberGroups(const std::string& user, gid_t primary) {
  int count = 32;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  // When 32 slots are too few, the call fails and puts the number needed in `count`, which sizes
  // the second try. If that fails too, only the primary remains.
  if (::getgrouplist(user.c_str(), primary, groups.data(), &count) < 0) {
    groups.resize(static_cast<std::size_t>(count));
    if (::getgrouplist(user.c_str(), primary, groups.data(), &count) < 0) count = 0;
  }
  // Drops the unused slots, whose zeros would otherwise read as group 0.
  groups.resize(static_cast<std::size_t>(count));
  std::vector<unsigned> identity_groups = {primary};
  for (const gid_t gid : groups) {
    // The list normally contains the primary as well: primary 100 with 20, 100, 27 gives 100, 20,
    // 27.
    if (gid != primary) identity_groups.push_back(gid);
  }
  return identity_groups;
}

}  // namespace

std::optional<Identity> UserIdentity(const std::string& name, const std::string& group,
                                     const std::vector<std::string>& extra_groups,
                                     std::string& why) {
  passwd entry{};
  std::vector<char> buffer;
  const passwd* found =
      Find(entry, buffer, [&name](passwd* e, char* b, std::size_t n, passwd** f) {
        return ::getpwnam_r(name.c_str(), e, b, n, f);
      });
  if (found == nullptr) {
    why = "no user " + name + " on this machine";
    return std::nullopt;
  }
  gid_t primary = found->pw_gid;
  if (!group.empty()) {
    const std::optional<gid_t> gid = GroupId(group);
    if (!gid) {
      why = "no group " + group + " on this machine";
      return std::nullopt;
    }
    primary = *gid;
  }
  // `found` is still valid here, as GroupId works in a buffer of its own.
  Identity identity{found->pw_uid, MemberGroups(name, primary), name};
  for (const std::string& extra : extra_groups) {
    const std::optional<gid_t> gid = GroupId(extra);
    if (!gid) {
      why = "no group " + extra + " on this machine";
      return std::nullopt;
    }
    identity.groups.push_back(*gid);
  }
  return identity;
}

}  // namespace tessaly::platform
