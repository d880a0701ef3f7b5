#!/usr/bin/python3
"""Reference values at x = 20 of the non-stiff test problems A1-E5 of Hull,
Enright, Fellen and Sedgwick (1972), for detest_test.cpp.

Run by hand (needs python3-mpmath), from the tree's root:

    odesolve/run/tests/detest_reference.py > odesolve/run/tests/detest_reference.inc

Where the set gives a closed form, the value is the closed form's, at 40
digits; else mpmath's Taylor integrator at 40 digits from the same double
starting values the test types. With --check the closed forms are also
integrated from the doubles and the largest difference is printed on
standard error (it is the doubles' rounding carried to x = 20, far below any
error the test asserts). The starting values and coefficients are the doubles
the test's texts read as: mpf(float(text)).
"""

import sys

import mpmath as mp

mp.mp.dps = 40
X = 20


def d(text):
    """The double a typed text reads as, exactly."""
    return mp.mpf(float(text))


def kepler_start(e):
    """1 - e and sqrt((1+e)/(1-e)) as the test types them (17 digits)."""
    e = mp.mpf(e)
    return [repr(float(1 - e)), "0", "0", "%.17g" % float(mp.sqrt((1 + e) / (1 - e)))]


def kepler_closed(e):
    e = mp.mpf(e)

    def at(x):
        u = mp.findroot(lambda u: u - e * mp.sin(u) - x, x)
        c = 1 - e * mp.cos(u)
        s = mp.sqrt(1 - e * e)
        return [mp.cos(u) - e, s * mp.sin(u), -mp.sin(u) / c, s * mp.cos(u) / c]

    return at


def kepler_rhs(x, y):
    r3 = (y[0] ** 2 + y[1] ** 2) ** d("1.5")
    return [y[2], y[3], -y[0] / r3, -y[1] / r3]


def spiral(x):
    # r = 4 exp(pi/2 - t), x = r cos t, y1 = r sin t; t falls from pi/2 as x grows.
    t = mp.findroot(lambda t: 4 * mp.exp(mp.pi / 2 - t) * mp.cos(t) - x, (mp.mpf(-0.7), mp.pi / 2), solver="anderson")
    return [4 * mp.exp(mp.pi / 2 - t) * mp.sin(t)]


def linear(rows, start):
    a = mp.matrix(rows)
    return lambda x: list(mp.expm(a * x) * mp.matrix([d(s) for s in start]))


def tridiagonal(n):
    return [[-2 if i == j else 1 if abs(i - j) == 1 else 0 for j in range(n)] for i in range(n)]


def c1(x):
    y = [x ** (i - 1) * mp.exp(-x) / mp.factorial(i - 1) for i in range(1, 10)]
    return y + [1 - sum(y)]


def c2(x):
    q = mp.exp(-x)
    return [q * (1 - q) ** (i - 1) for i in range(1, 10)] + [(1 - q) ** 9]


def bessel(x):
    t = x + 1
    k = mp.sqrt(2 / mp.pi)
    return [k * mp.sin(t) / mp.sqrt(t), k * (mp.cos(t) / mp.sqrt(t) - mp.sin(t) / (2 * t ** mp.mpf(1.5)))]


def e4(x):
    k = mp.sqrt(d("0.032") * d("0.4"))
    return [30 + mp.mpf(2.5) * mp.log(mp.cosh(k * x)), mp.sqrt(d("0.032") / d("0.4")) * mp.tanh(k * x)]


def e5(x):
    w = 25 - x
    return [(25 * mp.log(25 / w) - (625 - w * w) / 50) / 2, (25 / w - w / 25) / 2]


# name, starting values as typed, right-hand sides, closed form (or None).
PROBLEMS = [
    ("A1", ["1"], lambda x, y: [-y[0]], lambda x: [mp.exp(-x)]),
    ("A2", ["1"], lambda x, y: [-y[0] ** 3 / 2], lambda x: [1 / mp.sqrt(x + 1)]),
    ("A3", ["1"], lambda x, y: [y[0] * mp.cos(x)], lambda x: [mp.exp(mp.sin(x))]),
    ("A4", ["1"], lambda x, y: [y[0] / 4 * (1 - y[0] / 20)], lambda x: [20 / (1 + 19 * mp.exp(-x / 4))]),
    ("A5", ["4"], lambda x, y: [(y[0] - x) / (y[0] + x)], spiral),
    ("B1", ["1", "3"], lambda x, y: [2 * (y[0] - y[0] * y[1]), -(y[1] - y[0] * y[1])], None),
    ("B2", ["2", "0", "1"], lambda x, y: [-y[0] + y[1], y[0] - 2 * y[1] + y[2], y[1] - y[2]],
     linear([[-1, 1, 0], [1, -2, 1], [0, 1, -1]], ["2", "0", "1"])),
    ("B3", ["1", "0", "0"], lambda x, y: [-y[0], y[0] - y[1] ** 2, y[1] ** 2], None),
    ("B4", ["3", "0", "0"],
     lambda x, y: [-y[1] - y[0] * y[2] / mp.sqrt(y[0] ** 2 + y[1] ** 2),
                   y[0] - y[1] * y[2] / mp.sqrt(y[0] ** 2 + y[1] ** 2), y[0] / mp.sqrt(y[0] ** 2 + y[1] ** 2)],
     lambda x: [(2 + mp.cos(x)) * mp.cos(x), (2 + mp.cos(x)) * mp.sin(x), mp.sin(x)]),
    ("B5", ["0", "1", "1"], lambda x, y: [y[1] * y[2], -y[0] * y[2], -d("0.51") * y[0] * y[1]],
     lambda x: [mp.ellipfun(k, x, m=d("0.51")) for k in ("sn", "cn", "dn")]),
    ("C1", ["1"] + ["0"] * 9, lambda x, y: [-y[0]] + [y[i - 1] - y[i] for i in range(1, 9)] + [y[8]], c1),
    ("C2", ["1"] + ["0"] * 9,
     lambda x, y: [-y[0]] + [i * y[i - 1] - (i + 1) * y[i] for i in range(1, 9)] + [9 * y[8]], c2),
    ("C3", ["1"] + ["0"] * 9, None, linear(tridiagonal(10), ["1"] + ["0"] * 9)),
]
for name, e in (("D1", "0.1"), ("D2", "0.3"), ("D3", "0.5"), ("D4", "0.7"), ("D5", "0.9")):
    PROBLEMS.append((name, kepler_start(e), kepler_rhs, kepler_closed(e)))
PROBLEMS += [
    ("E1", ["0.6713967071418030", "0.09540051444747446"],
     lambda x, y: [y[1], -(y[1] / (x + 1) + (1 - d("0.25") / (x + 1) ** 2) * y[0])], bessel),
    ("E2", ["2", "0"], lambda x, y: [y[1], (1 - y[0] ** 2) * y[1] - y[0]], None),
    ("E3", ["0", "0"], lambda x, y: [y[1], y[0] ** 3 / 6 - y[0] + 2 * mp.sin(d("2.78535") * x)], None),
    ("E4", ["30", "0"], lambda x, y: [y[1], d("0.032") - d("0.4") * y[1] ** 2], e4),
    ("E5", ["0", "0"], lambda x, y: [y[1], mp.sqrt(1 + y[1] ** 2) / (25 - x)], e5),
]


def integrated(rhs, start):
    return mp.odefun(rhs, 0, [d(s) for s in start])(X)


def main():
    check = "--check" in sys.argv[1:]
    print("// Made by detest_reference.py (run by hand, see there): each problem's")
    print("// starting values as typed, then y1.. at x = 20, 20 significant digits.")
    for name, start, rhs, closed in PROBLEMS:
        values = closed(mp.mpf(X)) if closed else integrated(rhs, start)
        if check and closed and rhs:
            other = integrated(rhs, start)
            worst = max(abs(a - b) for a, b in zip(values, other))
            print(f"{name}: closed form - integrated from the doubles: {mp.nstr(worst, 3)}", file=sys.stderr)
        starts = ", ".join(f'"{s}"' for s in start)
        ys = ", ".join(mp.nstr(v, 20, strip_zeros=False, min_fixed=-1, max_fixed=1) for v in values)
        print(f'{{"{name}", {{{starts}}}, {{{ys}}}}},')


if __name__ == "__main__":
    main()
