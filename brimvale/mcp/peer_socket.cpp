// Who is at the other end of a loopback TCP connection: socket diagnostics first, /proc/net as the fallback.
#include "brimvale/mcp/peer_socket.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string_view>

#include "brimvale/internal/owned_fd.h"

namespace brimvale::mcp {
namespace {

// An address in the kernel's byte order, for either family.
struct Address {
  int family = AF_INET;
  // Zeroed, so the three words IPv4 leaves unused are still defined when `diag_lookup` copies all
  // four.
  std::array<std::uint32_t, 4> words{};  // network byte order; IPv4 uses the first word
};

std::optional<Address> parse_address(const std::string& text) {
  Address a;
  in_addr v4{};
  if (::inet_pton(AF_INET, text.c_str(), &v4) == 1) {
    a.words[0] = v4.s_addr;
    return a;
  }
  in6_addr v6{};
  if (::inet_pton(AF_INET6, text.c_str(), &v6) == 1) {
    a.family = AF_INET6;
    std::memcpy(a.words.data(), &v6, sizeof v6);
    return a;
  }
  return std::nullopt;
}

// The same IPv4 address as an IPv4-mapped IPv6 address (a dual-stack client's view of it).
Address mapped_v6(const Address& v4) {
  Address a;
  a.family = AF_INET6;
  a.words = {0, 0, htonl(0xffff), v4.words[0]};
  return a;
}

using internal::OwnedFd;

// `absent` is an answer, while `unavailable` means the source could not be asked or gave no usable
// reply. Only the latter makes `find_peer_socket` turn to /proc/net.
enum class Lookup { found, absent, unavailable };

// One exact lookup of the socket `src` -> `dst` through NETLINK_SOCK_DIAG.
Lookup diag_lookup(const Address& src, int src_port, const Address& dst, int dst_port, PeerSocket& out) {
  OwnedFd sock(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
  if (sock.get() < 0) return Lookup::unavailable;
  struct {
    nlmsghdr header;
    inet_diag_req_v2 request;
  } message{};
  message.header.nlmsg_len = sizeof message;
  message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  // Without a dump flag the kernel looks up the one socket named by the id below instead of
  // listing all of them.
  message.header.nlmsg_flags = NLM_F_REQUEST;
  message.request.sdiag_family = static_cast<std::uint8_t>(src.family);
  message.request.sdiag_protocol = IPPROTO_TCP;
  message.request.idiag_states = ~0u;
  // The id holds ports in network order, unlike `proc_address`, which prints the port as a plain
  // number.
  message.request.id.idiag_sport = htons(static_cast<std::uint16_t>(src_port));
  message.request.id.idiag_dport = htons(static_cast<std::uint16_t>(dst_port));
  std::memcpy(message.request.id.idiag_src, src.words.data(), sizeof message.request.id.idiag_src);
  std::memcpy(message.request.id.idiag_dst, dst.words.data(), sizeof message.request.id.idiag_dst);
  // The caller knows only addresses and ports, so the kernel is told not to compare a socket
  // cookie.
  message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
  message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(sock.get(), &message, sizeof message, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0) {
    return Lookup::unavailable;
  }
  // Aligned because the bytes are read in place as netlink headers.
  alignas(nlmsghdr) char buffer[8192];
  for (;;) {
    ssize_t n = ::recv(sock.get(), buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Lookup::unavailable;
    auto* header = reinterpret_cast<nlmsghdr*>(buffer);
    for (auto left = static_cast<unsigned>(n); NLMSG_OK(header, left); header = NLMSG_NEXT(header, left)) {
      if (header->nlmsg_type == NLMSG_ERROR) {
        const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(header));
        // ENOENT is the kernel saying that no such socket exists. Other errors say nothing about
        // the socket, so they leave the question to the fallback.
        return error->error == -ENOENT ? Lookup::absent : Lookup::unavailable;
      }
      if (header->nlmsg_type == SOCK_DIAG_BY_FAMILY) {
        const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
        out.uid = found->idiag_uid;
        out.inode = found->idiag_inode;
        return Lookup::found;
      }
      if (header->nlmsg_type == NLMSG_DONE) return Lookup::absent;
    }
  }
}

// /proc/net/tcp{,6} print each address word as the kernel holds it, in hexadecimal.
std::string proc_address(const Address& a, int port) {
  char text[64];
  if (a.family == AF_INET) {
    std::snprintf(text, sizeof text, "%08X:%04X", a.words[0], port);
  } else {
    std::snprintf(text, sizeof text, "%08X%08X%08X%08X:%04X", a.words[0], a.words[1], a.words[2], a.words[3], port);
  }
  return text;
}

// Compares text with text, so `proc_address` must match the table's format exactly, down to
// upper-case digits and zero padding.
Lookup proc_lookup(const Address& src, int src_port, const Address& dst, int dst_port, PeerSocket& out) {
  std::ifstream table(src.family == AF_INET ? "/proc/net/tcp" : "/proc/net/tcp6");
  if (!table) return Lookup::unavailable;
  const std::string local = proc_address(src, src_port);
  const std::string remote = proc_address(dst, dst_port);
  std::string line;
  std::getline(table, line);  // column titles
  while (std::getline(table, line)) {
    // The width 63 leaves room for the terminator. Fields marked with `*` are skipped and not
    // counted, so a complete row yields 4.
    char local_text[64], remote_text[64];
    unsigned long uid = 0, inode = 0;
    // sl local rem st tx:rx tr:when retrnsmt uid timeout inode
    if (std::sscanf(line.c_str(), " %*s %63s %63s %*s %*s %*s %*s %lu %*s %lu", local_text, remote_text, &uid,
                    &inode) != 4) {
      continue;
    }
    // Both ends must match in this order; our own socket of the same connection is listed with the
    // ends swapped and is passed over.
    if (local == local_text && remote == remote_text) {
      out.uid = static_cast<uid_t>(uid);
      out.inode = static_cast<ino_t>(inode);
      return Lookup::found;
    }
  }
  return Lookup::absent;
}

}  // namespace

// Gives nullopt when an address does not parse, the families differ or no form is found.
// `from_same_user` then refuses the request, so a peer that cannot be identified is turned away.
std::optional<PeerSocket> find_peer_socket(const Endpoint& peer, const Endpoint& local) {
  auto src = parse_address(peer.address);
  auto dst = parse_address(local.address);
  if (!src || !dst || src->family != dst->family) return std::nullopt;
  // The peer's own socket runs from its address to ours. An IPv4 client may also hold an IPv6
  // socket that reaches us through a mapped address.
  std::array<std::pair<Address, Address>, 2> forms = {std::pair{*src, *dst}, std::pair{*src, *dst}};
  // The second slot counts only for IPv4, where it is overwritten with the mapped pair; an IPv6
  // peer has one form to try.
  std::size_t count = 1;
  if (src->family == AF_INET) forms[count++] = {mapped_v6(*src), mapped_v6(*dst)};
  PeerSocket found;
  for (std::size_t i = 0; i < count; ++i) {
    const auto& [from, to] = forms[i];
    Lookup result = diag_lookup(from, peer.port, to, local.port, found);
    // The fallback is decided for each form separately. If /proc/net cannot be read either, the
    // loop just moves on to the next form.
    if (result == Lookup::unavailable) result = proc_lookup(from, peer.port, to, local.port, found);
    if (result == Lookup::found) return found;
  }
  return std::nullopt;
}

// Searches the descriptor links of the processes in /proc for "socket:[inode]". The result is
// empty when no readable process holds the socket.
std::optional<pid_t> process_holding_socket(ino_t inode) {
  const std::string wanted = "socket:[" + std::to_string(inode) + "]";
  std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), ::closedir);
  if (!proc) return std::nullopt;
  std::optional<pid_t> holder;
  while (dirent* process = ::readdir(proc.get())) {
    char* end = nullptr;
    const long pid = std::strtol(process->d_name, &end, 10);
    // Keeps only names that are numbers throughout, which skips entries such as "self" and "net".
    if (end == process->d_name || *end != '\0') continue;
    const std::string fd_dir = std::string("/proc/") + process->d_name + "/fd";
    std::unique_ptr<DIR, int (*)(DIR*)> fds(::opendir(fd_dir.c_str()), ::closedir);
    if (!fds) continue;  // gone, or another user's
    while (dirent* fd = ::readdir(fds.get())) {
      if (fd->d_name[0] == '.') continue;
      char target[64];
      const std::string link = fd_dir + "/" + fd->d_name;
      // `readlink` adds no terminator, so the length is compared first and the view is built from
      // it. The longest wanted text is 29 characters, well within the buffer, so a cut-off link
      // cannot match.
      const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
      if (n <= 0 || static_cast<std::size_t>(n) != wanted.size()) continue;
      if (std::string_view(target, static_cast<std::size_t>(n)) == wanted) {
        // Several processes can share one socket, for instance after a fork. The scan goes on
        // through all of them and keeps the lowest pid, so the answer does not depend on directory
        // order.
        if (!holder || pid < *holder) holder = static_cast<pid_t>(pid);
        break;
      }
    }
  }
  return holder;
}

}  // namespace brimvale::mcp
