// The result channel: frames, the server's handling of messages, and the placeholders of
// formatted runs.
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "govalue/json.h"
#include "moxela/datalist.h"
#include "moxela/datatable.h"
#include "moxela/py/internal/ipc/framing.h"
#include "moxela/py/result_store.h"
#include "moxela/py/values.h"
#include "moxela/tests/py_test_support.h"

namespace moxela::testing {
namespace {

using govalue::Value;
using py::internal::ResultStore;

// The tests follow a result from raw bytes to stored values and then cover the opposite direction,
// Python text made from arguments. The framing tests write to one end of a SocketPair, which owns
// both descriptors, and read from the other. The channel tests connect to the bridge's own server
// and fetch what it stored from the process-wide ResultStore, so each case uses an id of its own.
// The placeholder tests need no socket: they compare the text returned by replacePlaceholders.
struct SocketPair {
  int a = -1, b = -1;
  SocketPair() {
    int fds[2];
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
    a = fds[0];
    b = fds[1];
  }
  ~SocketPair() {
    if (a >= 0) ::close(a);
    if (b >= 0) ::close(b);
  }
  void closeB() {
    ::close(b);
    b = -1;
  }
};

TEST(PyFraming, RoundTripAndReplyBytes) {
  SocketPair p;
  ASSERT_EQ(py::ipc::WriteMessage(p.a, R"({"status":"ok"})"), "");
  // Four length bytes plus the 15 characters of the payload.
  char raw[19];
  ASSERT_EQ(::read(p.b, raw, sizeof raw), 19);
  // The length is sent lowest byte first. The explicit count of 4 is needed because the literal
  // holds zero bytes, at which a plain conversion to a string would stop.
  EXPECT_EQ(std::string(raw, 4), std::string("\x0f\x00\x00\x00", 4));
  EXPECT_EQ(std::string(raw + 4, 15), R"({"status":"ok"})");

  // An empty payload is a valid frame, so ok() has to tell it apart from a stream that ended.
  ASSERT_EQ(py::ipc::WriteMessage(p.a, ""), "");
  auto empty = py::ipc::ReadMessage(p.b);
  EXPECT_TRUE(empty.ok());
  EXPECT_EQ(empty.payload, "");
}

TEST(PyFraming, ShortStreamsAndTheSizeCap) {
  struct Case {
    std::string name, bytes, wantError;
  };
  // A stream that ends before its first byte is a plain EOF; ending anywhere inside a frame is
  // unexpected. The literal before "ab" is split because a and b are hex digits and would join the
  // escape. In the last case 0x41000000 is 65 * 2^24 = 1090519040, above the limit of 2^30, and it
  // is refused on the length alone, with no payload sent.
  const Case cases[] = {
      {"nothing", "", "EOF"},
      {"inside the length", std::string("\x05\x00", 2), "unexpected EOF"},
      {"inside the payload", std::string("\x05\x00\x00\x00" "ab", 6), "unexpected EOF"},
      {"over the cap", std::string("\x00\x00\x00\x41", 4), "frame of 1090519040 bytes exceeds the limit of 1073741824"},
  };
  for (const auto& c : cases) {
    SocketPair p;
    ASSERT_EQ(::write(p.a, c.bytes.data(), c.bytes.size()), ssize_t(c.bytes.size()));
    ::shutdown(p.a, SHUT_WR);
    // The sending side has been shut down, so the reader meets the end of the stream. Otherwise it
    // would wait for the missing bytes and the test would hang.
    auto m = py::ipc::ReadMessage(p.b);
    EXPECT_EQ(m.error, c.wantError) << c.name;
    EXPECT_EQ(m.payload, "") << c.name;
  }
}

// Sends one frame to the bridge's server as a child would; the reply frame's payload, or "" when
// the server closed without one.
std::string sendToServer(std::string_view payload) {
  py::internal::startServerOnce();
  std::string address = py::internal::serverAddress();
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // addr was zeroed and at most size - 1 bytes are copied, so the path stays terminated; a longer
  // one would be cut.
  std::strncpy(addr.sun_path, address.c_str(), sizeof addr.sun_path - 1);
  // EXPECT rather than ASSERT, because ASSERT needs a function that returns void.
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  EXPECT_EQ(py::ipc::WriteMessage(fd, payload), "");
  auto reply = py::ipc::ReadMessage(fd);
  ::close(fd);
  return reply.payload;
}

TEST(PyChannel, ServerStoresMessagesAndReplies) {
  PyScratch::get();
  struct Case {
    std::string name, payload, id;
    bool stored;
    std::string result, error;  // JSON of the stored pair's elements
  };
  // data is the pair of result and error; missing elements read as null and further ones are
  // dropped. The last three payloads cannot be used (empty, NaN that is not JSON, an array instead
  // of an object), so the server closes without a reply and stores nothing.
  const Case cases[] = {
      {"result and no error", R"({"execution_id":"c1","data":[[1,"a",true],null]})", "c1", true, R"([1,"a",true])", "null"},
      {"one element", R"({"execution_id":"c2","data":["x"]})", "c2", true, R"("x")", "null"},
      {"extra elements ignored", R"({"execution_id":"c3","data":[1,"e",3]})", "c3", true, "1", R"("e")"},
      {"no id: the empty id", R"({"data":[2,null]})", "", true, "2", "null"},
      {"no data", R"({"execution_id":"c4"})", "c4", true, "null", "null"},
      {"zero-length frame", "", "c5", false, "", ""},
      {"bare NaN", R"({"execution_id":"c6","data":[NaN,null]})", "c6", false, "", ""},
      {"not an object", R"([1,2])", "c7", false, "", ""},
  };
  for (const auto& c : cases) {
    // The reply is awaited before the store is read. Taking the pair earlier would race with the
    // server's thread.
    std::string reply = sendToServer(c.payload);
    auto pair = ResultStore::process().take(c.id);
    if (!c.stored) {
      EXPECT_EQ(reply, "") << c.name;
      EXPECT_FALSE(pair) << c.name;
      continue;
    }
    EXPECT_EQ(reply, R"({"status":"ok"})") << c.name;
    // Stops the test before an empty result is dereferenced below.
    ASSERT_TRUE(pair) << c.name;
    EXPECT_EQ(govalue::json::Marshal(pair->first).text, c.result) << c.name;
    EXPECT_EQ(govalue::json::Marshal(pair->second).text, c.error) << c.name;
  }
}

TEST(PyChannel, LaterMessageReplacesAnUntakenOne) {
  PyScratch::get();
  // sendToServer returns only after the reply, so the two messages are handled in this order and
  // the second pair, with result 2, is the one left.
  sendToServer(R"({"execution_id":"twice","data":[1,null]})");
  sendToServer(R"({"execution_id":"twice","data":[2,null]})");
  auto pair = ResultStore::process().take("twice");
  ASSERT_TRUE(pair);
  EXPECT_EQ(pair->first.toFloat(), 2);
}

TEST(PyChannel, SocketLivesInAPrivateFolder) {
  py::internal::startServerOnce();
  std::string address = py::internal::serverAddress();
  struct stat st;
  ASSERT_EQ(::stat(fs::path(address).parent_path().c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permissions: access for the owner only, which
  // also covers the socket inside.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The comma expression fills st again for the socket before its mode is read. The inner
  // parentheses keep it a single macro argument.
  EXPECT_TRUE(S_ISSOCK((::stat(address.c_str(), &st), st.st_mode)));
}

// Builds a slice typed as strings, which is formatted differently from a slice of mixed values.
Value strings(std::initializer_list<std::string_view> items) {
  std::vector<Value> vs;
  for (auto s : items) vs.push_back(Value::String(s));
  return py::internal::sliceOf(govalue::types::String(), vs);
}

TEST(PyPlaceholders, LongestPlaceholderAndOnePass) {
  std::vector<Value> twelve;
  for (int i = 1; i <= 12; ++i) twelve.push_back(Value::Int(i * 100));
  // With twelve values, $v12 is the twelfth, 1200, and not $v1 followed by a 2. Text after the
  // number is kept, so $v1x gives 100x, and $v without a number stays.
  EXPECT_EQ(py::replacePlaceholders("$v12 $v1 $v1x $v", twelve).first, "1200 100 100x $v");
  std::vector<Value> five(twelve.begin(), twelve.begin() + 5);
  // With five values there is no $v12, so the longest placeholder that exists is $v1, and its 100
  // followed by the leftover 2 reads 1002. Numbers start at 1 without leading zeros, so $v0 and
  // $v05 stay as written.
  EXPECT_EQ(py::replacePlaceholders("$v12 $v6 $v0 $v05", five).first, "1002 $v6 $v0 $v05");
  // An argument's text holding a placeholder stays as it is.
  std::vector<Value> smuggle = {Value::String("$v2"), Value::String("secret")};
  EXPECT_EQ(py::replacePlaceholders("a = $v1", smuggle).first, R"(a = "$v2")");
}

TEST(PyPlaceholders, LiteralsOfEachKind) {
  // The text "true" stands next to the boolean to show that only the bare value becomes True,
  // while the quoted text is left alone.
  std::vector<Value> anyItems = {Value::String("a\\"), Value::String("true"), Value::Bool(true), Value()};
  std::vector<Value> floats = {Value::Float64(0.1), Value::Float64(1e21), Value::Float64(-2), Value::Float64(std::nan(""))};
  std::vector<Value> ints = {Value::Int64(-3), Value::Int64(4)};
  DataListRef list = NewDataList({Value::Int(1), Value()});
  list->SetName("s");
  DataListRef colA = NewDataList({Value::Int(1), Value::String("<x>")});
  DataListRef colB = NewDataList({Value::Bool(false), Value::Float64(2.5)});
  // The table is built from columns but printed row by row: the columns 1, "<x>" and False, 2.5
  // come out as [1,False] and ["<x>",2.5], with the angle brackets written as JSON escapes.
  DataTableRef table = NewDataTable(std::vector<DataListRef>{colA, colB});
  std::string colNames[] = {"a", "b"};
  table->SetColNames(colNames);
  struct Case {
    std::string name;
    Value arg;
    std::string want;
  };
  const Case cases[] = {
      {"bool", Value::Bool(false), "False"},
      {"text with escapes", Value::String("q\"\\\n\t\x01é"), R"("q\"\\\n\t\x01é")"},
      {"texts", strings({"a", "b\"c"}), R"(["a", "b\"c"])"},
      {"int64s", py::internal::sliceOf(govalue::types::Int64(), ints), "[-3, 4]"},
      {"float64s, no exponent", py::internal::sliceOf(govalue::types::Float64(), floats), "[0.1, 1000000000000000000000, -2, NaN]"},
      {"values of any kind: JSON row", py::internal::anySlice(anyItems), R"(["a\\","true",True,None])"},
      {"int", Value::Int(7), "7"},
      {"nil", Value(), "None"},
      {"float NaN: default text form", Value::Float64(std::nan("")), "NaN"},
      {"list", dataListValue(list), R"(pd.Series(name="s",data=[1,None]))"},
      {"table", dataTableValue(table), R"(pd.DataFrame(columns=["a","b"],data=[[1,False],["\u003cx\u003e",2.5]]))"},
  };
  for (const auto& c : cases) {
    std::vector<Value> args = {c.arg};
    auto [text, err] = py::replacePlaceholders("$v1", args);
    EXPECT_TRUE(err.isNil()) << c.name;
    EXPECT_EQ(text, c.want) << c.name;
  }
}

}  // namespace
}  // namespace moxela::testing
