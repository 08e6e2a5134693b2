// Tests that a server a script starts ends with its interpreter: the listening socket is
// closed as the files a program leaves open are, even while a goroutine is accepting on it.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>

#include "govalue/context.h"
#include "gointerp/interp/interpreter.h"

namespace gointerp {
namespace {

// Whether a TCP connection to 127.0.0.1:port is accepted.
bool connects(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

TEST(InterpServers, AServerAScriptStartedEndsWithItsInterpreter) {
  std::mutex mu;
  std::string out;
  auto interp = std::make_unique<Interpreter>(InterpreterOptions{[&](std::string_view s) {
    std::lock_guard<std::mutex> l(mu);
    out += s;
  }});
  EvalResult r = interp->Eval(govalue::context::Background(), R"(package main

import (
	"fmt"
	"net"
	"net/http"
)

func main() {
	ln, err := net.Listen("tcp", "127.0.0.1:0")
	if err != nil {
		panic(err)
	}
	go http.Serve(ln, http.HandlerFunc(func(w http.ResponseWriter, r *http.Request) {}))
	fmt.Print(ln.Addr().(*net.TCPAddr).Port)
}
)");
  ASSERT_TRUE(r.ok()) << r.errorText();
  int port = 0;
  {
    std::lock_guard<std::mutex> l(mu);
    port = std::stoi(out);
  }
  EXPECT_TRUE(connects(port));
  interp.reset();
  EXPECT_FALSE(connects(port));
}

}  // namespace
}  // namespace gointerp
