// This file implements the lookups of package net over the system's resolver: getaddrinfo and
// getnameinfo for hosts and addresses, the services database for ports, and res_search for the
// other DNS records.
#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <netdb.h>
#include <netinet/in.h>
#include <resolv.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "gointerp/stdlib/net_natives.h"
#include "gointerp/stdlib/net_sockaddr.h"

namespace gointerp::stdlib {

namespace {

struct AddrInfo {
  addrinfo* list = nullptr;
  ~AddrInfo() {
    if (list) ::freeaddrinfo(list);
  }
};

std::string gaiText(int rc) { return rc == EAI_NONAME || rc == EAI_NODATA ? "no such host" : ::gai_strerror(rc); }

// The addresses of host (texts, without duplicates) and its canonical name; or getaddrinfo's message.
std::tuple<std::vector<std::string>, std::string, std::string> lookupIPs(std::string host, int64_t family) {
  addrinfo hints{};
  hints.ai_family = int(family);
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_CANONNAME;
  AddrInfo ai;
  std::vector<std::string> out;
  int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &ai.list);
  if (rc != 0) return {out, "", gaiText(rc)};
  std::string canon = ai.list && ai.list->ai_canonname ? ai.list->ai_canonname : "";
  for (addrinfo* a = ai.list; a; a = a->ai_next) {
    char text[INET6_ADDRSTRLEN] = {};
    if (a->ai_family == AF_INET) {
      ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr, text, sizeof text);
    } else if (a->ai_family == AF_INET6) {
      ::inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(a->ai_addr)->sin6_addr, text, sizeof text);
    } else {
      continue;
    }
    if (std::find(out.begin(), out.end(), text) == out.end()) out.emplace_back(text);
  }
  return {out, canon, ""};
}

// The names of an address (raw bytes) by reverse lookup; or the lookup's message.
std::pair<std::vector<std::string>, std::string> lookupNames(std::string addr) {
  SockAddr sa;
  if (!makeAddr(addr.size() == 4 ? AF_INET : AF_INET6, addr, 0, sa)) return {{}, "unrecognized address"};
  char host[NI_MAXHOST] = {};
  int rc = ::getnameinfo(reinterpret_cast<sockaddr*>(&sa.ss), sa.len, host, sizeof host, nullptr, 0, NI_NAMEREQD);
  if (rc != 0) return {{}, gaiText(rc)};
  std::string name = host;
  if (name.empty() || name.back() != '.') name += '.';
  return {{name}, ""};
}

// The port number of a service name for "tcp" or "udp" from the services database; -1 if unknown.
int64_t lookupService(std::string proto, std::string service) {
  servent se{};
  servent* found = nullptr;
  std::vector<char> buf(4096);
  if (::getservbyname_r(service.c_str(), proto.c_str(), &se, buf.data(), buf.size(), &found) != 0 || !found) {
    return -1;
  }
  return ntohs(uint16_t(found->s_port));
}

// The records of one type for name, as texts: MX "pref host", NS and CNAME "host",
// SRV "priority weight port target", TXT the text; or the lookup's message.
std::pair<std::vector<std::string>, std::string> lookupRecords(std::string name, int64_t type) {
  std::vector<std::string> out;
  struct __res_state state {};
  if (::res_ninit(&state) != 0) return {out, "no DNS configuration"};
  std::vector<unsigned char> answer(65536);
  int len = ::res_nsearch(&state, name.c_str(), ns_c_in, int(type), answer.data(), int(answer.size()));
  int herr = state.res_h_errno;
  ::res_nclose(&state);
  if (len < 0) {
    if (herr == HOST_NOT_FOUND || herr == NO_DATA) return {out, "no such host"};
    if (herr == TRY_AGAIN) return {out, "server misbehaving"};
    return {out, "no such host"};
  }
  ns_msg msg;
  if (::ns_initparse(answer.data(), len, &msg) != 0) return {out, "cannot unmarshal DNS message"};
  char host[NS_MAXDNAME];
  for (int i = 0; i < ns_msg_count(msg, ns_s_an); ++i) {
    ns_rr rr;
    if (::ns_parserr(&msg, ns_s_an, i, &rr) != 0 || ns_rr_type(rr) != type) continue;
    const unsigned char* rd = ns_rr_rdata(rr);
    int rdlen = ns_rr_rdlen(rr);
    auto expand = [&](const unsigned char* at) {
      return ::dn_expand(ns_msg_base(msg), ns_msg_end(msg), at, host, sizeof host) < 0 ? std::string()
                                                                                        : std::string(host);
    };
    switch (type) {
      case ns_t_mx:
        if (rdlen > 2) out.push_back(std::to_string(ns_get16(rd)) + " " + expand(rd + 2));
        break;
      case ns_t_ns:
      case ns_t_cname:
        out.push_back(expand(rd));
        break;
      case ns_t_srv:
        if (rdlen > 6) {
          out.push_back(std::to_string(ns_get16(rd)) + " " + std::to_string(ns_get16(rd + 2)) + " " +
                        std::to_string(ns_get16(rd + 4)) + " " + expand(rd + 6));
        }
        break;
      case ns_t_txt: {
        std::string text;
        for (int at = 0; at < rdlen;) {
          int n = rd[at];
          text.append(reinterpret_cast<const char*>(rd + at + 1), size_t(std::min(n, rdlen - at - 1)));
          at += n + 1;
        }
        out.push_back(text);
        break;
      }
      default:
        break;
    }
  }
  return {out, ""};
}

}  // namespace

void netLookupNatives(bind::Registry& r) {
  r.fn("lookupIPs", lookupIPs);
  r.fn("lookupNames", lookupNames);
  r.fn("lookupService", lookupService);
  r.fn("lookupRecords", lookupRecords);
}

}  // namespace gointerp::stdlib
