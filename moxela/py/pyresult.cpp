// The result server: one listener per process, one thread per connection; results stored by
// execution id until the waiting run takes them.
#include <sys/random.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "govalue/json.h"
#include "moxela/logger.h"
#include "moxela/py/internal.h"
#include "moxela/py/internal/ipc/framing.h"
#include "moxela/py/internal/ipc/ipc.h"
#include "moxela/py/result_store.h"

namespace moxela::py::internal {
namespace {

// The high half of each byte comes first and leading zeros are kept, so n bytes always give 2n
// digits: 0x0f becomes "0f".
std::string hex(const unsigned char* b, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[b[i] >> 4];
    s += digits[b[i] & 15];
  }
  return s;
}

// getrandom may deliver fewer bytes than asked for or be interrupted by a signal, so the loop
// continues until the buffer is full. On false the buffer may be partly filled.
bool randomBytes(unsigned char* b, size_t n) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = ::getrandom(b + got, n - got, 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    got += size_t(r);
  }
  return true;
}

struct Server {
  std::once_flag once;
  // Guards isReady and address, which the starting thread writes and the runs read.
  std::mutex mu;
  std::condition_variable ready;
  bool isReady = false;
  std::string address;
};

Server& server() {
  // Built on first use, which C++ makes safe when several threads arrive together, and shared by
  // everything below.
  static Server s;
  return s;
}

// The message's pair, or the decoding error's text.
struct Decoded {
  std::string id;
  Value result, error;
  std::string failure;
};

Decoded decodeMessage(const std::string& payload) {
  Decoded d;
  auto parsed = govalue::json::Unmarshal(payload);
  if (!parsed.ok()) {
    d.failure = parsed.error;
    return d;
  }
  const Value& v = parsed.value;
  if (v.kind() != govalue::Kind::Map) {
    d.failure = "json: cannot unmarshal " + std::string(v.isNil() ? "null" : v.kind() == govalue::Kind::Slice ? "array" : v.kind() == govalue::Kind::String ? "string" : v.kind() == govalue::Kind::Bool ? "bool" : "number") + " into Go value of type py.ipcMessage";
    // The empty message has no failure, so it is stored under an empty id and acknowledged like
    // any other.
    if (v.isNil()) d.failure.clear();  // null decodes to the empty message
    return d;
  }
  bool found = false;
  Value id = v.mapGet(Value::String("execution_id"), &found);
  // A missing or null id leaves the text empty and is not an error; an id of another kind is.
  if (found && !id.isNil()) {
    if (id.kind() != govalue::Kind::String) {
      d.failure = "json: cannot unmarshal value into Go struct field ipcMessage.execution_id of type string";
      return d;
    }
    d.id = id.toString();
  }
  Value data = v.mapGet(Value::String("data"), &found);
  if (found && !data.isNil()) {
    if (data.kind() != govalue::Kind::Slice) {
      d.failure = "json: cannot unmarshal value into Go struct field ipcMessage.data of type []interface {}";
      return d;
    }
    // The array holds the result and then the error; a shorter one leaves the rest nil and further
    // elements are ignored. {"execution_id":"ab","data":[5,null]} gives id "ab", result 5 and no
    // error.
    if (data.len() > 0) d.result = data.index(0);
    if (data.len() > 1) d.error = data.index(1);
  }
  return d;
}

// Serves one message on its own thread, which owns the connection. A message that cannot be read
// or decoded gets no reply and leaves nothing in the store.
void handleIPCConnection(ipc::Conn conn) {
  auto message = ipc::ReadMessage(conn.fd());
  if (!message.ok()) return;
  Decoded d = decodeMessage(message.payload);
  if (!d.failure.empty()) {
    LogWarning("py", "server", "Unmarshal error: %v", d.failure);
    return;
  }
  // Stored before the reply is sent, so a sender that waits for the reply knows that its result
  // can already be taken.
  storeResult(d.id, std::move(d.result), std::move(d.error));
  if (std::string e = ipc::WriteMessage(conn.fd(), R"({"status":"ok"})"); !e.empty())
    LogWarning("py", "server", "WriteMessage error: %v", e);
  if (std::string e = conn.close(); !e.empty()) LogWarning("py", "server", "conn.Close error: %v", e);
}

void acceptLoop(ipc::Listener listener) {
  for (;;) {
    auto [conn, error] = listener.accept();
    if (!error.empty()) {
      LogWarning("py", "server", "Accept error: %v", error);
      // A lasting error, such as having no free descriptors, would otherwise make this loop spin
      // and flood the log.
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    std::thread(handleIPCConnection, std::move(conn)).detach();
  }
}

void markReady(std::string address) {
  Server& s = server();
  std::lock_guard lock(s.mu);
  s.address = std::move(address);
  s.isReady = true;
  // The flag and the address are both set under the lock before the waiters are woken, so none can
  // see one without the other.
  s.ready.notify_all();
}

}  // namespace

void startServerOnce() {
  // Callers that arrive while the first is still starting the server wait for it; later ones pass
  // straight through.
  std::call_once(server().once, [] {
    unsigned char b[8] = {};
    if (!randomBytes(b, sizeof b)) LogWarning("py", "startServer", "rand.Read failed: %v", "getrandom failed");
    std::string name = "moxela_ipc_" + hex(b, sizeof b);
    auto [listener, error] = ipc::Listen(name);
    if (!error.empty()) {
      LogFatal("py", "init", "Failed to start IPC server on %s: %v", name, error);
      // Marks the server ready even without an address, so that threads in serverAddress do not
      // wait forever.
      markReady("");
      return;
    }
    // Read before the listener is moved into the accept thread, which owns it from then on.
    std::string address = listener.address();
    std::thread(acceptLoop, std::move(listener)).detach();
    markReady(std::move(address));
  });
}

// Blocks until markReady has run, so startServerOnce has to be called at some point or this does
// not return. The address is copied while the lock is held.
std::string serverAddress() {
  Server& s = server();
  std::unique_lock lock(s.mu);
  s.ready.wait(lock, [&] { return s.isReady; });
  return s.address;
}

// Normally 32 hex digits from 16 random bytes. If the system gives no random bytes, the current
// time in nanoseconds, written in hex, takes their place.
std::string newExecutionId() {
  unsigned char b[16];
  if (randomBytes(b, sizeof b)) return hex(b, sizeof b);
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  char buf[32];
  std::snprintf(buf, sizeof buf, "%llx", static_cast<unsigned long long>(ns));
  return buf;
}

void storeResult(const std::string& id, Value result, Value error) { ResultStore::process().store(id, std::move(result), std::move(error)); }

}  // namespace moxela::py::internal
