"""Screenshots as rows of pixels, read from binary PPM."""

from .waiting import DesktopError


class Image:
    def __init__(self, width, height, pixels):
        self.width, self.height, self.pixels = width, height, pixels
        self.scale = 1

    @staticmethod
    def from_ppm(data):
        # P6 <w> <h> <max>, one whitespace byte, then the rgb bytes
        fields, pos = [], 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b"#":
                pos = data.index(b"\n", pos)
                continue
            start = pos
            while not data[pos:pos + 1].isspace():
                pos += 1
            fields.append(data[start:pos])
        if fields[0] != b"P6":
            raise DesktopError("screenshot is not a PPM")
        w, h, maxval = int(fields[1]), int(fields[2]), int(fields[3])
        body = data[pos + 1:]
        if maxval > 255:
            raise DesktopError("16-bit screenshots are not handled")
        return Image(w, h, body)

    def pixel(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise DesktopError(f"pixel {x},{y} is outside the {self.width}x{self.height} window")
        i = (y * self.width + x) * 3
        return tuple(self.pixels[i:i + 3])
