#!/usr/bin/python3
# Writes moxela/tests/data/stats_reference.json: inputs and expected outputs of
# the statistics package, computed with Debian's scipy and statsmodels.
# Run with Debian's interpreter (/usr/bin/python3, python3-scipy and
# python3-statsmodels); the tests read the committed output and need no Python.
#
# Each case: "op" (the operation), "args" (its inputs), "want" (field -> value;
# lists compare element-wise, NaN is written "NaN"), and "note" where our
# convention differs from the library's default and the expected value follows ours.
import json
import math
import os
import sys

import numpy as np
import pandas as pd
import statsmodels.api as sm
from scipy import stats
from statsmodels.stats.anova import AnovaRM, anova_lm
from statsmodels.formula.api import ols

rng = np.random.default_rng(20261217)
cases = []


def num(x):
    x = float(x)
    return "NaN" if math.isnan(x) else ("Inf" if x == math.inf else ("-Inf" if x == -math.inf else x))


def fl(a):
    return [num(v) for v in a]


def add(name, op, args, want, note=""):
    case = {"name": name, "op": op, "args": args, "want": {k: (fl(v) if isinstance(v, (list, np.ndarray)) else num(v))
                                                          for k, v in want.items()}}
    if note:
        case["note"] = note
    cases.append(case)


def sample(n, loc=0.0, scale=1.0):
    return [round(float(v), 6) for v in rng.normal(loc, scale, n)]


T975 = 1.959963984540054


def tq(p, df):
    # scipy 1.10's t.ppf is off by ~1e-9 (its own cdf disagrees); one Newton
    # step on the cdf brings the quantile to full precision.
    q = stats.t.ppf(p, df)
    return q - (stats.t.cdf(q, df) - p) / stats.t.pdf(q, df)


def t_interval(est, se, df):
    q = tq(0.975, df)
    return [est - q * se, est + q * se]

# --- t tests ---
for i, (n, mu) in enumerate([(12, 0.3), (30, -0.2), (50, 0.0)]):
    x = sample(n, 0.1 * i, 1 + i)
    r = stats.ttest_1samp(x, mu)
    ci = t_interval(np.mean(x), np.std(x, ddof=1) / math.sqrt(n), n - 1)
    d = (np.mean(x) - mu) / np.std(x, ddof=1)
    add(f"ttest_1samp_{i}", "SingleSampleTTest", {"x": x, "mu": mu},
        {"Statistic": r.statistic, "PValue": r.pvalue, "DF": n - 1, "CI": ci, "cohen_d": d})
for i, (n1, n2, eq) in enumerate([(15, 20, True), (15, 20, False), (40, 9, False), (8, 8, True)]):
    x, y = sample(n1, 0.5, 1.0), sample(n2, 0.0, 1.0 + i)
    r = stats.ttest_ind(x, y, equal_var=eq)
    v1, v2 = np.var(x, ddof=1), np.var(y, ddof=1)
    if eq:
        df = n1 + n2 - 2
        pooled = ((n1 - 1) * v1 + (n2 - 1) * v2) / df
        se = math.sqrt(pooled * (1 / n1 + 1 / n2))
        d = (np.mean(x) - np.mean(y)) / math.sqrt(pooled)
    else:
        a = v1 / n1 + v2 / n2
        df = a * a / ((v1 / n1) ** 2 / (n1 - 1) + (v2 / n2) ** 2 / (n2 - 1))
        se = math.sqrt(a)
        d = (np.mean(x) - np.mean(y)) / math.sqrt((v1 + v2) / 2)
    diff = np.mean(x) - np.mean(y)
    add(f"ttest_ind_{i}", "TwoSampleTTest", {"x": x, "y": y, "equal": eq},
        {"Statistic": r.statistic, "PValue": r.pvalue, "DF": df, "CI": t_interval(diff, se, df), "cohen_d": d})
for i, n in enumerate([10, 25]):
    x = sample(n, 1.0, 1.0)
    y = [round(v + 0.3 + 0.5 * e, 6) for v, e in zip(x, rng.normal(0, 1, n))]
    r = stats.ttest_rel(x, y)
    dd = np.array(x) - np.array(y)
    ci = t_interval(dd.mean(), dd.std(ddof=1) / math.sqrt(n), n - 1)
    add(f"ttest_rel_{i}", "PairedTTest", {"x": x, "y": y},
        {"Statistic": r.statistic, "PValue": r.pvalue, "DF": n - 1, "CI": ci,
         "cohen_d": abs(dd.mean()) / dd.std(ddof=1)},
        "Cohen's d of the paired test is the absolute value")
# A strong effect: the p-value lies far below double rounding of 1 - cdf.
x = [10 + 0.01 * k for k in range(40)]
r = stats.ttest_1samp(x, 9.0)
add("ttest_1samp_tiny_p", "SingleSampleTTest", {"x": x, "mu": 9.0},
    {"Statistic": r.statistic, "PValue": r.pvalue})

# --- z tests (known sigma; the formulas over scipy's normal distribution) ---
for i, (alt, level) in enumerate([("two-sided", 0.95), ("greater", 0.9), ("less", 0.99)]):
    x = sample(20, 0.4, 1.0)
    sigma, mu = 1.2, 0.0
    se = sigma / math.sqrt(len(x))
    z = (np.mean(x) - mu) / se
    p = {"two-sided": 2 * stats.norm.sf(abs(z)), "greater": stats.norm.sf(z), "less": stats.norm.cdf(z)}[alt]
    m = stats.norm.ppf(1 - (1 - level) / 2) * se
    ci = {"two-sided": [np.mean(x) - m, np.mean(x) + m], "greater": [np.mean(x) - m, math.inf],
          "less": [-math.inf, np.mean(x) + m]}[alt]
    add(f"ztest_1samp_{i}", "SingleSampleZTest", {"x": x, "mu": mu, "sigma": sigma, "alt": alt, "level": level},
        {"Statistic": z, "PValue": p, "CI": ci, "cohen_d": abs(np.mean(x) - mu) / sigma},
        "one-sided intervals use the two-sided quantile")
x, y = sample(25, 0.2, 1.0), sample(30, 0.0, 2.0)
se = math.sqrt(1.0 / 25 + 4.0 / 30)
z = (np.mean(x) - np.mean(y)) / se
add("ztest_2samp", "TwoSampleZTest", {"x": x, "y": y, "sigma1": 1.0, "sigma2": 2.0, "alt": "two-sided", "level": 0.95},
    {"Statistic": z, "PValue": 2 * stats.norm.sf(abs(z)),
     "CI": [np.mean(x) - np.mean(y) - T975 * se, np.mean(x) - np.mean(y) + T975 * se],
     "cohen_d": abs(np.mean(x) - np.mean(y)) / math.sqrt((1.0 * 25 + 4.0 * 30) / 55)})

# --- analysis of variance ---
groups = [sample(n, loc, 1.0) for n, loc in [(10, 0.0), (14, 0.4), (9, 1.0)]]
r = stats.f_oneway(*groups)
allv = np.concatenate(groups)
ssb = sum(len(g) * (np.mean(g) - allv.mean()) ** 2 for g in groups)
ssw = sum(((np.array(g) - np.mean(g)) ** 2).sum() for g in groups)
add("anova_oneway", "OneWayANOVA", {"groups": groups},
    {"F": r.statistic, "P": r.pvalue, "SSB": ssb, "SSW": ssw, "Eta": ssb / (ssb + ssw)})
# Balanced two-way design: the Parts' sums of squares equal statsmodels' type 2 table.
a_levels, b_levels, per = 2, 3, 4
cells, rows = [], []
for i in range(a_levels):
    for j in range(b_levels):
        c = sample(per, 0.5 * i + 0.3 * j, 1.0)
        cells.append(c)
        rows += [{"y": v, "A": f"a{i}", "B": f"b{j}"} for v in c]
df = pd.DataFrame(rows)
t = anova_lm(ols("y ~ C(A) * C(B)", data=df).fit(), typ=2)
add("anova_twoway_balanced", "TwoWayANOVA", {"a": a_levels, "b": b_levels, "cells": cells},
    {"SSA": t.loc["C(A)", "sum_sq"], "SSB": t.loc["C(B)", "sum_sq"], "SSAB": t.loc["C(A):C(B)", "sum_sq"],
     "SSW": t.loc["Residual", "sum_sq"], "FA": t.loc["C(A)", "F"], "FB": t.loc["C(B)", "F"],
     "FAB": t.loc["C(A):C(B)", "F"], "PA": t.loc["C(A)", "PR(>F)"], "PB": t.loc["C(B)", "PR(>F)"],
     "PAB": t.loc["C(A):C(B)", "PR(>F)"]})
subjects = [sample(4, 0.0, 1.0) for _ in range(6)]
subjects = [[round(v + 0.4 * c, 6) for c, v in enumerate(s)] for s in subjects]
df = pd.DataFrame([{"s": i, "c": c, "y": v} for i, s in enumerate(subjects) for c, v in enumerate(s)])
t = AnovaRM(df, "y", "s", within=["c"]).fit().anova_table
add("anova_rm", "RepeatedMeasuresANOVA", {"subjects": subjects},
    {"F": t.loc["c", "F Value"], "P": t.loc["c", "Pr > F"], "DFC": t.loc["c", "Num DF"], "DFE": t.loc["c", "Den DF"]})

# --- chi-square ---
cats = ["a", "b", "c", "d"]
data = [cats[int(k)] for k in rng.integers(0, 4, 60)]
obs = [data.count(c) for c in cats]
r = stats.chisquare(obs)
add("chisq_gof_uniform", "ChiSquareGoodnessOfFit", {"data": data, "p": []},
    {"Statistic": r.statistic, "PValue": r.pvalue, "DF": 3})
p = [0.1, 0.2, 0.3, 0.4]
r = stats.chisquare(obs, [q * 60 for q in p])
add("chisq_gof_p", "ChiSquareGoodnessOfFit", {"data": data, "p": p},
    {"Statistic": r.statistic, "PValue": r.pvalue, "DF": 3})
u = [["x", "y", "z"][int(k)] for k in rng.integers(0, 3, 80)]
v = [["p", "q"][int(k)] for k in rng.integers(0, 2, 80)]
tab = pd.crosstab(pd.Series(u), pd.Series(v)).values
r = stats.chi2_contingency(tab, correction=False)
add("chisq_independence", "ChiSquareIndependenceTest", {"x": u, "y": v},
    {"Statistic": r[0], "PValue": r[1], "DF": r[2]}, "no Yates correction (correction=False)")

# --- F tests and equal variances ---
x, y = sample(12, 0, 1.0), sample(17, 0, 1.6)
v1, v2 = np.var(x, ddof=1), np.var(y, ddof=1)
f, d1, d2 = (v1 / v2, 11, 16) if v1 > v2 else (v2 / v1, 16, 11)
add("ftest_variance", "FTestForVarianceEquality", {"x": x, "y": y},
    {"Statistic": f, "PValue": 2 * min(stats.f.cdf(f, d1, d2), stats.f.sf(f, d1, d2)), "DF": d1, "DF2": d2})
lg = [sample(n, 0, s) for n, s in [(10, 1.0), (12, 1.5), (15, 0.7)]]
r = stats.levene(*lg, center="median")
add("levene", "LeveneTest", {"groups": lg}, {"Statistic": r.statistic, "PValue": r.pvalue, "DF": 2, "DF2": 34})
r = stats.bartlett(*lg)
add("bartlett", "BartlettTest", {"groups": lg}, {"Statistic": r.statistic, "PValue": r.pvalue, "DF": 2})
add("ftest_regression", "FTestForRegression", {"ssr": 812.5, "sse": 143.25, "dfr": 3, "dfe": 46},
    {"Statistic": (812.5 / 3) / (143.25 / 46), "PValue": stats.f.sf((812.5 / 3) / (143.25 / 46), 3, 46)})
add("ftest_nested", "FTestForNestedModels", {"ssr": 150.0, "sse": 120.0, "dfr": 30, "dfe": 27},
    {"Statistic": (30 / 3) / (120 / 27), "PValue": stats.f.sf((30 / 3) / (120 / 27), 3, 27)})

# --- moments, skewness, kurtosis ---
x = [round(float(v), 6) for v in rng.gamma(2.0, 1.5, 40)]
xa = np.array(x)
n = len(x)
g1 = stats.skew(xa, bias=True)
add("shape", "Shape", {"x": x},
    {"m3": stats.moment(xa, 3), "m4": stats.moment(xa, 4), "raw3": np.mean(xa ** 3), "m2": stats.moment(xa, 2),
     "g1": g1, "G1": stats.skew(xa, bias=False), "b1": g1 * ((n - 1) / n) ** 1.5,
     "g2": stats.kurtosis(xa, fisher=True, bias=True), "G2": stats.kurtosis(xa, fisher=True, bias=False),
     "b2": (1 - 1 / n) ** 2 * (stats.kurtosis(xa, fisher=True, bias=True) + 3) - 3})

# --- correlation and covariance ---
for i, n in enumerate([6, 7, 30]):
    x = sample(n)
    y = [round(a * 0.6 + b, 6) for a, b in zip(x, rng.normal(0, 1, n))]
    r = stats.pearsonr(x, y)
    z, h = math.atanh(r.statistic), 1.96 / math.sqrt(n - 3)
    add(f"pearson_{i}", "Pearson", {"x": x, "y": y},
        {"Statistic": r.statistic, "PValue": r.pvalue, "DF": n - 2, "CI": [math.tanh(z - h), math.tanh(z + h)],
         "Covariance": np.cov(x, y, ddof=1)[0, 1]},
        "Fisher interval with the fixed 1.96")
    s = stats.spearmanr(x, y)
    h = 1.96 / math.sqrt(n - 3)
    add(f"spearman_{i}", "Spearman", {"x": x, "y": y},
        {"Statistic": s.correlation, "PValue": s.pvalue, "CI": [s.correlation - h, s.correlation + h]},
        "interval rho -/+ 1.96/sqrt(n-3), untransformed")
    k = stats.kendalltau(x, y, method="exact" if n <= 7 else "asymptotic")
    add(f"kendall_{i}", "Kendall", {"x": x, "y": y}, {"Statistic": k.correlation, "PValue": k.pvalue})
x = [1, 2, 2, 3, 4, 4, 4, 5, 6, 7, 7, 8]
y = [2, 1, 3, 3, 5, 4, 6, 6, 5, 8, 9, 9]
s = stats.spearmanr(x, y)
add("spearman_ties", "Spearman", {"x": x, "y": y}, {"Statistic": s.correlation, "PValue": s.pvalue})


def tau_a(x, y):
    n, c = len(x), 0
    for i in range(n):
        for j in range(i + 1, n):
            c += 1 if ((x[j] - x[i] >= 0) == (y[j] - y[i] >= 0)) else -1
    return c / (n * (n - 1) / 2)


ta = tau_a(x, y)
zz = 3 * ta * math.sqrt(12 * 11) / math.sqrt(2 * 29)
add("kendall_ties", "Kendall", {"x": x, "y": y}, {"Statistic": ta, "PValue": math.erfc(abs(zz) / math.sqrt(2))},
    "tau-a with zero differences counted as rising (scipy's tau-b differs with ties: %.12g)"
    % stats.kendalltau(x, y).correlation)

# --- regression ---
n = 40
xs = [sample(n) for _ in range(3)]
y = [round(1.5 + 2 * a - b + 0.5 * c + e, 6) for a, b, c, e in zip(*xs, rng.normal(0, 0.8, n))]
X = sm.add_constant(np.column_stack(xs))
m = sm.OLS(y, X).fit()
ci = np.array([t_interval(b, e, m.df_resid) for b, e in zip(m.params, m.bse)])
add("ols_3", "LinearRegression", {"y": y, "xs": xs},
    {"Coefficients": m.params, "StandardErrors": m.bse, "TValues": m.tvalues, "PValues": m.pvalues,
     "CILow": ci[:, 0], "CIHigh": ci[:, 1], "RSquared": m.rsquared, "AdjustedRSquared": m.rsquared_adj,
     "Residuals": m.resid})
x = [round(0.25 * k, 6) for k in range(25)]
y = [round(3 - 2 * v + 0.7 * v * v + e, 6) for v, e in zip(x, rng.normal(0, 0.5, 25))]
V = np.vander(x, 3, increasing=True)
m = sm.OLS(y, V).fit()
ci = np.array([t_interval(b, e, m.df_resid) for b, e in zip(m.params, m.bse)])
add("poly_2", "PolynomialRegression", {"y": y, "x": x, "degree": 2},
    {"Coefficients": m.params, "StandardErrors": m.bse, "TValues": m.tvalues, "PValues": m.pvalues,
     "CILow": ci[:, 0], "CIHigh": ci[:, 1], "RSquared": m.rsquared, "AdjustedRSquared": m.rsquared_adj})
x = [round(0.5 * k, 6) for k in range(1, 21)]
y = [round(2.0 * math.exp(0.3 * v) * math.exp(e), 6) for v, e in zip(x, rng.normal(0, 0.1, 20))]
m = sm.OLS(np.log(y), sm.add_constant(x)).fit()
c, b = m.params
A = math.exp(c)
fitted = A * np.exp(b * np.array(x))
sse = ((np.array(y) - fitted) ** 2).sum()
sst = ((np.array(y) - np.mean(y)) ** 2).sum()
r2 = 1 - sse / sst
q = tq(0.975, 18)
se_a = m.bse[0] * A
add("exp_regression", "ExponentialRegression", {"y": y, "x": x},
    {"Intercept": A, "Slope": b, "RSquared": r2, "AdjustedRSquared": 1 - 19 * (1 - r2) / 18,
     "StandardErrorIntercept": se_a, "StandardErrorSlope": m.bse[1], "PValueSlope": m.pvalues[1],
     "PValueIntercept": 2 * stats.t.sf(A / se_a, 18), "CISlow": b - q * m.bse[1], "CIShigh": b + q * m.bse[1]},
    "R squared on the untransformed scale; intercept error by the delta method")
y = [round(1.0 + 2.5 * math.log(v) + e, 6) for v, e in zip(x, rng.normal(0, 0.3, 20))]
m = sm.OLS(y, sm.add_constant(np.log(x))).fit()
add("log_regression", "LogarithmicRegression", {"y": y, "x": x},
    {"Intercept": m.params[0], "Slope": m.params[1], "RSquared": m.rsquared, "AdjustedRSquared": m.rsquared_adj,
     "StandardErrorIntercept": m.bse[0], "StandardErrorSlope": m.bse[1], "PValueIntercept": m.pvalues[0],
     "PValueSlope": m.pvalues[1]})

# --- principal components, correlation matrix, sphericity ---
n, p = 60, 4
base = rng.normal(0, 1, (n, p))
base[:, 1] += 0.8 * base[:, 0]
base[:, 3] += 0.5 * base[:, 2] - 0.3 * base[:, 0]
base = np.round(base, 6)
cols = [list(map(float, base[:, j])) for j in range(p)]
R = np.corrcoef(base, rowvar=False)
w, vecs = np.linalg.eigh(R)
order = np.argsort(-w, kind="stable")
load = []
for k in order:
    v = vecs[:, k]
    load.append(v if v[0] >= 0 else -v)
add("pca", "PCA", {"cols": cols},
    {"Eigenvalues": w[order], "ExplainedVariance": w[order] / w.sum() * 100,
     "PC1": load[0], "PC2": load[1], "PC4": load[3]})
pv = [[0.0 if i == j else stats.pearsonr(cols[i], cols[j]).pvalue for j in range(p)] for i in range(p)]
chi = -(n - 1 - (2 * p + 5) / 6) * math.log(np.linalg.det(R))
dfs = p * (p - 1) // 2
add("correlation_matrix", "CorrelationMatrix", {"cols": cols},
    {"R": R.flatten(), "P": np.array(pv).flatten(), "Chi": chi, "ChiP": stats.chi2.sf(chi, dfs), "ChiDF": dfs})

out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "stats_reference.json")
with open(out, "w") as f:
    # One case per line, so a regenerated table diffs case by case.
    f.write('{"generator": %s,\n "cases": [\n' % json.dumps(
        "scipy %s, statsmodels %s" % (__import__("scipy").__version__, sm.__version__)))
    f.write(",\n".join("  " + json.dumps(c) for c in cases))
    f.write("\n]}\n")
print("wrote", len(cases), "cases", file=sys.stderr)
