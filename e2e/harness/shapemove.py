"""shapemove's figures as its suite and the screenshot script read them."""

import math

TITLE = "Objects - RECT and LINE"
BLACK, RED = (0, 0, 0), (255, 0, 0)

def at(img, x, y):
    """The colour of client pixel (x, y) when all the device pixels showing it
    have it; None when they differ, as at a blurred edge."""
    colours = {img.pixel(i, j) for i in _device(x, img.scale) for j in _device(y, img.scale)}
    return colours.pop() if len(colours) == 1 else None


def _device(c, s):
    """The device pixels showing client pixel c at scale s, as an image drawn
    without smoothing shows it: device pixel d shows client pixel d / s."""
    return range(math.ceil(c * s), math.ceil((c + 1) * s))


def surface(img):
    """The drawing surface's colour, where no figure ever goes."""
    return at(img, 300, 100)


def square_at(img, x, y):
    """The square's outline, lower-left corner (x, y), side 220, on whole
    device pixels: the surface right beside it on both sides."""
    face = surface(img)
    return (at(img, x, y - 220) == BLACK and at(img, x + 219, y - 220) == BLACK
            and at(img, x, y - 1) == BLACK and at(img, x + 219, y - 1) == BLACK
            and at(img, x + 110, y - 1) == BLACK and at(img, x + 110, y - 2) == face
            and at(img, x + 110, y) == face and at(img, x - 1, y - 110) == face
            and at(img, x + 1, y - 110) == face)


def line_at(img, x, y):
    face = surface(img)
    return (at(img, x, y) == RED and at(img, x, y + 159) == RED
            and at(img, x, y + 160) == face and at(img, x + 1, y + 80) == face
            and at(img, x - 1, y + 80) == face)


def shows(app, what, test):
    """The first screenshot that passes test, within a few seconds."""
    return app.eventually(what, lambda: (lambda img: img if test(img) else None)(app.screenshot()))
