# The peer of the Python bridge and notebook benchmarks: pandas writing a 1,000,000-row table
# (an int and a float column) as CSV and reading it back.
import io
import time

import numpy
import pandas as pd

n = 1000000
df = pd.DataFrame({'a': numpy.arange(n), 'b': numpy.arange(n) * 0.5})
start = time.perf_counter()
buf = io.StringIO()
df.to_csv(buf, index=False)
buf.seek(0)
pd.read_csv(buf)
print(f"pandas CSV write+read of the table: {(time.perf_counter() - start) * 1000:.0f} ms")
