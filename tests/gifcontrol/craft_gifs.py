#!/usr/bin/env python3
"""Writes the byte-exact GIF fixtures that no ordinary encoder makes: `craft_gifs.py OUTDIR`.

Each file's name says what it checks. The LZW encoder here is a plain one (a dict of strings);
`full_table` chooses what happens when the 4096 codes are used up: "clear" emits a clear code as
most encoders do, "keep" goes on with the full table (the deferred clear that decoders must
accept).
"""
import os
import struct
import sys


def lzw(indices, code_size=8, full_table="clear"):
    """A textbook encoder that widens its codes by a model of the decoder's table."""
    clear, end = 1 << code_size, (1 << code_size) + 1
    out, acc, nbits = bytearray(), 0, 0

    def put(code, width):
        nonlocal acc, nbits
        acc |= code << nbits
        nbits += width
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8

    table = {bytes([i]): i for i in range(clear)}
    # Track the decoder: after reading a code (not the first after a clear) it adds one entry.
    dec_next, width, first = clear + 2, code_size + 1, True
    enc_next = clear + 2
    put(clear, width)
    cur = b""

    def emit(code):
        nonlocal dec_next, width, first
        put(code, width)
        if first:
            first = False
            return
        if dec_next < 4096:
            dec_next += 1
            if dec_next == (1 << width) and width < 12:
                width += 1

    for i in indices:
        s = cur + bytes([i])
        if s in table:
            cur = s
            continue
        emit(table[cur])
        if enc_next < 4096:
            table[s] = enc_next
            enc_next += 1
        elif full_table == "clear":
            put(clear, width)
            table = {bytes([j]): j for j in range(clear)}
            dec_next, width, first, enc_next = clear + 2, code_size + 1, True, clear + 2
        cur = bytes([i])
    if cur:
        emit(table[cur])
    put(end, width)
    if nbits:
        out.append(acc & 0xFF)
    return bytes(out)


def sub_blocks(data, size=255):
    out = bytearray()
    for i in range(0, len(data), size):
        chunk = data[i:i + size]
        out.append(len(chunk))
        out += chunk
    out.append(0)
    return bytes(out)


def colour_table(colours):
    n = 2
    while n < len(colours):
        n *= 2
    colours = list(colours) + [(0, 0, 0)] * (n - len(colours))
    field = n.bit_length() - 2
    return field, b"".join(bytes(c) for c in colours)


def header(width, height, global_colours=None, signature=b"GIF89a"):
    packed, table = 0, b""
    if global_colours is not None:
        field, table = colour_table(global_colours)
        packed = 0x80 | (7 << 4) | field
    return signature + struct.pack("<HHBBB", width, height, packed, 0, 0) + table


def gce(disposal=0, delay=0, transparent=None, raw_packed=None):
    packed = (disposal & 7) << 2 | (1 if transparent is not None else 0)
    if raw_packed is not None:
        packed = raw_packed
    return b"\x21\xF9\x04" + struct.pack("<BHB", packed, delay, transparent or 0) + b"\x00"


def image(left, top, width, height, indices, local_colours=None, code_size=8, interlaced=False,
          data=None, full_table="clear"):
    packed, table = 0, b""
    if local_colours is not None:
        field, table = colour_table(local_colours)
        packed = 0x80 | field
    if interlaced:
        packed |= 0x40
    if data is None:
        data = lzw(indices, code_size, full_table)
    return b"\x2C" + struct.pack("<HHHHB", left, top, width, height, packed) + table + bytes([code_size]) + sub_blocks(data)


def netscape(loops, name=b"NETSCAPE2.0", first_size=3):
    if first_size == 3:
        body = b"\x03\x01" + struct.pack("<H", loops)
    else:
        body = bytes([first_size]) + b"\x01" + struct.pack("<H", loops) + b"\x00" * (first_size - 3)
    return b"\x21\xFF" + bytes([len(name)]) + name + body + b"\x00"


def comment(text):
    return b"\x21\xFE" + sub_blocks(text)


GREY4 = [(0, 0, 0), (85, 85, 85), (170, 170, 170), (255, 255, 255)]
RGB8 = [(255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 0), (0, 255, 255), (255, 0, 255), (128, 128, 128), (255, 255, 255)]


def pattern(width, height, colours, seed=1):
    x = seed
    out = []
    for _ in range(width * height):
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        out.append((x >> 16) % colours)
    return out


def main(outdir):
    os.makedirs(outdir, exist_ok=True)

    def write(name, data):
        with open(os.path.join(outdir, name), "wb") as f:
            f.write(data)

    palette256 = [((i * 37) & 255, (i * 91) & 255, (i * 151) & 255) for i in range(256)]
    noise = pattern(160, 120, 256, seed=7)
    # The full code table used without a clear: the decoder must keep the 4096 entries and go on.
    write("lzw-full-table-deferred-clear.gif",
          header(160, 120, palette256) + image(0, 0, 160, 120, None, data=lzw(noise, 8, "keep")) + b"\x3B")
    # Our own encoder's widening, checked code by code (clear codes at 4096).
    write("lzw-full-table-clear.gif",
          header(160, 120, palette256) + image(0, 0, 160, 120, noise) + b"\x3B")
    # The smallest code size with two colours; and one row that is longer than any string.
    write("lzw-min-code-2.gif", header(9, 7, GREY4[:2]) + image(0, 0, 9, 7, pattern(9, 7, 2), code_size=2) + b"\x3B")
    write("lzw-min-code-2-four-colours.gif",
          header(33, 5, GREY4) + image(0, 0, 33, 5, pattern(33, 5, 4, 3), code_size=2) + b"\x3B")
    # Indices past the table's size (a 2-entry table, pixels 0..3): drawn black.
    write("palette-index-past-table.gif",
          header(6, 6, GREY4[2:]) + image(0, 0, 6, 6, pattern(6, 6, 4, 5), code_size=2) + b"\x3B")
    # Extensions in odd places.
    write("gce-then-comment-then-image.gif",
          header(4, 4, RGB8) + gce(0, 5, transparent=1) + comment(b"between") +
          image(0, 0, 4, 4, pattern(4, 4, 8), code_size=3) + b"\x3B")
    write("gce-twice-second-applies.gif",
          header(4, 4, RGB8) + gce(0, 7, transparent=2) + gce(1, 9, transparent=3) +
          image(0, 0, 4, 4, pattern(4, 4, 8, 2), code_size=3) + b"\x3B")
    write("gce-after-last-image-ignored.gif",
          header(4, 4, RGB8) + image(0, 0, 4, 4, pattern(4, 4, 8, 4), code_size=3) + gce(2, 3, transparent=0) + b"\x3B")
    write("disposal-field-5-becomes-0.gif",
          header(4, 4, RGB8) + gce(raw_packed=(5 << 2)) + image(0, 0, 4, 4, pattern(4, 4, 8), code_size=3) +
          gce(raw_packed=(7 << 2) | 1, transparent=0) + image(1, 1, 2, 2, [0, 1, 2, 3], code_size=3) + b"\x3B")
    write("netscape-lowercase-loop-4.gif",
          header(4, 4, RGB8) + netscape(4, b"netscape2.0") + image(0, 0, 4, 4, pattern(4, 4, 8), code_size=3) +
          image(0, 0, 4, 4, pattern(4, 4, 8, 9), code_size=3) + b"\x3B")
    write("netscape-first-block-5-no-loops.gif",
          header(4, 4, RGB8) + netscape(6, first_size=5) + image(0, 0, 4, 4, pattern(4, 4, 8), code_size=3) + b"\x3B")
    write("signature-mixed-case.gif",
          header(3, 3, RGB8, b"Gif87a") + image(0, 0, 3, 3, pattern(3, 3, 8), code_size=3) + b"\x3B")
    # Disposal 3 on the first frame becomes 0; a transparent first frame smaller than the canvas.
    write("disposal-prev-first.gif",
          header(8, 8, RGB8) + gce(3, 4, transparent=0) + image(2, 2, 4, 4, pattern(4, 4, 8, 1), code_size=3) +
          gce(3, 4) + image(0, 0, 3, 3, pattern(3, 3, 8, 2), code_size=3) +
          gce(1, 4, transparent=5) + image(4, 4, 4, 4, pattern(4, 4, 8, 3), code_size=3) + b"\x3B")
    # Frames reaching past the logical screen: the canvas is their union.
    write("clip-frame-past-screen.gif",
          header(4, 4, RGB8) + gce(1, 2) + image(0, 0, 4, 4, pattern(4, 4, 8), code_size=3) +
          gce(2, 2, transparent=1) + image(10, 3, 5, 6, pattern(5, 6, 8, 5), code_size=3) +
          gce(0, 2) + image(2, 12, 3, 2, pattern(3, 2, 8, 6), code_size=3) + b"\x3B")

    # Refused files.
    # A code size outside 2..8: the frame is not decoded (its slot stays index 0), the next one is.
    frame = bytearray(image(0, 0, 4, 4, [0] * 16, code_size=3))
    frame[10] = 9
    write("damage-min-code-9.gif",
          header(4, 4, RGB8) + gce(1, 3) + bytes(frame) + gce(1, 3) +
          image(1, 1, 3, 3, pattern(3, 3, 8, 2), code_size=3) + b"\x3B")
    write("refuse-zero-width-frame.gif", header(4, 4, RGB8) + image(0, 0, 0, 4, [], code_size=3) + b"\x3B")
    write("refuse-huge-frame.gif", header(4, 4, RGB8) + image(0, 0, 65535, 65535, [], code_size=3, data=b"") + b"\x3B")
    write("refuse-no-colour-table.gif",
          header(4, 4, None) + image(0, 0, 4, 4, pattern(4, 4, 8), RGB8, code_size=3) +
          image(0, 0, 4, 4, pattern(4, 4, 8), code_size=3) + b"\x3B")
    write("refuse-signature-gif90a.gif", header(3, 3, RGB8, b"GIF90a") + image(0, 0, 3, 3, [0] * 9, code_size=3) + b"\x3B")
    # Damage inside a frame: a code beyond the table; the second frame still plays.
    # clear (8), pixel 0, then code 15, which is past the table.
    bad = image(0, 0, 4, 4, None, code_size=3, data=bytes([0x08, 0xFF, 0xFF]))
    write("damage-bad-code-frame-1.gif",
          header(4, 4, RGB8) + gce(1, 3) + bad + gce(1, 3) + image(0, 0, 4, 4, pattern(4, 4, 8, 8), code_size=3) + b"\x3B")


if __name__ == "__main__":
    main(sys.argv[1])
