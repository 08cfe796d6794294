#!/usr/bin/env python3
"""Generate the Velnora branding and platform-badge SVGs.

Text is converted to outlines from assets/fonts/Poppins-Bold.ttf, so the SVGs
render the same everywhere (QtSvg, rsvg, browsers) without needing the font
installed. Render the PNGs afterwards with assets/tools/render_png.sh.

Needs python3-fonttools (Debian).
"""
from pathlib import Path

from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTFont

ASSETS = Path(__file__).resolve().parent.parent
FONT = TTFont(ASSETS / "fonts" / "Poppins-Bold.ttf")
GLYPHS = FONT.getGlyphSet()
CMAP = FONT.getBestCmap()
UPM = FONT["head"].unitsPerEm
CAP = FONT["OS/2"].sCapHeight

INK = "#111314"
BLUE = "#2563EB"
BLUE_LIGHT = "#3B82F6"
WHITE = "#FFFFFF"


def text_width(text, size, tracking=0.0):
    adv = sum(GLYPHS[CMAP[ord(c)]].width for c in text)
    return adv * size / UPM + tracking * (len(text) - 1)


def text_path(text, size, x, baseline, tracking=0.0):
    """SVG path data for `text` with its origin at (x, baseline)."""
    scale = size / UPM
    pen = SVGPathPen(GLYPHS)
    for c in text:
        glyph = GLYPHS[CMAP[ord(c)]]
        # font units are y-up; SVG is y-down
        glyph.draw(TransformPen(pen, (scale, 0, 0, -scale, x, baseline)))
        x += glyph.width * scale + tracking
    return pen.getCommands()


def fmt(d):
    # round coordinates to 2 decimals to keep files small
    out, num = [], ""
    for ch in d + " ":
        if ch in "0123456789.-":
            if ch == "-" and num:
                out.append(_r(num))
                num = ""
            num += ch
        else:
            if num:
                out.append(_r(num))
                num = ""
            out.append(ch)
    return "".join(out).strip()


def _r(num):
    v = round(float(num), 2)
    s = f"{v:.2f}".rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


def centered_text(text, size, cx, cy, tracking=0.0):
    """Path data for text centred on (cx, cy), vertically by cap height."""
    w = text_width(text, size, tracking)
    baseline = cy + CAP * size / UPM / 2
    return fmt(text_path(text, size, cx - w / 2, baseline, tracking))


def svg(w, h, body, vw=None, vh=None, title=""):
    vw = vw or w
    vh = vh or h
    return (
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
        f'viewBox="0 0 {vw} {vh}">\n'
        f"  <title>{title}</title>\n{body}</svg>\n"
    )


def write(rel, content):
    p = ASSETS / rel
    p.parent.mkdir(parents=True, exist_ok=True)
    p.write_text(content, encoding="utf-8")
    print("wrote", p.relative_to(ASSETS))


# ---------------------------------------------------------------- wordmark
def logo(text_colour, mark_colour, title):
    # 220 x 64 design units, rendered at 3x (660 x 192)
    size, tracking = 31.0, 1.3
    mark, gap = 34.0, 10.0
    tw = text_width("VELNORA", size, tracking)
    x0 = (220 - (mark + gap + tw)) / 2
    my = (64 - mark) / 2
    v = centered_text("V", 22.0, x0 + mark / 2, 32)
    word = centered_text("VELNORA", size, x0 + mark + gap + tw / 2, 32, tracking)
    body = (
        f'  <rect x="{x0:.2f}" y="{my:.2f}" width="{mark}" height="{mark}" rx="8" '
        f'fill="{mark_colour}"/>\n'
        f'  <path fill="{WHITE}" d="{v}"/>\n'
        f'  <path fill="{text_colour}" d="{word}"/>\n'
    )
    return svg(660, 192, body, 220, 64, title)


write("branding/velnora_logo_dark.svg", logo(INK, BLUE, "Velnora"))
write("branding/velnora_logo_light.svg", logo("#F8FAFC", BLUE_LIGHT, "Velnora"))

# ---------------------------------------------------------------- app icon
v_big = centered_text("V", 132.0, 96, 98)
write(
    "branding/velnora_favicon_square.svg",
    svg(
        192,
        192,
        "  <defs>\n"
        '    <linearGradient id="bg" x1="0" y1="0" x2="1" y2="1">\n'
        f'      <stop offset="0" stop-color="{BLUE_LIGHT}"/>\n'
        '      <stop offset="1" stop-color="#1D4ED8"/>\n'
        "    </linearGradient>\n"
        "  </defs>\n"
        '  <rect x="8" y="8" width="176" height="176" rx="40" fill="url(#bg)"/>\n'
        f'  <path fill="{WHITE}" d="{v_big}"/>\n',
        title="Velnora",
    ),
)

# ---------------------------------------------------------------- avatar
write(
    "branding/default_avatar.svg",
    svg(
        256,
        256,
        "  <defs>\n"
        '    <clipPath id="c"><circle cx="128" cy="128" r="128"/></clipPath>\n'
        "  </defs>\n"
        '  <circle cx="128" cy="128" r="128" fill="#E2E8F0"/>\n'
        '  <g clip-path="url(#c)" fill="#94A3B8">\n'
        '    <circle cx="128" cy="102" r="46"/>\n'
        '    <path d="M28 256 C28 196 72 164 128 164 C184 164 228 196 228 256 Z"/>\n'
        "  </g>\n",
        title="Avatar",
    ),
)

# ---------------------------------------------------------------- platform badges
BADGES = {
    "trendyol": "Trendyol Go",
    "getir": "Getir",
    "yemeksepeti": "Yemeksepeti",
    "migros": "Migros Yemek",
}
for key, label in BADGES.items():
    size = min(34.0, 194 / text_width(label, 1.0))
    d = centered_text(label, size, 120, 48)
    write(
        f"platforms/{key}.svg",
        svg(
            240,
            96,
            '  <rect x="1.5" y="1.5" width="237" height="93" rx="16" '
            f'fill="{WHITE}" stroke="{INK}" stroke-width="3"/>\n'
            f'  <path fill="{INK}" d="{d}"/>\n',
            title=label,
        ),
    )
