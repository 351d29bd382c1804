"""Decodes the PNG files the tests compare (8-bit RGB or RGBA, not interlaced: Chromium's
screenshots and the simulator's shots) and measures them."""

import struct
import zlib


def decode(data):
    """(width, height, rows of RGB bytes)"""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    at = 8
    width = height = channels = None
    packed = b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or colour not in (2, 6) or interlace != 0:
                raise ValueError("unsupported PNG layout")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            packed += body
        elif kind == b"IEND":
            break
    raw = zlib.decompress(packed)
    stride = width * channels
    rows = []
    previous = bytearray(stride)
    at = 0
    for _ in range(height):
        kind = raw[at]
        line = bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + ((left + up) >> 1)) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 0xFF
        previous = line
        if channels == 4:
            rgb = bytearray(width * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = line[0::4], line[1::4], line[2::4]
            rows.append(bytes(rgb))
        else:
            rows.append(bytes(line))
    return width, height, rows


def lit_share(image, floor=48):
    """The share of pixels with a channel above a dark grey."""
    width, height, rows = image
    lit = 0
    for row in rows:
        for x in range(width):
            if row[3 * x] > floor or row[3 * x + 1] > floor or row[3 * x + 2] > floor:
                lit += 1
    return lit / float(width * height)


def grid(image, columns, lines):
    """The mean colour of each cell of a columns x lines grid over the picture."""
    width, height, rows = image
    cells = []
    for gy in range(lines):
        y0, y1 = gy * height // lines, (gy + 1) * height // lines
        for gx in range(columns):
            x0, x1 = gx * width // columns, (gx + 1) * width // columns
            sums = [0, 0, 0]
            for y in range(y0, y1):
                row = rows[y]
                for x in range(x0, x1):
                    sums[0] += row[3 * x]
                    sums[1] += row[3 * x + 1]
                    sums[2] += row[3 * x + 2]
            count = max(1, (y1 - y0) * (x1 - x0))
            cells.append(tuple(s / count for s in sums))
    return cells


def grid_difference(a, b, columns=32, lines=24):
    """Mean absolute difference of the two pictures' grids, 0..255 per channel."""
    ga, gb = grid(a, columns, lines), grid(b, columns, lines)
    total = sum(abs(x - y) for ca, cb in zip(ga, gb) for x, y in zip(ca, cb))
    return total / (3.0 * len(ga))
