"""PNG files for the web tests, without an imaging library: a picture written
from rows of RGB pixels, and any non-interlaced PNG of grey or RGB(A) at 1 or
8 bits read back as rows of grey or RGB values."""
import struct
import zlib


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_rgb(path, width, height, pixel):
    """pixel(x, y) gives (r, g, b)."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw.extend(pixel(x, y))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", header) + _chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
                _chunk(b"IEND", b""))


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def _unfilter(data, height, row_bytes, step):
    rows = []
    previous = bytearray(row_bytes)
    at = 0
    for _ in range(height):
        kind = data[at]
        row = bytearray(data[at + 1:at + 1 + row_bytes])
        at += 1 + row_bytes
        for i in range(row_bytes):
            left = row[i - step] if i >= step else 0
            up = previous[i]
            corner = previous[i - step] if i >= step else 0
            if kind == 1: row[i] = (row[i] + left) & 255
            elif kind == 2: row[i] = (row[i] + up) & 255
            elif kind == 3: row[i] = (row[i] + (left + up) // 2) & 255
            elif kind == 4: row[i] = (row[i] + _paeth(left, up, corner)) & 255
        rows.append(bytes(row))
        previous = row
    return rows


def read(path):
    """(width, height, rows): each row a tuple of pixels, a pixel the tuple of
    its channels scaled to 0..255 (1-bit grey: 0 or 255)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path} is not a PNG file")
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR": header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT": idat += body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    channels = {0: 1, 2: 3, 6: 4, 4: 2}[colour]
    if interlace or depth not in (1, 8) or (depth == 1 and channels != 1):
        raise ValueError(f"{path}: a PNG of a kind these tests do not read")
    row_bytes = (width * channels * depth + 7) // 8
    raw = _unfilter(zlib.decompress(idat), height, row_bytes, max(1, channels * depth // 8))
    rows = []
    for row in raw:
        if depth == 1:
            rows.append(tuple((255 if row[x >> 3] & (0x80 >> (x & 7)) else 0,) for x in range(width)))
        else:
            rows.append(tuple(tuple(row[x * channels:(x + 1) * channels]) for x in range(width)))
    return width, height, rows


def grey(path):
    """The picture as rows of one value a pixel (RGB must be grey)."""
    width, height, rows = read(path)
    out = []
    for row in rows:
        line = []
        for pixel in row:
            if len(pixel) >= 3 and not (pixel[0] == pixel[1] == pixel[2]):
                raise ValueError(f"{path} holds a pixel that is not grey: {pixel}")
            line.append(pixel[0])
        out.append(line)
    return width, height, out
