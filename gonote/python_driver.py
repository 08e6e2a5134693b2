# Runs one notebook Python cell inside the bridge's run script: rebuilds the notebook's Python
# world (saved definitions, pickled state, variables shared by Go cells), runs the cell, and
# sends back one payload with the exported variables, the error, the new state and definitions.
#
# The run script indents this text into its handler, so it must hold no multi-line string.
# $v1..$v4 are replaced by Python string literals: the code, the state, the definitions, the
# shared variables.
import ast
import traceback
import types
import base64
import json
import pickle
import sys
import io
import hashlib

if sys.platform == "win32":
    for _gonote_stream in (sys.stdout, sys.stderr):
        if hasattr(_gonote_stream, "reconfigure"):
            _gonote_stream.reconfigure(encoding="utf-8", errors="replace")

# The driver keeps its own references: a cell may rebind any ordinary name.
_gonote_bridge = moxela
_gonote_json = json
_gonote_pickle = pickle
_gonote_base64 = base64
_gonote_ast = ast
_gonote_traceback = traceback
_gonote_types = types
_gonote_sys = sys
_gonote_hashlib = hashlib

__gonote_code = $v1
__gonote_state_b64 = $v2
__gonote_defs_json = $v3
try:
    __gonote_injected = _gonote_json.loads($v4)
except Exception:
    __gonote_injected = {}
if not isinstance(__gonote_injected, dict):
    __gonote_injected = {}

__gonote_globals = globals()
__gonote_reserved = frozenset(["moxela", "moxela_return", "pickle", "base64", "np", "pd", "pl", "plt", "sns", "scipy", "sklearn", "sm", "go", "spacy", "bs4", "requests", "json"])


def _gonote_kept_name(name):
    return isinstance(name, str) and not name.startswith("_") and name not in __gonote_reserved


def __gonote_exec(code):
    tree = _gonote_ast.parse(code, mode="exec")
    value = None
    if tree.body and isinstance(tree.body[-1], _gonote_ast.Expr):
        last = tree.body.pop()
        if tree.body:
            exec(compile(tree, "<gonote>", "exec"), __gonote_globals)
        value = eval(compile(_gonote_ast.Expression(last.value), "<gonote>", "eval"), __gonote_globals)
    else:
        exec(compile(code, "<string>", "exec"), __gonote_globals)
    if value is not None:
        print(value)


def __gonote_collect_defs(code):
    try:
        tree = _gonote_ast.parse(code, mode="exec")
    except Exception:
        return []
    defs = []
    for node in tree.body:
        if isinstance(node, (_gonote_ast.Import, _gonote_ast.ImportFrom)):
            source = _gonote_ast.get_source_segment(code, node)
            if source is None:
                continue
            try:
                name = "import:" + _gonote_hashlib.sha1(source.encode("utf-8")).hexdigest()
            except Exception:
                name = "import:" + str(len(defs))
        elif isinstance(node, (_gonote_ast.FunctionDef, _gonote_ast.AsyncFunctionDef, _gonote_ast.ClassDef)):
            # The node starts at its def or class keyword, after any decorators.
            source = _gonote_ast.get_source_segment(code, node)
            if source is None:
                continue
            name = node.name
        else:
            continue
        defs.append({"name": name, "source": source})
    return defs


def __gonote_load_state(state_b64):
    if not state_b64:
        return
    try:
        state = _gonote_pickle.loads(_gonote_base64.b64decode(state_b64))
    except Exception:
        return
    if isinstance(state, dict):
        for name, value in state.items():
            if _gonote_kept_name(name):
                __gonote_globals[name] = value


def __gonote_reinjected(name):
    # Values exported in a JSON form come back as shared variables before the next cell runs, so
    # the state need not carry them; pickled and printed objects stay in it.
    exported = __gonote_vars.get(name, _gonote_skip)
    if exported is _gonote_skip:
        return False
    return not (isinstance(exported, dict) and exported.get("__gonote_type__") in ("pyobject", "pyrepr"))


def __gonote_dump_state():
    state = {}
    for name, value in list(__gonote_globals.items()):
        if not _gonote_kept_name(name) or __gonote_reinjected(name):
            continue
        if isinstance(value, (_gonote_types.ModuleType, _gonote_types.FunctionType, type)):
            continue
        try:
            _gonote_pickle.dumps(value)
        except Exception:
            continue
        state[name] = value
    return _gonote_base64.b64encode(_gonote_pickle.dumps(state)).decode("ascii")


def __gonote_labels(values):
    if isinstance(values, list):
        return values
    return []


def __gonote_column_from_wire(column):
    # A column as the Go side writes it: packed little-endian numbers, or a list of values.
    if isinstance(column, dict) and isinstance(column.get("b64"), str):
        import numpy
        return numpy.frombuffer(_gonote_base64.b64decode(column["b64"]), dtype=column.get("dtype", "<f8")).copy()
    if isinstance(column, dict) and isinstance(column.get("values"), list):
        return column["values"]
    raise ValueError("malformed column")


def __gonote_frame_from_wire(pandas, value):
    columns = value.get("cols")
    if isinstance(columns, list):
        return pandas.DataFrame({i: __gonote_column_from_wire(c) for i, c in enumerate(columns)})
    data = value.get("data")
    return pandas.DataFrame(data if data is not None else [])


def __gonote_rows_from_wire(value):
    # The rows themselves, for when pandas is not there.
    columns = value.get("cols")
    if not isinstance(columns, list):
        data = value.get("data")
        return data if data is not None else []
    values = []
    for column in columns:
        if isinstance(column, dict) and isinstance(column.get("b64"), str):
            import struct
            packed = _gonote_base64.b64decode(column["b64"])
            code = "q" if column.get("dtype") == "<i8" else "d"
            values.append(list(struct.unpack("<%d%s" % (len(packed) // 8, code), packed)))
        else:
            values.append(__gonote_column_from_wire(column))
    return [list(row) for row in zip(*values)]


def __gonote_index_from_wire(pandas, index):
    if isinstance(index, dict) and isinstance(index.get("range"), list) and len(index["range"]) == 3:
        return pandas.RangeIndex(*(int(v) for v in index["range"]))
    return __gonote_labels(index)


def __gonote_restore_value(value):
    if not isinstance(value, dict):
        return value
    tag = value.get("__gonote_type__")
    if tag == "datalist":
        data = value.get("data")
        if data is None:
            data = []
        try:
            import pandas
            name = value.get("name") or None
            return pandas.Series(data, name=name, dtype=object if len(data) == 0 else None)
        except Exception:
            return data
    if tag == "datatable":
        try:
            data = __gonote_rows_from_wire(value)
        except Exception:
            data = []
        try:
            import pandas
            frame = __gonote_frame_from_wire(pandas, value)
            columns = __gonote_labels(value.get("columns"))
            if any(str(c).strip() for c in columns) and len(columns) == len(frame.columns):
                frame.columns = columns
            index = __gonote_index_from_wire(pandas, value.get("index"))
            if isinstance(index, pandas.RangeIndex):
                if len(index) == len(frame.index) and not index.equals(frame.index):
                    frame.index = index
            elif any(str(i).strip() for i in index) and len(index) == len(frame.index):
                frame.index = index
            return frame
        except Exception:
            return data
    if tag == "pyobject" and value.get("pickle"):
        # The Go side hands over only pickles this notebook's own cells produced.
        try:
            return _gonote_pickle.loads(_gonote_base64.b64decode(value["pickle"]))
        except Exception:
            return value
    if tag == "pyrepr":
        return value.get("repr") or ""
    return value


def __gonote_is_bad_float(value):
    return isinstance(value, float) and (value != value or value in (float("inf"), float("-inf")))


def __gonote_sanitize_for_json(value):
    if isinstance(value, float):
        return None if __gonote_is_bad_float(value) else value
    if isinstance(value, (list, tuple)):
        return [__gonote_sanitize_for_json(v) for v in value]
    if isinstance(value, dict):
        return {k: __gonote_sanitize_for_json(v) for k, v in value.items()}
    return value


def __gonote_column_to_wire(column):
    # Finite numbers go packed (the Go side reads every number as a float); others as values.
    if column.dtype.kind in "iuf":
        try:
            packed = column.to_numpy(dtype="<f8")
            numpy = _gonote_sys.modules.get("numpy")
            if numpy is not None and numpy.isfinite(packed).all():
                return {"dtype": "<f8", "b64": _gonote_base64.b64encode(packed.tobytes()).decode("ascii")}
        except Exception:
            pass
    return {"values": __gonote_column_values(column)}


def __gonote_column_values(column):
    # One column's values with missing ones as None; the walk over the values is paid only by
    # columns that hold infinities or nested values.
    if column.isna().any():
        values = column.astype(object).where(column.notna(), None).tolist()
    else:
        values = column.tolist()
    kind = column.dtype.kind
    if kind in "iub":
        return values
    if kind == "f":
        numpy = _gonote_sys.modules.get("numpy")
        if numpy is not None and not numpy.isinf(column.to_numpy()).any():
            return values
    return __gonote_sanitize_for_json(values)


def __gonote_export_value(value):
    pandas = _gonote_sys.modules.get("pandas")
    if pandas is not None:
        try:
            if isinstance(value, pandas.Series):
                data = value.astype(object).where(value.notna(), None).tolist()
                name = value.name
                return {"__gonote_type__": "datalist", "data": __gonote_sanitize_for_json(data), "name": "" if name is None else name}
            if isinstance(value, pandas.DataFrame):
                columns = [__gonote_column_to_wire(value.iloc[:, i]) for i in range(value.shape[1])]
                index = value.index
                if isinstance(index, pandas.RangeIndex):
                    index = {"range": [index.start, index.stop, index.step]}
                else:
                    index = list(index)
                return {"__gonote_type__": "datatable", "cols": columns, "columns": list(value.columns), "index": index}
        except Exception:
            pass
    numpy = _gonote_sys.modules.get("numpy")
    if numpy is not None:
        try:
            if isinstance(value, numpy.ndarray):
                return __gonote_sanitize_for_json(value.tolist())
            if isinstance(value, numpy.generic):
                return __gonote_sanitize_for_json(value.item())
        except Exception:
            pass
    if value is None or isinstance(value, (str, int, float, bool)):
        return __gonote_sanitize_for_json(value)
    if isinstance(value, (list, tuple, dict)):
        try:
            _gonote_json.dumps(value)
            return __gonote_sanitize_for_json(value)
        except Exception:
            pass
    try:
        pickled = _gonote_base64.b64encode(_gonote_pickle.dumps(value)).decode("ascii")
        return {"__gonote_type__": "pyobject", "pickle": pickled, "repr": repr(value), "pytype": type(value).__name__}
    except Exception:
        pass
    try:
        return {"__gonote_type__": "pyrepr", "repr": repr(value), "pytype": type(value).__name__}
    except Exception:
        return _gonote_skip


_gonote_skip = object()


def __gonote_export():
    exported = {}
    for name, value in list(__gonote_globals.items()):
        if not _gonote_kept_name(name):
            continue
        if isinstance(value, (_gonote_types.ModuleType, _gonote_types.FunctionType)):
            continue
        out = __gonote_export_value(value)
        if out is not _gonote_skip:
            exported[name] = out
    return exported


__gonote_error = ""
try:
    if __gonote_defs_json:
        try:
            _gonote_saved = _gonote_json.loads(__gonote_defs_json)
        except Exception:
            _gonote_saved = []
        if not isinstance(_gonote_saved, list):
            _gonote_saved = []
        for _gonote_def in _gonote_saved:
            if isinstance(_gonote_def, dict) and isinstance(_gonote_def.get("source"), str) and _gonote_def.get("source"):
                try:
                    exec(_gonote_def["source"], __gonote_globals)
                except Exception:
                    pass
    __gonote_load_state(__gonote_state_b64)
    for _gonote_name, _gonote_value in __gonote_injected.items():
        # The driver's own names and the bridge's stay as they are.
        if isinstance(_gonote_name, str) and _gonote_name not in __gonote_reserved and not _gonote_name.lstrip("_").startswith("gonote"):
            __gonote_globals[_gonote_name] = __gonote_restore_value(_gonote_value)
    __gonote_exec(__gonote_code)
except Exception:
    __gonote_error = _gonote_traceback.format_exc()

try:
    __gonote_vars = __gonote_export()
except Exception:
    __gonote_vars = {}
    if not __gonote_error:
        __gonote_error = _gonote_traceback.format_exc()
try:
    __gonote_state = __gonote_dump_state()
except Exception:
    __gonote_state = ""
try:
    __gonote_new_defs = __gonote_collect_defs(__gonote_code)
except Exception:
    __gonote_new_defs = []
__gonote_defs = __gonote_new_defs

_gonote_bridge.Return({"vars": __gonote_vars, "error": __gonote_error, "state": __gonote_state, "defs": __gonote_defs}, None)
