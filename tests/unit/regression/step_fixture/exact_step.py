#!/usr/bin/env python3
"""Step-wise regression in exact rational arithmetic over the decimals as
written, by the F-level criteria REGRESSION's STEP takes by default (F to
enter 0.001, to remove 0), for the data of regression_step_exact_test.cpp
and tests/e2e/regression_stepwise_exact.

    exact_step.py wampler KIND PLACES ERROR   KIND 1: y = 1 + x + ... + x^5,
                                              2: y = 1 + x/10 + ... + x^5/10^5,
                                              x = 0..20, plus ERROR units of
                                              y's PLACES-th decimal, + for even x
    exact_step.py linear PLACES CASES [sum]   y = 1000 + 3 x1 + 5 x2 + 2 x3 + 4 x4
                                              +- 1E-PLACES (refit_fixture/SOURCE.md);
                                              sum: V6 = x1 + x2 as well

Prints each step's marginal R-squares (the change of 1 - R^2 each predictor
would make entering or leaving, 0 for one that depends on the equation),
each change with its F-level and probability, and how the procedure ends.
"""
import sys
from decimal import Decimal, getcontext
from fractions import Fraction as Fr

import mpmath

getcontext().prec = 30
mpmath.mp.dps = 40


def wampler_rows(kind, places, error):
    rows = []
    for x in range(21):
        y = sum(Fr(x ** k, 10 ** k if kind == 2 else 1) for k in range(6))
        y += Fr(error if x % 2 == 0 else -error, 10 ** places)
        rows.append(([Fr(x ** k) for k in range(1, 6)], y))
    return rows


def linear_rows(places, cases, with_sum):
    rows = []
    for i in range(cases):
        x1, x2, x3, x4 = i % 10007, (i * 37) % 1009, (i * 101) % 997, (i * 13) % 1009
        e = 1 if (i // 3) % 2 == 0 else -1
        y = (1000 * 10**4 + 3 * x1 * 10**3 + 5 * x2 * 10**2 + 2 * x3 * 10 + 4 * x4 * 10**4) * 10**(places - 4) + e
        xs = [Fr(x1, 10), Fr(x2, 100), Fr(x3, 1000), Fr(x4)]
        if with_sum:
            xs.append(xs[0] + xs[1])
        rows.append((xs, Fr(y, 10**places)))
    return rows


def centred_products(rows):
    n = len(rows)
    columns = [[r[0][j] for r in rows] for j in range(len(rows[0][0]))] + [[r[1] for r in rows]]
    means = [sum(c) / n for c in columns]
    return [[sum((a - ma) * (b - mb) for a, b in zip(ca, cb)) for cb, mb in zip(columns, means)]
            for ca, ma in zip(columns, means)], n


def solve(a, b):
    n = len(a)
    m = [row[:] + [b[i]] for i, row in enumerate(a)]
    for c in range(n):
        p = next(r for r in range(c, n) if m[r][c] != 0)
        m[c], m[p] = m[p], m[c]
        for r in range(n):
            if r != c and m[r][c] != 0:
                f = m[r][c] / m[c][c]
                m[r] = [u - f * v for u, v in zip(m[r], m[c])]
    return [m[i][n] / m[i][i] for i in range(n)]


def residual(s, subset, target):
    """What the columns `subset` leave of column `target`'s sum of squares."""
    if not subset:
        return s[target][target]
    b = solve([[s[i][j] for j in subset] for i in subset], [s[i][target] for i in subset])
    return s[target][target] - sum(bi * s[i][target] for bi, i in zip(b, subset))


def f_tail(m, df, f):
    x = mpmath.mpf(df) / (df + m * mpmath.mpf(f.numerator) / f.denominator)
    return mpmath.betainc(mpmath.mpf(df) / 2, mpmath.mpf(m) / 2, 0, x, regularized=True)


def decimal(f):
    return Decimal(f.numerator) / Decimal(f.denominator)


def stepwise(rows, names, f_enter=Fr(1, 1000), f_remove=Fr(0)):
    s, n = centred_products(rows)
    y = len(s) - 1
    total = s[y][y]
    equation = []
    df = n - 1
    step = 0
    while True:
        now = residual(s, equation, y)
        rest = now / total
        contribution = {}
        for j in range(y):
            if j in equation:
                contribution[j] = -(residual(s, [i for i in equation if i != j], y) - now) / total
            elif residual(s, equation, j) > 0:
                contribution[j] = (now - residual(s, equation + [j], y)) / total
            else:
                contribution[j] = Fr(0)  # depends on the equation: no candidate
        print("step %d marginal R-squares: %s" % (step, ", ".join(
            "%s %s" % (names[j], format(decimal(abs(d)), ".6E")) for j, d in contribution.items())))
        removal = max(equation, key=lambda j: contribution[j], default=None)
        if removal is not None:
            f = -contribution[removal] / (rest / df)
            if f < f_remove:
                print("%s REMOVED F %s p %.6f" % (names[removal], format(decimal(f), ".20E"), f_tail(1, df, f)))
                equation.remove(removal)
                df += 1
                step += 1
                continue
        candidates = [j for j in range(y) if j not in equation and contribution[j] > 0]
        if not candidates:
            print("Step-wise regression completed")
            return
        best = max(candidates, key=lambda j: (contribution[j], -j))  # the first of equals
        d = contribution[best]
        if rest - d <= 0:
            print("Negative diagonal element (%s would fit perfectly)" % names[best])
            return
        f = d * (df - 1) / (rest - d)
        if f_enter > f:
            print("Step-wise regression completed")
            return
        print("%s ENTERED F %s p %.6f" % (names[best], format(decimal(f), ".20E"), f_tail(1, df - 1, f)))
        equation.append(best)
        df -= 1
        step += 1


if __name__ == "__main__":
    if sys.argv[1] == "wampler":
        data = wampler_rows(int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]))
    else:
        data = linear_rows(int(sys.argv[2]), int(sys.argv[3]), sys.argv[-1] == "sum")
    stepwise(data, ["V%d" % (j + 2) for j in range(len(data[0][0]))])
