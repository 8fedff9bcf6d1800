#!/usr/bin/python3
"""Seed corpora for the media fuzz targets: small valid files of every kind
the engine loads, made here, plus the damaged files that once hung or crashed
the engine (kept as regression inputs; they are also rows of the end-to-end
bad-file table).

    fuzz/media_seeds.py OUT      writes OUT/<target>/<name> for every target

Needs oggenc, lame and cjpeg for the Ogg, MP3 and JPEG seeds and fontTools
for the fonts (all installed by scripts/setup); a seed whose tool is missing
is left out with a note on standard error.
"""
import io
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import wave
import zlib

FONT_DIR = "/usr/share/fonts/truetype/dejavu"


def note(text):
    print("media_seeds: " + text, file=sys.stderr)


def run_tool(args, **kw):
    if shutil.which(args[0]) is None:
        note(f"{args[0]} is missing: its seeds are left out")
        return False
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120, **kw)
    return True


# ---------------------------------------------------------------------------
# Images
# ---------------------------------------------------------------------------

def pixels(width, height):
    return [((x * 37) & 255, (y * 53) & 255, ((x + y) * 11) & 255, 255 if (x + y) % 3 else 128)
            for y in range(height) for x in range(width)]


def png(width, height, colour_type=6, interlace=0, depth=8):
    channels = {0: 1, 2: 3, 4: 2, 6: 4, 3: 1}[colour_type]
    px = pixels(width, height)
    raw = b""
    for y in range(height):
        raw += b"\x00"
        for x in range(width):
            p = px[y * width + x]
            raw += bytes(p[:channels]) if colour_type != 3 else bytes([p[0] & 3])
    if depth != 8:  # packed 1-bit grey: a row of bits
        raw = b"".join(b"\x00" + bytes((width + 7) // 8) for _ in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0,
                                                            interlace))
    if colour_type == 3:
        out += chunk(b"PLTE", bytes([0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255]))
        out += chunk(b"tRNS", bytes([255, 128]))
    return out + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")


def bmp(width, height, bits=24):
    row = (width * bits // 8 + 3) & ~3
    data = b""
    for y in range(height):
        line = b"".join(bytes(p[2::-1] + ((p[3],) if bits == 32 else ())) for p in pixels(width, 1))
        data += line.ljust(row, b"\0")
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(data), 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + len(header) + len(data), 0, 0, 14 + len(header)) + header + data


def gif(width, height):
    """A GIF with a four-colour table, its pixels as uncompressed LZW codes
    (a clear code before the table would fill)."""
    palette = bytes([0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255])
    codes, bits = [], []
    for i in range(width * height):
        if i % 2 == 0:
            codes.append(4)  # clear: keeps the code size at 3 bits
        codes.append(i % 4)
    codes.append(5)  # end
    value, count, out = 0, 0, bytearray()
    for c in codes:
        value |= c << count
        count += 3
        while count >= 8:
            out.append(value & 255)
            value >>= 8
            count -= 8
    if count:
        out.append(value & 255)
    blocks = b"".join(bytes([len(out[i:i + 255])]) + bytes(out[i:i + 255]) for i in range(0, len(out), 255))
    return (b"GIF89a" + struct.pack("<HHBBB", width, height, 0x81, 0, 0) + palette
            + b"\x2c" + struct.pack("<HHHHB", 0, 0, width, height, 0) + b"\x02" + blocks + b"\x00\x3b")


def qoi(width, height, channels=4):
    out = b"qoif" + struct.pack(">IIBB", width, height, channels, 0)
    for i, p in enumerate(pixels(width, height)):
        if i % 7 == 3:
            out += b"\xc0"  # a run of one
        else:
            out += b"\xff" + bytes(p)
    return out + b"\0" * 7 + b"\x01"


def dds(width, height, kind):
    """Uncompressed RGBA, or DXT1/DXT3/DXT5 blocks, one or two mipmap levels."""
    if kind == "rgba":
        flags, fourcc, bits = 0x41, 0, 32
        data = bytes(b for p in pixels(width, height) for b in p)
        linear = width * 4
        masks = struct.pack("<4I", 0xFF0000, 0xFF00, 0xFF, 0xFF000000)
        mipmaps = 1
    else:
        flags, bits, masks = 0x04, 0, bytes(16)
        fourcc = struct.unpack("<I", kind.encode())[0]
        block = 8 if kind == "DXT1" else 16
        data = b""
        mipmaps = 2
        w, h = width, height
        for _ in range(mipmaps):
            blocks = max(1, (w + 3) // 4) * max(1, (h + 3) // 4)
            data += bytes((i * 29) & 255 for i in range(blocks * block))
            w, h = max(1, w // 2), max(1, h // 2)
        linear = len(data)
    header = struct.pack("<7I", 124, 0x1007 | (0x20000 if mipmaps > 1 else 0), height, width, linear, 0, mipmaps)
    header += bytes(44) + struct.pack("<4I", 32, flags, fourcc, bits) + masks + struct.pack("<5I", 0x1000, 0, 0, 0, 0)
    return b"DDS " + header + data


def flat_progressive_jpeg(work, side):
    """A progressive grey JPEG of one shade: its last scan is a few bytes of
    end-of-band runs, which decode the same wherever they are repeated."""
    pgm = os.path.join(work, "flat.pgm")
    dst = os.path.join(work, "flat.jpg")
    with open(pgm, "wb") as f:
        f.write(b"P5 %d %d 255\n" % (side, side) + bytes([128]) * (side * side))
    if not run_tool(["cjpeg", "-progressive", "-grayscale", "-outfile", dst, pgm]):
        return None
    with open(dst, "rb") as f:
        return f.read()


def jpegs(work):
    out = {}
    ppm = os.path.join(work, "in.ppm")
    with open(ppm, "wb") as f:
        f.write(b"P6 12 10 255\n" + b"".join(bytes(p[:3]) for p in pixels(12, 10)))
    for name, args in (("baseline.jpg", []), ("progressive.jpg", ["-progressive"]),
                       ("grey.jpg", ["-grayscale"]), ("restart.jpg", ["-restart", "1"])):
        dst = os.path.join(work, name)
        if not run_tool(["cjpeg", *args, "-outfile", dst, ppm]):
            return out
        with open(dst, "rb") as f:
            out[name] = f.read()
    return out


def bmp_header_only(width, height, bits=24):
    """A BMP header naming width x height pixels, and no pixel data."""
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, 0, 2835, 2835, 0, 0)
    return b"BM" + struct.pack("<IHHI", 14 + len(header), 0, 0, 14 + len(header)) + header


def gif_no_width():
    """A GIF whose screen and one frame are 0 x 4 pixels (loaded as an image
    of no width)."""
    data = bytearray(gif(6, 4))
    struct.pack_into("<H", data, 6, 0)
    struct.pack_into("<H", data, data.index(b"\x2c") + 5, 0)
    return bytes(data)


def qoi_no_data(width, height):
    """A QOI header naming width x height pixels, then only the end marker."""
    return b"qoif" + struct.pack(">IIBB", width, height, 4, 0) + b"\0" * 7 + b"\x01"


def jpeg_sized(baseline, width, height):
    """A baseline JPEG whose frame header names width x height pixels."""
    data = bytearray(baseline)
    struct.pack_into(">HH", data, data.index(b"\xff\xc0") + 5, height, width)
    return bytes(data)


def jpeg_last_scan_repeated(jpeg, times):
    """The JPEG with its last scan (its SOS segment and entropy-coded data)
    repeated: each copy is a pass over every block, whatever it holds."""
    at, last = 2, None
    while at + 4 <= len(jpeg) and jpeg[at] == 0xFF and jpeg[at + 1] != 0xD9:
        end = at + 2 + struct.unpack(">H", jpeg[at + 2:at + 4])[0]
        if jpeg[at + 1] == 0xDA:  # the data runs to the next marker that is no stuffed byte or restart
            while not (jpeg[end] == 0xFF and jpeg[end + 1] != 0 and not 0xD0 <= jpeg[end + 1] <= 0xD7):
                end += 1
            last = (at, end)
        at = end
    start, end = last
    return jpeg[:end] + jpeg[start:end] * times + jpeg[end:]


def png_cgbi_first(width, height):
    """A PNG with a CgBI chunk before its IHDR (width x height RGBA, all
    zero, raw deflate as such files hold): a reader that skips CgBI decodes
    a size the header's usual place does not show."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    deflate = zlib.compressobj(9, zlib.DEFLATED, -15)
    rows = deflate.compress(bytes(1 + 4 * width) * height) + deflate.flush()
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"CgBI", struct.pack(">I", 0x50002002))
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", rows) + chunk(b"IEND", b""))


def jpeg_size_behind_junk(baseline, width, height):
    """A baseline JPEG naming width x height pixels, with bytes that are no
    marker between its first segment and the rest: the decoder skips them and
    reads the size, a scan that stops there does not."""
    data = jpeg_sized(baseline, width, height)
    first_end = 4 + struct.unpack(">H", data[4:6])[0]
    return bytes(data[:first_end]) + b"\x2e\x27 not a marker" + bytes(data[first_end:])


# ---------------------------------------------------------------------------
# Fonts
# ---------------------------------------------------------------------------

def small_truetype(work):
    """DejaVu Sans cut down to a few ASCII and Cyrillic glyphs (the text
    font's code-point table reaches both), outlines only."""
    src = os.path.join(FONT_DIR, "DejaVuSans.ttf")
    dst = os.path.join(work, "small.ttf")
    try:
        import fontTools.subset  # noqa: F401
    except ImportError:
        note("fontTools is missing: the font seeds are left out")
        return None
    subprocess.run([sys.executable, "-m", "fontTools.subset", src, "--unicodes=U+20-26,U+41-43,U+69,U+C5,U+410-412",
                    "--no-hinting", "--layout-features=", "--name-IDs=", "--drop-tables+=GPOS,GSUB,GDEF,kern,FFTM",
                    "--output-file=" + dst], check=True, timeout=120)
    with open(dst, "rb") as f:
        return f.read()


def small_opentype():
    """An OpenType font with CFF outlines: a square and a triangle."""
    try:
        from fontTools.fontBuilder import FontBuilder
        from fontTools.pens.t2CharStringPen import T2CharStringPen
    except ImportError:
        return None
    names = [".notdef", "A", "B", "uni0411"]
    fb = FontBuilder(1000, isTTF=False)
    fb.setupGlyphOrder(names)
    fb.setupCharacterMap({0x41: "A", 0x42: "B", 0x411: "uni0411"})
    charstrings = {}
    for name, points in ((".notdef", []), ("A", [(100, 0), (600, 0), (600, 700), (100, 700)]),
                         ("B", [(50, 0), (550, 0), (300, 650)]), ("uni0411", [(0, 0), (500, 0), (0, 500)])):
        pen = T2CharStringPen(600, None)
        if points:
            pen.moveTo(points[0])
            for p in points[1:]:
                pen.lineTo(p)
            pen.closePath()
        charstrings[name] = pen.getCharString()
    fb.setupCFF("EmakiSeed", {"FullName": "Emaki Seed"}, charstrings, {})
    fb.setupHorizontalMetrics({n: (600, 0) for n in names})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({"familyName": "EmakiSeed", "styleName": "Regular"})
    fb.setupOS2()
    fb.setupPost()
    out = io.BytesIO()
    fb.save(out)
    return out.getvalue()


def self_composite_truetype(font):
    """The small TrueType font with 'A' made a composite glyph of itself
    (the outline reader recursed without end)."""
    from fontTools.ttLib import TTFont
    from fontTools.ttLib.tables._g_l_y_f import Glyph, GlyphComponent
    tt = TTFont(io.BytesIO(font))
    glyf = tt["glyf"]
    component = GlyphComponent()
    component.glyphName = "B"
    component.x = component.y = 0
    component.flags = 0x2 | 0x1  # ARGS_ARE_XY_VALUES, ARG_1_AND_2_ARE_WORDS
    composite = Glyph()
    composite.numberOfContours = -1
    composite.components = [component]
    composite.xMin = composite.yMin = 0
    composite.xMax = composite.yMax = 100
    glyf.glyphs["A"] = composite
    out = io.BytesIO()
    tt.save(out)
    data = bytearray(out.getvalue())
    # Point the component at 'A' itself.
    tables = {bytes(data[12 + 16 * i:16 + 16 * i]): struct.unpack(">II", data[20 + 16 * i:28 + 16 * i])
              for i in range(struct.unpack(">H", data[4:6])[0])}
    glyph_a = tt.getGlyphID("A")
    glyph_b = tt.getGlyphID("B")
    long_loca = struct.unpack(">h", data[tables[b"head"][0] + 50:tables[b"head"][0] + 52])[0] == 1
    loca = tables[b"loca"][0]
    if long_loca:
        start = struct.unpack(">I", data[loca + 4 * glyph_a:loca + 4 * glyph_a + 4])[0]
    else:
        start = 2 * struct.unpack(">H", data[loca + 2 * glyph_a:loca + 2 * glyph_a + 2])[0]
    at = tables[b"glyf"][0] + start + 10 + 2
    assert struct.unpack(">H", data[at:at + 2])[0] == glyph_b
    data[at:at + 2] = struct.pack(">H", glyph_a)
    return bytes(data)


def sfnt_tables(data):
    """Each table's (offset, length) in an sfnt font, by tag."""
    return {bytes(data[12 + 16 * i:16 + 16 * i]): struct.unpack(">II", data[20 + 16 * i:28 + 16 * i])
            for i in range(struct.unpack(">H", data[4:6])[0])}


def truetype_with_height(font, ascent, descent):
    """The small TrueType font with other vertical metrics: none (0, 0) gave
    an infinite scale (converted to int), a tiny one (2, 0) glyphs thousands
    of pixels tall (minutes of rasterizing)."""
    data = bytearray(font)
    hhea = sfnt_tables(data)[b"hhea"][0]
    struct.pack_into(">hh", data, hhea + 4, ascent, descent)
    return bytes(data)


def truetype_far_component(font):
    """The small TrueType font with 'B' made of 'A' moved 32,000 units right:
    the composite's points left the range of a vertex coordinate."""
    from fontTools.ttLib import TTFont
    from fontTools.ttLib.tables._g_l_y_f import Glyph, GlyphComponent
    tt = TTFont(io.BytesIO(font), recalcBBoxes=False)
    component = GlyphComponent()
    component.glyphName = "A"
    component.x, component.y = 32000, 0
    component.flags = 0x2 | 0x1  # ARGS_ARE_XY_VALUES, ARG_1_AND_2_ARE_WORDS
    composite = Glyph()
    composite.numberOfContours = -1
    composite.components = [component]
    composite.xMin, composite.yMin, composite.xMax, composite.yMax = 0, 0, 100, 100
    tt["glyf"].glyphs["B"] = composite
    out = io.BytesIO()
    tt.save(out)
    return out.getvalue()


def truetype_outlined_space(font):
    """The small TrueType font whose space has the outline of 'A' (its
    bitmap, replaced by the empty one a space gets, leaked)."""
    from fontTools.ttLib import TTFont
    tt = TTFont(io.BytesIO(font))
    glyf = tt["glyf"]
    glyf.glyphs["space"] = glyf["A"]
    out = io.BytesIO()
    tt.save(out)
    return out.getvalue()


def opentype_far_top_dict(otf):
    """The small OpenType font whose Top DICT INDEX has 4-byte offsets, the
    first 2^31 - 1 (the sum that placed the entry overflowed an int)."""
    data = bytearray(otf)
    cff = sfnt_tables(data)[b"CFF "][0]
    at = cff + data[cff + 2]  # past the header: the Name INDEX
    count, size = struct.unpack(">HB", data[at:at + 3])
    last = int.from_bytes(data[at + 3 + count * size:at + 3 + (count + 1) * size], "big")
    at += 3 + (count + 1) * size + last - 1  # the Top DICT INDEX
    assert struct.unpack(">H", data[at:at + 2])[0] == 1
    data[at + 2] = 4
    struct.pack_into(">II", data, at + 3, 0x7FFFFFFF, 0x10)
    return bytes(data)


def bmfont(text, page):
    body = text.encode()
    return struct.pack("<H", len(body)) + body + page


def bmfont_text(pages=1, scale=(32, 16), glyphs=((65, 0, 0, 8, 8, 0), (66, 8, 0, 8, 8, 0))):
    lines = ['info face="Seed" size=8 bold=0 italic=0 charset="" unicode=1 stretchH=100 smooth=0 aa=1 '
             'padding=0,0,0,0 spacing=1,1',
             f"common lineHeight=10 base=8 scaleW={scale[0]} scaleH={scale[1]} pages={pages} packed=0"]
    lines += [f'page id={i} file="page{i}.png"' for i in range(pages)]
    lines.append(f"chars count={len(glyphs)}")
    lines += [f"char id={g[0]} x={g[1]} y={g[2]} width={g[3]} height={g[4]} xoffset=0 yoffset=0 xadvance=9 "
              f"page={g[5]} chnl=15" for g in glyphs]
    return "\n".join(lines) + "\n"


# ---------------------------------------------------------------------------
# Sounds
# ---------------------------------------------------------------------------

def tone(frames, channels=1, rate=8000):
    return [[int(12000 * math.sin(2 * math.pi * (220 + 110 * c) * i / rate)) for c in range(channels)]
            for i in range(frames)]


def wav(frames=400, channels=1, rate=8000, width=2):
    out = io.BytesIO()
    with wave.open(out, "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(width)
        w.setframerate(rate)
        data = b""
        for frame in tone(frames, channels, rate):
            for s in frame:
                data += bytes([(s >> 8) + 128]) if width == 1 else struct.pack("<h", s)
        w.writeframes(data)
    return out.getvalue()


def wav_float(frames=300, channels=2, rate=8000):
    data = b"".join(struct.pack("<f", s / 32768) for frame in tone(frames, channels, rate) for s in frame)
    fmt = struct.pack("<HHIIHH", 3, channels, rate, rate * channels * 4, channels * 4, 32)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def wav_ima_adpcm(blocks=2, channels=1, rate=8000):
    """IMA ADPCM: per block a header per channel (sample, step index) and 4-bit codes."""
    block_align = 256 * channels
    samples_per_block = (block_align - 4 * channels) * 8 // (4 * channels) + 1
    data = b""
    for b in range(blocks):
        for c in range(channels):
            data += struct.pack("<hBB", 0, 20 + b, 0)
        data += bytes(((i * 7 + b) & 0x77) for i in range(block_align - 4 * channels))
    fmt = struct.pack("<HHIIHHHH", 0x11, channels, rate, rate * block_align // samples_per_block, block_align, 4, 2,
                      samples_per_block)
    fact = struct.pack("<I", samples_per_block * blocks)
    body = (b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"fact" + struct.pack("<I", 4) + fact
            + b"data" + struct.pack("<I", len(data)) + data)
    return b"RIFF" + struct.pack("<I", len(body)) + body


def wav_adpcm_block_below_header(size=117):
    """IMA ADPCM whose blocks are 1 byte, too small for a block's 4-byte header:
    the frame count wrapped round to nearly 2^64 (8 GiB asked for on loading)."""
    fmt = struct.pack("<HHIIHHHH", 0x11, 1, 8000, 4055, 1, 4, 2, 505)
    data = bytes((i * 13) & 0xFF for i in range(size))
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    return b"RIFF" + struct.pack("<I", len(body)) + body


def oggs(work):
    out = {}
    for name, frames, channels, rate in (("mono.ogg", 6000, 1, 8000), ("stereo.ogg", 3000, 2, 11025)):
        src = os.path.join(work, name + ".wav")
        dst = os.path.join(work, name)
        with open(src, "wb") as f:
            f.write(wav(frames, channels, rate))
        if not run_tool(["oggenc", "-Q", "-q", "-1", "-o", dst, src]):
            return out
        with open(dst, "rb") as f:
            out[name] = f.read()
    return out


def mp3s(work):
    out = {}
    for name, frames, channels, rate, args in (("mono.mp3", 4000, 1, 8000, ["-b", "8"]),
                                               ("stereo.mp3", 4000, 2, 22050, ["-b", "32", "--nohist"]),
                                               ("vbr.mp3", 4000, 1, 16000, ["-V", "9"])):
        src = os.path.join(work, name + ".wav")
        dst = os.path.join(work, name)
        with open(src, "wb") as f:
            f.write(wav(frames, channels, rate))
        if not run_tool(["lame", "--quiet", *args, src, dst]):
            return out
        with open(dst, "rb") as f:
            out[name] = f.read()
    return out


def ogg_page(header_type, granule, serial, sequence, packets):
    """One Ogg page holding whole packets, with its checksum."""
    lacing, body = b"", b""
    for p in packets:
        lacing += b"\xff" * (len(p) // 255) + bytes([len(p) % 255])
        body += p
    page = bytearray(b"OggS" + bytes([0, header_type]) + struct.pack("<qIII", granule, serial, sequence, 0)
                     + bytes([len(lacing)]) + lacing + body)
    return ogg_checksummed(page)


def ogg_checksummed(page):
    """The page with its checksum made anew."""
    page = bytearray(page)
    page[22:26] = bytes(4)
    crc = 0
    for byte in page:  # the Ogg CRC: polynomial 0x04C11DB7, no reflection
        crc ^= byte << 24
        for _ in range(8):
            crc = (crc << 1) ^ 0x04C11DB7 if crc & 0x80000000 else crc << 1
            crc &= 0xFFFFFFFF
    page[22:26] = struct.pack("<I", crc)
    return bytes(page)


def ogg_headers_then_bad_audio(ogg):
    """An Ogg Vorbis file's header pages, then one whole audio page whose packet
    does not decode (music never filled a buffer and spun)."""
    packets, headers_end = 0, None
    for start, end in ogg_pages(ogg):
        packets += sum(1 for v in ogg[start + 27:start + 27 + ogg[start + 26]] if v < 255)
        if packets >= 3:
            headers_end = end
            break
    serial = struct.unpack("<I", ogg[14:18])[0]
    return ogg[:headers_end] + ogg_page(4, 4096, serial, 3, [b"\x01" + b"\xff" * 40])


def ogg_pages(ogg):
    """(start, end) of each page."""
    out, pos = [], 0
    while pos + 27 <= len(ogg):
        segments = ogg[pos + 26]
        end = pos + 27 + segments + sum(ogg[pos + 27:pos + 27 + segments])
        out.append((pos, end))
        pos = end
    return out


def ogg_last_page_checksum_broken(ogg):
    """The file with its last page's checksum wrong: the decoder cannot find a
    last page, counts no samples, and the sound had a buffer of no frames
    (the audio thread divided by its size)."""
    data = bytearray(ogg)
    data[ogg_pages(ogg)[-1][0] + 22] ^= 0x55
    return bytes(data)


def ogg_sample_rate(ogg, rate):
    """The file with its identification header naming another sample rate
    (music at 4294955537 Hz: the audio thread never finished resampling a
    period, and the engine waited on it for ever)."""
    first_end = ogg_pages(ogg)[0][1]
    page = bytearray(ogg[:first_end])
    packet = 27 + page[26]
    assert page[packet:packet + 7] == b"\x01vorbis"
    struct.pack_into("<I", page, packet + 12, rate)
    return ogg_checksummed(page) + ogg[first_end:]


def ogg_last_page_claims(ogg, samples):
    """The file with its last page naming another sample position: the sound
    sized its buffer from it (0x10000000 samples wrapped to 0 bytes, then
    written past)."""
    start = ogg_pages(ogg)[-1][0]
    page = bytearray(ogg[start:])
    struct.pack_into("<q", page, 6, samples)
    return ogg[:start] + ogg_checksummed(page)


def ogg_page_after_the_last(ogg):
    """The file with a page appended after its last, at sample position 0:
    the last frame ends before its right half, and the window it kept had a
    negative length (an undefined shift in the next frame)."""
    serial = struct.unpack("<I", ogg[14:18])[0]
    return ogg + ogg_page(4, 0, serial, len(ogg_pages(ogg)), [b"\0" * 10])


def qoa(frames=2, channels=1, rate=8000, samples_per_frame=5120):
    total = frames * samples_per_frame
    out = b"qoaf" + struct.pack(">I", total)
    for f in range(frames):
        slices = (samples_per_frame + 19) // 20
        size = 8 + 16 * channels + 8 * slices * channels
        out += struct.pack(">BBHHH", channels, rate >> 16, rate & 0xFFFF, samples_per_frame, size)
        for c in range(channels):
            out += struct.pack(">4h", 0, 0, -(1 << 13), 1 << 14) + struct.pack(">4h", 0, 0, 0, 0)
        for s in range(slices * channels):
            out += struct.pack(">Q", ((s * 0x9E3779B97F4A7C15) & 0x0FFFFFFFFFFFFFFF) | ((s % 16) << 60))
    return out


def qoa_seek_past_2g():
    """A QOA file whose header names 0xF0000000 samples, with one whole frame:
    seeking past sample 2^31 overflowed an int."""
    one = qoa(1, 1, 8000, 20)
    return one[:4] + struct.pack(">I", 0xF0000000) + one[8:]


def qoa_wrapping_count():
    """A QOA file whose sample count times channels wraps in 32 bits, with a
    whole first frame (the sound decoder wrote past its buffer)."""
    one = qoa(1, 4, 8000, 20)
    return one[:4] + struct.pack(">I", 0x40000001) + one[8:]


def mp3_info_only():
    """One MPEG-1 Layer III frame holding only an Info tag, as an encoder writes
    for empty input (music loaded, then spun seeking)."""
    header = b"\xff\xfb\x90\x64"  # 128 kbit/s, 44.1 kHz, joint stereo
    size = 144 * 128000 // 44100
    frame = bytearray(header + bytes(size - 4))
    frame[4 + 32:4 + 32 + 4] = b"Info"
    frame[40:44] = struct.pack(">I", 0x0F)
    frame[44:48] = struct.pack(">I", 0)        # frames
    frame[48:52] = struct.pack(">I", size)     # bytes
    return bytes(frame)


# Tracker modules -----------------------------------------------------------

def mod(rows_effect=None, patterns=1, order=None):
    """A 4-channel ProTracker module with one short looped sample; rows_effect
    (effect, parameter) goes on the last row of the last pattern."""
    header = b"emaki seed".ljust(20, b"\0")
    sample_words = 32
    header += b"tone".ljust(22, b"\0") + struct.pack(">HBBHH", sample_words, 0, 48, 0, sample_words)
    header += (b"\0" * 22 + struct.pack(">HBBHH", 0, 0, 0, 0, 1)) * 30
    order = order or list(range(patterns))
    header += bytes([len(order), 127]) + bytes(order).ljust(128, b"\0") + b"M.K."
    data = b""
    periods = [428, 381, 339, 320]
    for p in range(patterns):
        for row in range(64):
            for ch in range(4):
                effect, param = 0, 0
                if row % 8 == 0 and ch == row // 8 % 4:
                    period = periods[(row // 8 + p) % 4]
                    cell = [0x00 | (period >> 8), period & 0xFF, 0x10, 0]
                else:
                    cell = [0, 0, 0, 0]
                if row == 63 and ch == 0 and rows_effect and p == patterns - 1:
                    effect, param = rows_effect
                cell[2] |= effect
                cell[3] = param
                data += bytes(cell)
    samples = bytes(((i * 16) & 0xFF) ^ 0x80 for i in range(sample_words * 2))
    return header + data + samples


def xm_pattern(rows, channels, cells):
    """A packed XM pattern: cells is {(row, channel): (note, instrument, volume, effect, param)}."""
    data = b""
    for r in range(rows):
        for c in range(channels):
            if (r, c) in cells:
                data += bytes([0x80 | 0x1F]) + bytes(cells[(r, c)])
            else:
                data += b"\x80"
    return struct.pack("<IBHH", 9, 0, rows, len(data)) + data


def xm_instrument(samples=1):
    if samples == 0:
        return struct.pack("<I", 29) + b"empty".ljust(22, b"\0") + struct.pack("<BH", 0, 0)
    head = struct.pack("<I", 263) + b"tone".ljust(22, b"\0") + struct.pack("<BH", 0, samples) + struct.pack("<I", 40)
    head += bytes(96)                                   # every note plays sample 0
    head += struct.pack("<12H", 0, 64, 8, 32, 16, 0, 0, 0, 0, 0, 0, 0) + bytes(24)  # volume envelope
    head += bytes(48)                                   # panning envelope
    head += bytes([3, 0, 1, 0, 2, 0, 0, 0, 1 | 2, 0, 0, 0, 0, 0]) + struct.pack("<HH", 256, 0)
    head = head.ljust(263, b"\0")
    length = 64
    sample_header = struct.pack("<IIIBbBBbB", length, 0, length, 48, 0, 1, 128, 0, 0) + b"saw".ljust(22, b"\0")
    deltas = bytes([8] * length)  # 8-bit delta: a ramp
    return head + sample_header + deltas


def xm(patterns=None, order=None, channels=2, instruments=1, order_entries=None):
    patterns = patterns or [xm_pattern(16, channels, {(0, 0): (49, 1, 0x40, 0, 0), (4, 1): (61, 1, 0, 0x0A, 0x0F),
                                                       (8, 0): (53, 1, 0x30, 4, 0x44), (12, 1): (97, 0, 0, 0, 0)})]
    order = order if order is not None else list(range(len(patterns)))
    length = order_entries if order_entries is not None else len(order)
    out = b"Extended Module: " + b"emaki seed".ljust(20, b" ") + b"\x1a" + b"emaki".ljust(20, b" ") + b"\x04\x01"
    out += struct.pack("<IHHHHHHHH", 276, length, 0, channels, len(patterns), instruments, 1, 6, 125)
    out += bytes(order).ljust(256, b"\0")
    for p in patterns:
        out += p
    for _ in range(instruments):
        out += xm_instrument()
    return out


def xm_one_row_many_slots():
    """A one-row pattern whose packed data names 65,535 slots (the loader wrote
    them past the pattern's row)."""
    data = b"\x80" * 65535
    pattern = struct.pack("<IBHH", 9, 0, 1, len(data)) + data
    return xm([pattern], [0])


# ---------------------------------------------------------------------------

def seeds(work):
    out = {"image": {}, "font": {}, "bmfont": {}, "wav": {}, "ogg": {}, "mp3": {}, "qoa": {}, "xm": {}, "mod": {}}
    img = out["image"]
    img["rgba.png"] = png(9, 7)
    img["grey-interlaced.png"] = png(5, 6, colour_type=0, interlace=1)
    img["palette.png"] = png(6, 3, colour_type=3)
    img["rgb.png"] = png(4, 4, colour_type=2)
    img["grey-alpha.png"] = png(3, 5, colour_type=4)
    img["bits.png"] = png(11, 2, colour_type=0, depth=1)
    img["rgb.bmp"] = bmp(5, 4)
    img["rgba.bmp"] = bmp(3, 3, 32)
    img["small.gif"] = gif(6, 4)
    img["rgba.qoi"] = qoi(7, 5)
    img["rgb.qoi"] = qoi(4, 2, 3)
    img["rgba.dds"] = dds(4, 4, "rgba")
    img["dxt1.dds"] = dds(8, 8, "DXT1")
    img["dxt3.dds"] = dds(8, 4, "DXT3")
    img["dxt5.dds"] = dds(4, 8, "DXT5")
    img.update(jpegs(work))
    # Crafted: a DXT1 image whose header's linear size is far below its pixels.
    small = bytearray(dds(256, 256, "DXT1")[:128 + 8])
    struct.pack_into("<I", small, 20, 8)
    struct.pack_into("<I", small, 28, 1)
    img["crafted-dxt1-tiny-linear-size.dds"] = bytes(small)
    # Crafted: images of no width, and headers naming large images (within
    # the engine's limits) over a file holding no pixels.
    img["crafted-bmp-no-width.bmp"] = bmp(0, 3, 32)
    img["crafted-gif-no-width.gif"] = gif_no_width()
    img["crafted-qoi-header-cut.qoi"] = b"qoif"
    img["crafted-qoi-no-data.qoi"] = qoi_no_data(8192, 8192)
    img["crafted-bmp-no-data.bmp"] = bmp_header_only(8192, 8192)
    if "baseline.jpg" in img:
        img["crafted-jpeg-size-behind-junk.jpg"] = jpeg_size_behind_junk(img["baseline.jpg"], 55027, 2038)
        img["crafted-jpeg-few-bytes.jpg"] = jpeg_sized(img["baseline.jpg"], 8000, 4000)
    flat = flat_progressive_jpeg(work, 64)
    if flat:
        # 400 passes more than a progressive image needs (the decoder took
        # minutes over 20,000 of them at 8192 x 8192).
        img["crafted-jpeg-repeated-scan.jpg"] = jpeg_last_scan_repeated(flat, 400)
    # Its size after a CgBI chunk, out of the header's usual place (a 1 MB
    # file of this kind decoded to 16384 x 16384).
    img["crafted-png-cgbi-first.png"] = png_cgbi_first(16, 16)

    font = small_truetype(work)
    if font:
        out["font"]["small.ttf"] = font
        out["font"]["crafted-self-composite.ttf"] = self_composite_truetype(font)
        out["font"]["crafted-no-height.ttf"] = truetype_with_height(font, 0, 0)
        out["font"]["crafted-tiny-height.ttf"] = truetype_with_height(font, 2, 0)
        out["font"]["crafted-far-component.ttf"] = truetype_far_component(font)
        out["font"]["crafted-outlined-space.ttf"] = truetype_outlined_space(font)
    otf = small_opentype()
    if otf:
        out["font"]["small-cff.otf"] = otf
        out["font"]["crafted-far-top-dict.otf"] = opentype_far_top_dict(otf)

    page = png(32, 16, colour_type=6)
    grey_page = png(32, 16, colour_type=0)
    out["bmfont"]["one-page.fnt"] = bmfont(bmfont_text(), page)
    out["bmfont"]["grey-page.fnt"] = bmfont(bmfont_text(), grey_page)
    out["bmfont"]["two-pages.fnt"] = bmfont(bmfont_text(2, glyphs=((65, 0, 0, 8, 8, 0), (66, 4, 4, 8, 8, 1))), page)
    out["bmfont"]["crafted-two-pages-no-scale.fnt"] = bmfont(bmfont_text(2, (0, 0)), page)
    # A page whose first image data chunk is empty (the PNG reader pointed
    # into a buffer it had not made yet).
    empty_idat = struct.pack(">I", 0) + b"IDAT" + struct.pack(">I", zlib.crc32(b"IDAT") & 0xFFFFFFFF)
    at = page.index(b"IDAT") - 4
    out["bmfont"]["crafted-empty-data-chunk-page.fnt"] = bmfont(bmfont_text(), page[:at] + empty_idat + page[at:])

    out["wav"]["pcm16.wav"] = wav()
    out["wav"]["pcm8-stereo.wav"] = wav(200, 2, 11025, 1)
    out["wav"]["float.wav"] = wav_float()
    out["wav"]["ima-adpcm.wav"] = wav_ima_adpcm()
    out["wav"]["crafted-adpcm-block-below-header.wav"] = wav_adpcm_block_below_header()

    ogg = oggs(work)
    out["ogg"].update(ogg)
    if "mono.ogg" in ogg:
        out["ogg"]["crafted-bad-audio-page.ogg"] = ogg_headers_then_bad_audio(ogg["mono.ogg"])
        # Its last page names 2^31 samples: the sound asked for 4 GiB and converted it.
        out["ogg"]["crafted-huge-last-granule.ogg"] = ogg_last_page_claims(ogg["mono.ogg"], 0x7FFFFFF0)
        out["ogg"]["crafted-audio-page-checksum.ogg"] = ogg_last_page_checksum_broken(ogg["mono.ogg"])
        out["ogg"]["crafted-page-after-the-last.ogg"] = ogg_page_after_the_last(ogg["mono.ogg"])
        out["ogg"]["crafted-sample-rate-beyond-devices.ogg"] = ogg_sample_rate(ogg["mono.ogg"], 4294955537)
        out["ogg"]["crafted-last-page-claims-hours.ogg"] = ogg_last_page_claims(ogg["mono.ogg"], 0x10000000)

    out["mp3"].update(mp3s(work))
    out["mp3"]["crafted-info-frame-only.mp3"] = mp3_info_only()

    out["qoa"]["mono.qoa"] = qoa(2, 1, 8000, 300)
    out["qoa"]["stereo.qoa"] = qoa(1, 2, 22050, 5120)
    out["qoa"]["crafted-wrapping-count.qoa"] = qoa_wrapping_count()
    out["qoa"]["crafted-seek-past-2g.qoa"] = qoa_seek_past_2g()

    out["xm"]["two-channels.xm"] = xm()
    out["xm"]["two-patterns.xm"] = xm([xm_pattern(8, 2, {(0, 0): (40, 1, 0, 0x0F, 3)}),
                                       xm_pattern(4, 2, {(1, 1): (45, 1, 0x20, 0x0B, 0)})], [0, 1, 1, 0])
    out["xm"]["crafted-256-orders.xm"] = xm(order=[0] * 256, order_entries=256)
    out["xm"]["crafted-one-row-65535-slots.xm"] = xm_one_row_many_slots()

    out["mod"]["four-channels.mod"] = mod()
    out["mod"]["two-patterns.mod"] = mod(patterns=2, order=[0, 1, 0])
    out["mod"]["crafted-last-row-jumps-back.mod"] = mod((0x0B, 0x00))
    out["mod"]["crafted-last-row-breaks.mod"] = mod((0x0D, 0x00))
    return out


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    root = sys.argv[1]
    work = tempfile.mkdtemp(prefix="emaki-seeds-")
    try:
        for target, files in seeds(work).items():
            folder = os.path.join(root, target)
            os.makedirs(folder, exist_ok=True)
            for name, data in files.items():
                with open(os.path.join(folder, name), "wb") as f:
                    f.write(data)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
