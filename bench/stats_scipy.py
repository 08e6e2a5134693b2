"""scipy, statsmodels and numpy on the same work as bench_stats: 1,000,000 samples.

  stats_scipy.py gen DIR   writes the inputs as raw float64 files
  stats_scipy.py run DIR   prints each result ("value NAME X") and each best time ("time NAME MS")
"""
import os
import sys
import time

import numpy as np
import statsmodels.api as sm
from scipy import stats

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


def run(d):
    x, y, cols, resp = load(d)
    groups = np.split(y, 4)
    X = sm.add_constant(cols[:P_OLS].T)
    work = {
        "ttest_1samp": lambda: stats.ttest_1samp(x, 0.0),
        "ttest_ind": lambda: stats.ttest_ind(x, y),
        "ttest_welch": lambda: stats.ttest_ind(x, y, equal_var=False),
        "ttest_rel": lambda: stats.ttest_rel(x, y),
        "anova_oneway": lambda: stats.f_oneway(*groups),
        "pearson": lambda: stats.pearsonr(x, y),
        "spearman": lambda: stats.spearmanr(x, y),
        "kendall": lambda: stats.kendalltau(x, y),
        "ols_10": lambda: (lambda m: (m.params, m.bse, m.pvalues, m.conf_int(), m.rsquared_adj))(sm.OLS(resp, X).fit()),
        "pca_20": lambda: pca(cols),
    }
    out = {name: fn() for name, fn in work.items()}
    values = {
        "ttest_1samp.t": out["ttest_1samp"].statistic, "ttest_1samp.p": out["ttest_1samp"].pvalue,
        "ttest_ind.t": out["ttest_ind"].statistic, "ttest_ind.p": out["ttest_ind"].pvalue,
        "ttest_welch.t": out["ttest_welch"].statistic, "ttest_welch.p": out["ttest_welch"].pvalue,
        "ttest_rel.t": out["ttest_rel"].statistic, "ttest_rel.p": out["ttest_rel"].pvalue,
        "anova.F": out["anova_oneway"].statistic, "anova.p": out["anova_oneway"].pvalue,
        "pearson.r": out["pearson"].statistic, "spearman.rho": out["spearman"].correlation,
        "kendall.tau": out["kendall"].correlation,
        "ols.b0": out["ols_10"][0][0], "ols.b10": out["ols_10"][0][10], "ols.se3": out["ols_10"][1][3],
        "ols.adjr2": out["ols_10"][4],
        "pca.ev1": out["pca_20"][0], "pca.ev20": out["pca_20"][-1],
    }
    for k, v in values.items():
        print(f"value {k} {v!r}")
    sys.stdout.flush()
    for name, fn in work.items():
        best = float("inf")
        for _ in range(3):
            t = time.perf_counter()
            fn()
            best = min(best, time.perf_counter() - t)
        print(f"time {name} {best * 1000:.2f}")
        sys.stdout.flush()


if __name__ == "__main__":
    {"gen": gen, "run": run}[sys.argv[1]](sys.argv[2])
