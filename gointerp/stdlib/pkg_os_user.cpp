// This file implements the natives of package os/user over the system's user and group
// database (getpwnam_r and friends, so NSS sources count as they do for a cgo Go program).
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <tuple>
#include <vector>

#include "gointerp/stdlib/os_natives.h"
#include "gointerp/stdlib/packages_list.h"

namespace gointerp::stdlib {

namespace {

// A user as (found, uid, gid, username, gecos, home); errno when the lookup itself failed.
using UserResult = std::tuple<bool, std::string, std::string, std::string, std::string, std::string, int64_t>;
using GroupResult = std::tuple<bool, std::string, std::string, int64_t>;

// Calls a reentrant lookup, growing its buffer while it reports ERANGE.
template <class Rec, class F>
int lookupWithBuffer(Rec& rec, Rec*& found, std::vector<char>& buf, F call) {
  buf.resize(1024);
  for (;;) {
    int rc = call(&rec, buf.data(), buf.size(), &found);
    if (rc != ERANGE || buf.size() >= (1u << 24)) return rc;
    buf.resize(buf.size() * 2);
  }
}

UserResult userOf(bool byName, std::string name, int64_t uid) {
  passwd rec{};
  passwd* found = nullptr;
  std::vector<char> buf;
  int rc = lookupWithBuffer(rec, found, buf, [&](passwd* r, char* b, size_t n, passwd** out) {
    return byName ? ::getpwnam_r(name.c_str(), r, b, n, out) : ::getpwuid_r(uid_t(uid), r, b, n, out);
  });
  if (rc != 0 && rc != ENOENT && rc != ESRCH && rc != EBADF && rc != EPERM) return {false, "", "", "", "", "", rc};
  if (!found) return {false, "", "", "", "", "", 0};
  return {true, std::to_string(found->pw_uid), std::to_string(found->pw_gid), found->pw_name ? found->pw_name : "",
          found->pw_gecos ? found->pw_gecos : "", found->pw_dir ? found->pw_dir : "", 0};
}

GroupResult groupOf(bool byName, std::string name, int64_t gid) {
  group rec{};
  group* found = nullptr;
  std::vector<char> buf;
  int rc = lookupWithBuffer(rec, found, buf, [&](group* r, char* b, size_t n, group** out) {
    return byName ? ::getgrnam_r(name.c_str(), r, b, n, out) : ::getgrgid_r(gid_t(gid), r, b, n, out);
  });
  if (rc != 0 && rc != ENOENT && rc != ESRCH && rc != EBADF && rc != EPERM) return {false, "", "", rc};
  if (!found) return {false, "", "", 0};
  return {true, std::to_string(found->gr_gid), found->gr_name ? found->gr_name : "", 0};
}

// The ids of the groups the user belongs to; (ids, errno).
std::pair<std::vector<std::string>, int64_t> groupIds(std::string username, int64_t gid) {
  std::vector<gid_t> groups(64);
  for (;;) {
    int n = int(groups.size());
    if (::getgrouplist(username.c_str(), gid_t(gid), groups.data(), &n) >= 0) {
      std::vector<std::string> out;
      for (int i = 0; i < n; ++i) out.push_back(std::to_string(groups[size_t(i)]));
      return {out, 0};
    }
    if (n <= int(groups.size()) || n > (1 << 16)) return {{}, EINVAL};
    groups.resize(size_t(n));
  }
}

void userNatives(bind::Registry& r) {
  r.fn("lookupUserByName", [](std::string name) { return userOf(true, std::move(name), 0); });
  r.fn("lookupUserByID", [](int64_t uid) { return userOf(false, "", uid); });
  r.fn("lookupGroupByName", [](std::string name) { return groupOf(true, std::move(name), 0); });
  r.fn("lookupGroupByID", [](int64_t gid) { return groupOf(false, "", gid); });
  r.fn("groupIds", groupIds);
  r.fn("getuid", [] { return int64_t(::getuid()); });
  r.fn("errnoText", [](int64_t e) { return errnoGoText(int(e)); });
}

}  // namespace

PackageSource osUserPackage() { return embeddedPackage("os/user", userNatives); }

}  // namespace gointerp::stdlib
