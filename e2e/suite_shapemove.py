"""shapemove as a person uses it: a click on a button, then the numeric keypad."""

import math
import re
import subprocess

from harness.shapemove import BLACK, RED, TITLE, at, line_at, shows, square_at, surface  # noqa: F401

# Keys as the keypad sends them with Num Lock off; with Num Lock on the same
# keys arrive as the digits.
KEYPAD = {1: "KP_End", 2: "KP_Down", 3: "KP_Next", 4: "KP_Left", 5: "KP_Begin",
          6: "KP_Right", 7: "KP_Home", 8: "KP_Up", 9: "KP_Prior"}
MOVES = {1: (-5, 5), 2: (0, 5), 3: (5, 5), 4: (-5, 0), 6: (5, 0), 7: (-5, -5), 8: (0, -5), 9: (5, -5)}


LINE_BUTTON = (552, 64, 121, 49)  # left, top, width, height in the window


def region(img, rect):
    """The device pixels showing a client rectangle."""
    left, top, width, height = rect
    xs = range(math.ceil(left * img.scale), math.ceil((left + width) * img.scale))
    ys = range(math.ceil(top * img.scale), math.ceil((top + height) * img.scale))
    return [img.pixel(x, y) for y in ys for x in xs]


def start(app):
    app.click(app.find("ПРЯМОУГОЛЬНИК", "push button"))
    img = shows(app, "the square after the click", lambda img: square_at(img, 20, 420))
    assert not line_at(img, 500, 250), "the line is drawn before any key"


def test_a_click_and_the_eight_keypad_directions(app):
    app.numlock(True)
    start(app)
    x, y = 20, 420
    first = True
    for digit in (6, 9, 8, 7, 4, 1, 2, 3):
        app.key(KEYPAD[digit])
        dx, dy = MOVES[digit]
        x, y = x + dx, y + dy
        img = shows(app, f"keypad {digit}: the square at {x},{y}", lambda img: square_at(img, x, y))
        if first:
            assert line_at(img, 500, 250), "the first key does not draw the line"
            first = False
    assert (x, y) == (20, 420)


def test_keypad_five_and_keys_without_num_lock_move_nothing(app):
    app.numlock(True)
    start(app)
    app.key(KEYPAD[5])
    img = shows(app, "keypad 5 drawing the line", lambda img: line_at(img, 500, 250))
    assert square_at(img, 20, 420), "keypad 5 moved the square"
    app.numlock(False)
    app.key(KEYPAD[7], KEYPAD[1], KEYPAD[5])  # Home, End, Clear: redrawn in place
    # Then one known move: the square ends one step from its start only if
    # the keys before it moved nothing.
    app.numlock(True)
    app.key(KEYPAD[6])
    shows(app, "the square one step right of its start, after the navigation keys",
          lambda img: square_at(img, 25, 420))


def test_an_arrow_key_moves_the_focus_and_draws_nothing(app):
    app.numlock(False)
    start(app)
    rect, line = app.find("ПРЯМОУГОЛЬНИК", "push button"), app.find("ЛИНИЯ", "push button")
    assert app.focused(rect)
    before = app.steady_screenshot()
    app.key(KEYPAD[6])  # keypad 6 without Num Lock is the right arrow
    app.eventually("the focus on ЛИНИЯ after the arrow", lambda: app.focused(line))
    # The picture that shows the focus on ЛИНИЯ is drawn after the arrow was
    # handled; the key handler would have drawn the line into it.
    img = shows(app, "ЛИНИЯ drawn with the focus",
                lambda img: region(img, LINE_BUTTON) != region(before, LINE_BUTTON))
    assert not line_at(img, 500, 250), "an arrow key reached the window's key handler"
    app.key("Left")
    app.eventually("the focus back on ПРЯМОУГОЛЬНИК", lambda: app.focused(rect))


def test_a_switch_of_figure_steers_the_line_and_leaves_the_square(app):
    app.numlock(True)
    start(app)
    app.key(KEYPAD[9])
    shows(app, "the square at 25,415", lambda img: square_at(img, 25, 415))
    app.click(app.find("ЛИНИЯ", "push button"))
    app.key(KEYPAD[2], KEYPAD[2], KEYPAD[4])
    img = shows(app, "the line moved to 495,260", lambda img: line_at(img, 495, 260))
    assert square_at(img, 25, 415), "the square moved after the switch"
    assert at(img, 500, 252) == surface(img), "the line's old place was not painted over whole"
    assert at(img, 20, 300) == surface(img), "the square's old place was not painted over whole"


def test_the_buttons_stand_where_the_form_puts_them_at_any_scale(app):
    s = app.scale
    info = subprocess.run(["xwininfo", "-id", app.wid], env=app.desktop.env, capture_output=True,
                          text=True, check=True).stdout
    client_x, client_y = (int(re.search(rf"Absolute upper-left {a}:\s+(-?\d+)", info).group(1)) for a in "XY")
    for name, top in (("ПРЯМОУГОЛЬНИК", 8), ("ЛИНИЯ", 64)):
        e = app.extents(app.find(name, "push button"))
        got = (e.x - client_x, e.y - client_y, e.width, e.height)
        want = (552 * s, top * s, 121 * s, 49 * s)
        assert all(abs(g - w) <= s for g, w in zip(got, want)), f"{name} at {got}, not {want}"


def test_return_presses_the_focused_button(app):
    app.numlock(True)
    start(app)
    line = app.find("ЛИНИЯ", "push button")
    app.key("Down")
    app.eventually("the focus on ЛИНИЯ", lambda: app.focused(line))
    app.key("Return")
    shows(app, "both figures drawn by Return", lambda img: line_at(img, 500, 250) and square_at(img, 20, 420))
    app.key(KEYPAD[6])
    img = shows(app, "the line moved to 505,250", lambda img: line_at(img, 505, 250))
    assert square_at(img, 20, 420), "the square moved: Return did not press ЛИНИЯ"
