// The run script around the caller's code: default imports, the in-script bridge class that
// sends the one result over the socket, and the handler that always sends it.
#include <string>

#include "govalue/strconv.h"
#include "moxela/py/const.h"
#include "moxela/py/internal.h"

namespace moxela::py::internal {
namespace {

// Default imports are bound to stand-ins that import the module on first use, so a run pays
// only for what it touches and a package missing from the environment fails only code that
// uses it.
constexpr std::string_view kLazyImports = R"PY(
class _moxela_lazy_module:
	def __init__(self, module, alias):
		object.__setattr__(self, "_moxela_module", module)
		object.__setattr__(self, "_moxela_alias", alias)
	def _moxela_load(self):
		import importlib
		m = importlib.import_module(object.__getattribute__(self, "_moxela_module"))
		if globals().get(object.__getattribute__(self, "_moxela_alias")) is self:
			globals()[object.__getattribute__(self, "_moxela_alias")] = m
		return m
	def __getattr__(self, name):
		return getattr(self._moxela_load(), name)
	def __setattr__(self, name, value):
		setattr(self._moxela_load(), name, value)
	def __dir__(self):
		return dir(self._moxela_load())
	def __repr__(self):
		return repr(self._moxela_load())
)PY";

// Template for the Python text between the default imports and the caller's code; scriptHead fills
// in @ID@ and @ADDRESS@. It uses the globals sys and sent, which scriptHead must write before it.
// Return flushes both streams, sends one JSON message whose data is [result, error], waits for the
// reply frame and leaves through os._exit(0). That exit skips Python's finally blocks and exit
// handlers, so the finally block from scriptBody cannot send a second message after a successful
// one. If sending fails, sent stays False and the exception goes on to the caller.
constexpr std::string_view kBridgeClass = R"PY(
import socket
import struct
import os
import json

class moxela:
	execution_id = "@ID@"
	ipc_address = @ADDRESS@
	_TYPE_KEY = "_moxela_type"
	_DATA_KEY = "data"
	_COLUMNS_KEY = "columns"
	_INDEX_KEY = "index"
	_NAME_KEY = "name"
	_TYPE_DATATABLE = "datatable"
	_TYPE_DATAFRAME = "dataframe"
	_TYPE_DATALIST = "datalist"
	_TYPE_SERIES = "series"

	@staticmethod
	def _normalize_result(result):
		if result is None:
			return None
		# A frame or series can only exist once its library was imported.
		pd = sys.modules.get("pandas")
		if pd is not None:
			if isinstance(result, pd.DataFrame):
				out = {
					moxela._TYPE_KEY: moxela._TYPE_DATATABLE,
					moxela._DATA_KEY: moxela._frame_rows(result),
					moxela._COLUMNS_KEY: list(map(str, result.columns)),
					moxela._INDEX_KEY: list(map(str, result.index)),
				}
				name = result.__dict__.get("name")
				if name is not None:
					out[moxela._NAME_KEY] = str(name)
				return out
			if isinstance(result, pd.Series):
				out = {moxela._TYPE_KEY: moxela._TYPE_DATALIST, moxela._DATA_KEY: result.tolist()}
				if result.name is not None:
					out[moxela._NAME_KEY] = str(result.name)
				return out
		pl = sys.modules.get("polars")
		if pl is not None:
			if isinstance(result, pl.DataFrame):
				out = {
					moxela._TYPE_KEY: moxela._TYPE_DATATABLE,
					moxela._DATA_KEY: [list(r) for r in result.rows()],
					moxela._COLUMNS_KEY: [str(c) for c in result.columns],
				}
				name = result.__dict__.get("name")
				if name is not None:
					out[moxela._NAME_KEY] = str(name)
				return out
			if isinstance(result, pl.Series):
				out = {moxela._TYPE_KEY: moxela._TYPE_DATALIST, moxela._DATA_KEY: result.to_list()}
				if result.name is not None:
					out[moxela._NAME_KEY] = str(result.name)
				return out
		return result

	@staticmethod
	def _frame_rows(frame):
		# Numbers and booleans only: rows zipped from the columns' own lists are far quicker
		# than the frame's values turned into lists, and read back as the same numbers.
		import numpy
		if frame.shape[1] > 0 and all(isinstance(t, numpy.dtype) and t.kind in "biuf" for t in frame.dtypes):
			return list(zip(*[frame.iloc[:, i].tolist() for i in range(frame.shape[1])]))
		return frame.values.tolist()

	@staticmethod
	def _connect_ipc():
		if hasattr(socket, "AF_UNIX"):
			try:
				s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
				s.connect(moxela.ipc_address)
				return s.makefile("rwb", buffering=0)
			except Exception:
				pass
		if os.name == "nt":
			try:
				return open(moxela.ipc_address, "r+b", buffering=0)
			except Exception:
				pass
		raise Exception("Failed to connect to IPC address: " + moxela.ipc_address)

	@staticmethod
	def _write_msg(f, b):
		for part in (struct.pack("<I", len(b)), b):
			view = memoryview(part)
			while len(view) > 0:
				n = f.write(view)
				view = view[n or 0:]
		f.flush()

	@staticmethod
	def _read_msg(f):
		head = f.read(4)
		if head is None or len(head) < 4:
			return None
		n = struct.unpack("<I", head)[0]
		data = b""
		while len(data) < n:
			chunk = f.read(n - len(data))
			if not chunk:
				break
			data += chunk
		return data

	@staticmethod
	def Return(result=None, error=None):
		global sent
		sys.stdout.flush()
		sys.stderr.flush()
		message = {"execution_id": moxela.execution_id, "data": [moxela._normalize_result(result), error]}
		try:
			payload = json.dumps(message, separators=(",", ":")).encode("utf-8")
			f = moxela._connect_ipc()
			moxela._write_msg(f, payload)
			moxela._read_msg(f)
			f.close()
		except Exception as e:
			sys.stderr.write("IPC failed: " + str(e) + "\n")
			sys.stderr.flush()
			raise
		sent = True
		os._exit(0)

moxela_return = moxela.Return
)PY";

// Each search resumes behind the inserted text, so a replacement that contains the pattern is not
// expanded again. With "aa", from "a" and to "ab", the first pass gives "aba", the search goes on
// at 2, and the result is "abab". The pattern must not be empty: an empty one matches at every
// position and the loop would not end.
void replaceAll(std::string& s, std::string_view from, std::string_view to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
}

}  // namespace

// The parts depend on their order: the lazy class is defined before the rows that create objects
// of it, and sys and sent exist before the bridge class and the caller's code can use them.
std::string scriptHead(std::string_view executionId, std::string_view address) {
  std::string s = "\n";
  s += kLazyImports;
  for (const auto& row : kDefaultImports) {
    // A standard library row becomes a plain import, which ignores the alias, so module and alias
    // must be the same name, as they are for json.
    if (row.package.empty()) {
      s += "import " + std::string(row.module) + "\n";
    } else {
      s += std::string(row.alias) + " = _moxela_lazy_module(\"" + std::string(row.module) + "\", \"" +
           std::string(row.alias) + "\")\n";
    }
  }
  // The flag is a module global: Return sets it after a successful send, and the finally block
  // from scriptBody reads it.
  s += "\nimport sys\nsent = False\n";
  std::string bridge(kBridgeClass);
  // The template already has quotes around @ID@ and the id goes in unescaped, so it must hold no
  // quote, backslash or line break. @ADDRESS@ has no quotes there because Quote adds them.
  replaceAll(bridge, "@ID@", executionId);
  // The address is a path chosen by this process; as a Python literal it cannot break the text.
  replaceAll(bridge, "@ADDRESS@", govalue::strconv::Quote(address));
  s += bridge;
  s += "\n";
  return s;
}

// The code becomes the body of a try block by putting four spaces before each line that is not
// empty. "a = 1\n\nb = 2" becomes "    a = 1\n\n    b = 2", so line breaks and the number of lines
// stay the same.
std::string scriptBody(std::string_view code) {
  std::string s = "\ntry:\n";
  size_t start = 0;
  for (;;) {
    size_t end = code.find('\n', start);
    std::string_view line = code.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!line.empty()) s += "    ";
    s += line;
    // The last piece has no newline after it. For code that ends in a newline this piece is empty
    // and adds nothing.
    if (end == std::string_view::npos) break;
    s += '\n';
    start = end + 1;
  }
  // Exceptions derived from Exception are sent as their text. Others, such as SystemExit, pass the
  // except clause, but the finally block still sends an empty result if nothing was sent. Code
  // that ends without calling moxela_return takes the same path. Importing sys again binds the
  // name to the real module even if the caller's code reused it.
  s += "\nexcept Exception as e:\n    import sys\n    sys.stdout.flush()\n    sys.stderr.flush()\n    moxela_return(None, str(e))\n"
       "finally:\n    import sys\n    sys.stdout.flush()\n    sys.stderr.flush()\n    if not sent:\n        moxela_return(None, None)\n";
  return s;
}

}  // namespace moxela::py::internal
