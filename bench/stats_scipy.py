"""scipy, statsmodels and numpy on the same work as bench/peer/stats.cpp: 1,000,000 samples.

  stats_scipy.py gen DIR   writes the inputs as raw float64 files (once; both sides read them)
  stats_scipy.py --task NAME --data DIR [--runs N]   runs one task (bench/peer/compare.py)
"""
import os
import sys

import numpy as np
import statsmodels.api as sm
from scipy import stats

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "peer"))
from peer_task import keep_result, number_text, run_tasks  # noqa: E402

N, P_OLS, P_PCA = 1_000_000, 10, 20


def gen(d):
    rng = np.random.default_rng(2026)
    x = rng.normal(0.05, 1.0, N)
    y = 0.3 * x + rng.normal(0.0, 1.0, N)
    cols = rng.normal(0.0, 1.0, (P_PCA, N))
    for j in range(1, P_PCA):
        cols[j] += 0.4 * cols[j - 1]
    beta = np.arange(1, P_OLS + 1) / 10.0
    resp = 1.5 + beta @ cols[:P_OLS] + rng.normal(0.0, 2.0, N)
    for name, a in [("x", x), ("y", y), ("cols", cols), ("resp", resp)]:
        np.ascontiguousarray(a, dtype="<f8").tofile(os.path.join(d, name + ".bin"))


def load(d):
    f = lambda n: np.fromfile(os.path.join(d, n + ".bin"), dtype="<f8")
    return f("x"), f("y"), f("cols").reshape(P_PCA, N), f("resp")


def pca(cols):
    z = (cols - cols.mean(axis=1, keepdims=True)) / cols.std(axis=1, ddof=1, keepdims=True)
    w = np.linalg.eigh(np.cov(z))[0]
    return w[::-1]


def test_result(r):
    return f"{number_text(r.statistic)} {number_text(r.pvalue)}"


def task(call, text):
    def make(d):
        x, y, cols, resp = load(d)
        inputs = {"x": x, "y": y, "cols": cols, "resp": resp, "groups": np.split(y, 4),
                  "X": sm.add_constant(cols[:P_OLS].T)}
        return keep_result(lambda: call(inputs), text)
    return make


def ols(i):
    m = sm.OLS(i["resp"], i["X"]).fit()
    m.conf_int(), m.pvalues  # the same outputs the library computes
    return m


TASKS = {
    "ttest_1samp": task(lambda i: stats.ttest_1samp(i["x"], 0.0), test_result),
    "ttest_ind": task(lambda i: stats.ttest_ind(i["x"], i["y"]), test_result),
    "ttest_welch": task(lambda i: stats.ttest_ind(i["x"], i["y"], equal_var=False), test_result),
    "ttest_rel": task(lambda i: stats.ttest_rel(i["x"], i["y"]), test_result),
    "anova_oneway": task(lambda i: stats.f_oneway(*i["groups"]), test_result),
    "pearson": task(lambda i: stats.pearsonr(i["x"], i["y"]), lambda r: number_text(r.statistic)),
    "spearman": task(lambda i: stats.spearmanr(i["x"], i["y"]), lambda r: number_text(r.correlation)),
    "kendall": task(lambda i: stats.kendalltau(i["x"], i["y"]), lambda r: number_text(r.correlation)),
    "ols_10": task(ols, lambda m: " ".join(number_text(v) for v in (m.params[0], m.params[10], m.bse[3], m.rsquared_adj))),
    "pca_20": task(lambda i: pca(i["cols"]), lambda w: f"{number_text(w[0])} {number_text(w[-1])}"),
}

if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "gen":
        gen(sys.argv[2])
    else:
        run_tasks(TASKS)
