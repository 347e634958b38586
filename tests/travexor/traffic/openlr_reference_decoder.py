"""A second reader of OpenLR binary line locations, to check the system's own against.

Reads hexadecimal references, one a line, from standard input. Writes one line for each: "base64:" and its Base64 text, then
"refused", or "line", the offset kind, the four offsets and every point's fields. Single-precision steps are
rounded through struct, so the numbers are those of the system's reader bit for bit.
"""

import base64
import math
import struct
import sys


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def roundf(x):
    return math.copysign(math.floor(abs(x) + 0.5), x)


class Refused(Exception):
    pass


class Bits:
    def __init__(self, data):
        self.text = "".join(format(byte, "08b") for byte in data)
        self.at = 0

    def take(self, n, signed=False):
        if self.at + n > len(self.text):
            raise Refused()
        value = int(self.text[self.at:self.at + n], 2) if n else 0
        self.at += n
        if signed and n > 1 and value >= 1 << (n - 1):
            value -= 1 << n
        return value


def metres(units):
    return int(roundf(f32(f32(f32(units * f32(58.6)) + f32((units + 1) * f32(58.6))) * 0.5)))


def percent(units):
    return f32(f32(f32((units + 1) * 0.390625) + f32(units * 0.390625)) * 0.5)


def bearing(sector):
    return ((sector + 1) * 11.25 + sector * 11.25) * 0.5


def absolute(units):
    sign = (units > 0) - (units < 0)
    return (units - sign * 0.5) * 2.1457672119038307e-05


def relative(previous, units):
    return previous + f32(f32(units) / f32(100000.0))


def decode(data):
    bits = Bits(data)
    rfu, arf1, pf, arf0, af, ver = bits.take(1), bits.take(1), bits.take(1), bits.take(1), bits.take(1), bits.take(3)
    if rfu or ver not in (2, 3) or pf or arf0 or arf1 or not af:
        raise Refused()
    points = []
    for coordinate_bits in [24] + [16] * max(0, int((len(data) - 16) / 7)):
        lon, lat = bits.take(coordinate_bits, True), bits.take(coordinate_bits, True)
        bits.take(2)
        frc, fow, lfrcnp, bear, dnp = bits.take(3), bits.take(3), bits.take(3), bits.take(5), bits.take(8)
        if points:
            lon, lat = relative(points[-1][3], lon), relative(points[-1][4], lat)
        else:
            lon, lat = absolute(lon), absolute(lat)
        points.append([len(points) + 1, frc, fow, lon, lat, bearing(bear), metres(dnp), lfrcnp, 0])
    lon, lat = bits.take(16, True), bits.take(16, True)
    bits.take(2)
    frc, fow = bits.take(3), bits.take(3)
    if bits.take(1):
        raise Refused()
    has_positive, has_negative, bear = bits.take(1), bits.take(1), bits.take(5)
    points.append([len(points) + 1, frc, fow, relative(points[-1][3], lon), relative(points[-1][4], lat),
                   bearing(bear), 0, 7, 1])
    positive = bits.take(8) if has_positive else None
    negative = bits.take(8) if has_negative else None
    offsets = [0, 0, 0.0, 0.0]
    if ver == 2:
        offsets[0:2] = [metres(v) if v is not None else 0 for v in (positive, negative)]
    else:
        offsets[2:4] = [percent(v) if v is not None else 0.0 for v in (positive, negative)]
    return ver, offsets, points


def main():
    for line in sys.stdin:
        data = bytes.fromhex(line.strip())
        fields = ["base64:" + base64.b64encode(data).decode("ascii")]
        try:
            ver, offsets, points = decode(data)
            fields += ["line", ver] + offsets + [len(points)] + [value for point in points for value in point]
        except Refused:
            fields.append("refused")
        print(" ".join(repr(v) if isinstance(v, float) else str(v) for v in fields))


if __name__ == "__main__":
    main()
