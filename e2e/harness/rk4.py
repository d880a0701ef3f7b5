"""odesolve's runs computed again here, for the suites and the storm to set
against its memo: the classical Runge-Kutta steps in float64, operation by
operation in the program's order, so that the 15 digits the memo shows are
the same. The built-in model's x goes by repeated addition of h; a typed
system's x is found afresh on the grid, its last step on the upper limit.
Typed formulas are read only in simple shapes (a name or number, its
negation, one of + - * / between two of them, a function of one of them)."""

import math
import re

EQUATIONS = 10
MODEL = ("((1 - y3) * 0.135 - y1) / 1.2", "(f1 * 1.0 + y1 - y2) / 0.5", "y2")


def model_texts(sep="."):
    """The Equations tab's texts of the built-in model, in the locale's format."""
    return [t.replace(".", sep) for t in MODEL] + ["0"] * (EQUATIONS - 3)


def general(value, digits=15):
    """The memo's format: C's %.15G with the exponent as the program writes it."""
    text = "%.*G" % (digits, value)
    if "E" not in text:
        return text
    mantissa, exponent = text.split("E")
    sign = "-" if exponent.startswith("-") else ""
    return f"{mantissa}E{sign}{exponent.lstrip('+-').lstrip('0') or '0'}"


def number(text, sep="."):
    """The value of a number as the program reads it (blanks around, a sign,
    digits with at most one separator, an exponent), or None for a text it
    refuses or that is beyond a double."""
    t = text.strip(" ")
    d = re.escape(sep)
    if not re.fullmatch(rf"[+-]?(\d+({d}\d*)?|{d}\d+)([eE][+-]?\d+)?", t):
        return None
    value = float(t.replace(sep, "."))
    return value if math.isfinite(value) else None


def _model1(v):
    return ((1 - v[3]) * 0.135 - v[1]) / 1.2


def _model2(v):
    return (_model1(v) * 1.0 + v[1] - v[2]) / 0.5


FUNCTIONS = {"sin": math.sin, "cos": math.cos, "exp": math.exp, "sqrt": math.sqrt}
OPERATIONS = {"+": lambda a, b: a + b, "-": lambda a, b: a - b, "*": lambda a, b: a * b, "/": lambda a, b: a / b}


def formula(text, row, sep="."):
    """A callable f(v, f) for the formula of equation row, or None for a shape
    this module does not read."""
    if row <= 3 and text.replace(sep, ".") == MODEL[row - 1]:
        return [lambda v, f: _model1(v), lambda v, f: (f[1] * 1.0 + v[1] - v[2]) / 0.5, lambda v, f: v[2]][row - 1]
    t = text.strip(" ")
    if t == "":
        return lambda v, f: 0.0

    def atom(a):
        a = a.strip(" ")
        if a == "x":
            return lambda v, f: v[0]
        m = re.fullmatch(r"y(\d+)", a)
        if m and 1 <= int(m.group(1)) <= EQUATIONS:
            j = int(m.group(1))
            return lambda v, f: v[j]
        m = re.fullmatch(r"f(\d+)", a)
        if m and 1 <= int(m.group(1)) < row:
            j = int(m.group(1))
            return lambda v, f: f[j]
        # Digits, a fraction with digits, an exponent: what every reader takes alike.
        if re.fullmatch(rf"\d+({re.escape(sep)}\d+)?([eE][+-]?\d+)?", a):
            value = float(a.replace(sep, "."))
            return lambda v, f: value
        return None

    if (a := atom(t)) is not None:
        return a
    if t.startswith("-") and (a := atom(t[1:])) is not None:
        return lambda v, f: -a(v, f)
    m = re.fullmatch(r"(\w+)\(([^()]*)\)", t)
    if m and m.group(1) in FUNCTIONS and (a := atom(m.group(2))) is not None:
        g = FUNCTIONS[m.group(1)]
        return lambda v, f: g(a(v, f))
    for op in "+-*/":
        # one operation between two atoms, the first one that splits so
        for i, c in enumerate(t):
            if c == op and i > 0:
                a, b = atom(t[:i]), atom(t[i + 1:])
                if a is not None and b is not None:
                    o = OPERATIONS[op]
                    return lambda v, f, a=a, b=b, o=o: o(a(v, f), b(v, f))
    return None


def solve(lo, hi, n, r, e, formulas=None, starts=None):
    """Rows 0..r (each [x, y1..y10]) of a run of n steps over [lo, hi] of e
    equations: the built-in model when formulas is None, else the ten
    callables of formula(). starts: y1..y10 at lo (zeros when None). A run
    the program would stop with a fault raises ArithmeticError or ValueError."""
    h = (hi - lo) / n
    half = h / 2
    cur = [lo] + list(starts or [0.0] * EQUATIONS)

    def slopes(v):
        k, fv = [0.0] * (EQUATIONS + 1), [0.0] * (EQUATIONS + 1)
        for i in range(1, e + 1):
            if formulas is None:
                fv[i] = _model1(v) if i == 1 else _model2(v) if i == 2 else v[2] if i == 3 else 0.0
            else:
                fv[i] = formulas[i - 1](v, fv)
            k[i] = h * fv[i]
        return k

    steps = [list(cur)]
    for step in range(1, n + 1):
        s = list(cur)
        k1 = slopes(cur)
        s[0] = cur[0] + half
        for i in range(1, e + 1):
            s[i] = cur[i] + 0.5 * k1[i]
        k2 = slopes(s)
        for i in range(1, e + 1):
            s[i] = cur[i] + 0.5 * k2[i]
        k3 = slopes(s)
        x_end = cur[0] + h if formulas is None else hi if step == n else lo + float(step) * h
        s[0] = x_end
        for i in range(1, e + 1):
            s[i] = cur[i] + k3[i]
        k4 = slopes(s)
        cur[0] = x_end
        for i in range(1, e + 1):
            cur[i] = cur[i] + (k1[i] + 2 * k2[i] + 2 * k3[i] + k4[i]) / 6
        if not all(math.isfinite(c) for c in cur):
            raise ArithmeticError(f"not finite after step {step}")  # the program stops at the fault
        steps.append(list(cur))
    return [steps[(row * n + r - 1) // r] for row in range(r + 1)]


def memo_lines(rows, sep="."):
    """The memo's lines for these rows: y2 of each."""
    return [general(row[2]).replace(".", sep) for row in rows]


def read_system(formula_texts, start_texts, e, sep="."):
    """(formulas, starts) for solve() from the Equations tab's texts, formulas
    None for the built-in model; None when a text is not one this module reads."""
    starts = [number(t, sep) for t in start_texts]
    if any(s is None for s in starts):
        return None
    if list(formula_texts) == model_texts(sep):
        return None, starts
    formulas = [formula(t, i + 1, sep) if i < e else (lambda v, f: 0.0) for i, t in enumerate(formula_texts)]
    if any(f is None for f in formulas):
        return None
    return formulas, starts
